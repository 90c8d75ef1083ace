/*
 * Turns a name such as "Family-Style" and a size into a QFont. The family part is mapped to the
 * first installed family from a list of substitutes, or else to the system font. The style part
 * sets the weight and italic, and the point size becomes a pixel size.
 */
#include "platform/ui/FontStore.h"

#include <QFontDatabase>
#include <QHash>
#include <cmath>

namespace platform {

namespace {

// The weight a font name's suffix asks for.
QFont::Weight weightOf(const QString& style) {
    // A style must match a key whole. Any other style, including an empty one or "Italic", gives
    // Normal weight.
    static const QHash<QString, QFont::Weight> weights = {
        {QStringLiteral("UltraLight"), QFont::ExtraLight},
        {QStringLiteral("Thin"), QFont::Thin},
        {QStringLiteral("Light"), QFont::Light},
        {QStringLiteral("Medium"), QFont::Medium},
        {QStringLiteral("Bold"), QFont::Bold},
        {QStringLiteral("CondensedBold"), QFont::Bold},
    };
    return weights.value(style, QFont::Normal);
}

} // namespace

QString FontStore::installedFamily(const QString& family) {
    static const QHash<QString, QStringList> standIns = {
        {QStringLiteral("HelveticaNeue"),
         {QStringLiteral("Helvetica Neue"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Helvetica"),
         {QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
          QStringLiteral("DejaVu Sans")}},
    };
    const QStringList installed = QFontDatabase::families();
    // A family without an entry tries only its own name, and the first installed candidate in list
    // order wins.
    for (const QString& candidate : standIns.value(family, {family})) {
        if (installed.contains(candidate)) {
            return candidate;
        }
    }
    // When no candidate is installed, the system's general font family is used.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont FontStore::font(const QString& name, qreal points) {
    // The name is split at the first dash, so "HelveticaNeue-Light" gives family "HelveticaNeue"
    // and style "Light". A name with no dash has an empty style.
    const int dash = name.indexOf(QLatin1Char('-'));
    const QString family = dash < 0 ? name : name.left(dash);
    const QString style = dash < 0 ? QString() : name.mid(dash + 1);
    QFont font(installedFamily(family));
    font.setWeight(weightOf(style));
    font.setItalic(style.contains(QLatin1String("Italic")));
    // Points are used as pixels, rounded and at least 1, so 16.6 gives 17 and 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    return font;
}

} // namespace platform
