#pragma once

#include <QString>

namespace platform {

// The profile folder holds one instance's settings, logs and tunnel files, so two instances can run side by
// side. It is made with owner-only access on first use.
class Profile {
public:
    // The folder in use: the one set with setFolder (--profile DIR), else "profile" under the user's data
    // directory.
    static QString folder();
    // Chooses the folder; call before anything reads the profile.
    static void setFolder(const QString& path);
    // Counts the choices of folder, so a holder of a path inside it can tell when to ask again.
    static int generation();
    // The path of a file inside the profile folder.
    static QString filePath(const QString& name);
};

} // namespace platform
