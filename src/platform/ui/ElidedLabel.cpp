#include "platform/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace platform {

namespace {
const QString kEllipsis = QStringLiteral("\u2026");
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // A title that looks like markup is shown as it was written, and can be shortened letter by letter.
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(kEllipsis) + 2 * margin() + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

QRect ElidedLabel::textArea() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, textArea().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace platform
