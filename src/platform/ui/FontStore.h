#pragma once

#include <QFont>
#include <QString>

namespace platform {

// Fonts by the names the screens use ("HelveticaNeue-Light" at 17 points), mapped to a family installed here.
// A point of the phone's screen is one pixel of the phone-sized window.
class FontStore {
public:
    static QFont font(const QString& name, qreal points);
    // The installed family that stands in for a family name ("HelveticaNeue").
    static QString installedFamily(const QString& family);
};

} // namespace platform
