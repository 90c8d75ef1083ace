#pragma once

#include "platform/Profile.h"

#include <QDir>
#include <QTemporaryDir>

namespace testsupport {

// Points the profile folder at a fresh temporary folder, once per test process, so tests never read or write
// a user's settings and logs. Gives the folder.
inline QString useTemporaryProfile() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/veltrano-profile-XXXXXX"));
    static const bool chosen = [] {
        platform::Profile::setFolder(folder.path());
        return true;
    }();
    (void)chosen;
    return folder.path();
}

} // namespace testsupport
