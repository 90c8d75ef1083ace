#include "platform/ui/ProgressOverlay.h"

#include "platform/ui/FillParent.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

constexpr int kMinimumBoxWidth = 120;
// Space kept between the box and the sides of the view it covers.
constexpr int kSideMargin = 20;

} // namespace

ProgressOverlay::ProgressOverlay(QWidget* view, const QString& text)
    : QWidget(view), label_(new QLabel(text)) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("progressBox"));
    // Opaque, so the screen behind never shows through the text.
    box->setStyleSheet(QStringLiteral("#progressBox { background: rgb(40, 40, 40); border-radius: 10px; }"
                                      "QLabel { color: white; }"));
    auto* indicator = new QProgressBar(box);
    indicator->setRange(0, 0); // no known end: a busy indicator
    indicator->setTextVisible(false);
    indicator->setFixedHeight(6);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(indicator);
    boxLayout->addWidget(label_);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    box->setMinimumWidth(kMinimumBoxWidth);
    fitLabel(view->width());
}

void ProgressOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitLabel(width());
}

void ProgressOverlay::fitLabel(int viewWidth) {
    // A wrapping label in a centred box gets neither the width nor the height of its text from the layouts:
    // it takes the width of its text (up to what the view leaves) and the height of its lines.
    const QMargins margins = label_->parentWidget()->layout()->contentsMargins();
    const int available =
        std::max(kMinimumBoxWidth, viewWidth - 2 * kSideMargin) - margins.left() - margins.right();
    const int width = std::min(label_->fontMetrics().horizontalAdvance(label_->text()) + 1, available);
    label_->setFixedWidth(width);
    label_->setMinimumHeight(label_->heightForWidth(width));
}

ProgressOverlay* ProgressOverlay::showOver(QWidget* view, const QString& text, bool animated) {
    Q_UNUSED(animated);
    auto* overlay = new ProgressOverlay(view, text);
    FillParent::attach(overlay);
    overlay->show();
    overlay->raise();
    return overlay;
}

bool ProgressOverlay::hideNewest(QWidget* view, bool animated) {
    Q_UNUSED(animated);
    const QList<ProgressOverlay*> overlays = shownOver(view);
    if (overlays.isEmpty()) {
        return false;
    }
    ProgressOverlay* newest = overlays.last();
    newest->hiding_ = true;
    newest->hide();
    newest->deleteLater();
    return true;
}

QList<ProgressOverlay*> ProgressOverlay::shownOver(QWidget* view) {
    QList<ProgressOverlay*> overlays;
    for (ProgressOverlay* overlay : view->findChildren<ProgressOverlay*>(Qt::FindDirectChildrenOnly)) {
        if (!overlay->hiding_) {
            overlays.append(overlay);
        }
    }
    return overlays;
}

QString ProgressOverlay::labelText() const {
    return label_->text();
}

} // namespace platform
