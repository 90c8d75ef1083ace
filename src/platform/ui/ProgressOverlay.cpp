#include "platform/ui/ProgressOverlay.h"

#include "platform/ui/FillParent.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace platform {

ProgressOverlay::ProgressOverlay(QWidget* view, const QString& text)
    : QWidget(view), label_(new QLabel(text)) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("progressBox"));
    box->setStyleSheet(QStringLiteral("#progressBox { background: rgba(0, 0, 0, 200); border-radius: 10px; }"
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
    box->setMinimumWidth(120);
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
