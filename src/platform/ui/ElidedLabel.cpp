/*
 * Draws a QLabel's text shortened with a trailing ellipsis to fit its contents rect, while text()
 * keeps the full string. Without word wrap the text is elided on one line. With word wrap,
 * wrappedLines() breaks it with QTextLayout and elides the last line that fits. heightForWidth()
 * and minimumSizeHint() size the label to these same lines, so the label can shrink to a single
 * "…".
 */
#include "platform/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace platform {

namespace {
const QString kEllipsis = QStringLiteral("\u2026");
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // A title that looks like markup is shown as it was written, and can be shortened letter by letter.
    setTextFormat(Qt::PlainText);
}

// The width needed is only the ellipsis plus margins, so layouts may shrink the label almost to
// nothing.
QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int height = wordWrap() ? fontMetrics().height() + belowDescent() + marginsHeight()
                                  : QLabel::minimumSizeHint().height();
    return {fontMetrics().horizontalAdvance(kEllipsis) + 2 * margin() + margins.left() + margins.right(),
            height};
}

int ElidedLabel::heightForWidth(int width) const {
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int textWidth = std::max(1, width - 2 * margin() - margins.left() - margins.right());
    const auto lines = int(wrappedLines(textWidth, -1).size());
    // No leading is added after the last line: 3 lines with line spacing 17 and leading 1 need 50
    // pixels, plus the overhang below the descent and the margins.
    return std::max(1, lines) * fontMetrics().lineSpacing() - fontMetrics().leading() + belowDescent() +
           marginsHeight();
}

int ElidedLabel::belowDescent() const {
    const QFontMetrics metrics = fontMetrics();
    // The bounding rect's bottom is measured from the baseline; any rows beyond descent - 1 are
    // the overhang, never negative.
    return std::max(0, metrics.boundingRect(text()).bottom() - (metrics.descent() - 1));
}

int ElidedLabel::marginsHeight() const {
    const QMargins margins = contentsMargins();
    return 2 * margin() + margins.top() + margins.bottom();
}

QRect ElidedLabel::textArea() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QStringList ElidedLabel::wrappedLines(int width, int maxLines) const {
    const QFontMetrics metrics = fontMetrics();
    QString flat = text();
    // QTextLayout breaks lines at a line separator, so written newlines still start new lines.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        if (lines.size() + 1 == maxLines && end < flat.size()) {
            // The last line there is room for holds the rest of the text, shortened.
            QString rest = flat.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        QString shown = flat.mid(line.textStart(), line.textLength());
        // Line separators and trailing spaces are removed, so the drawn lines carry no break
        // characters or trailing blanks.
        shown.remove(QChar::LineSeparator);
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        lines.append(shown);
    }
    layout.endLayout();
    return lines;
}

QString ElidedLabel::shownText() const {
    const QRect area = textArea();
    if (!wordWrap())
        return fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    const QFontMetrics metrics = fontMetrics();
    // Counts the lines that fit in the height: height 50, leading 1 and line spacing 17 give 51 /
    // 17 = 3. At least one line is always shown.
    const int fitting = std::max(1, (area.height() + metrics.leading()) / metrics.lineSpacing());
    return wrappedLines(area.width(), fitting).join(QLatin1Char('\n'));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    // Draws shownText() rather than text(), so the stored text is never shortened.
    style()->drawItemText(&painter, textArea(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace platform
