#pragma once

#include <QObject>
#include <QWidget>

namespace platform {

// Keeps an overlay (alert, progress overlay, presented screen) covering its parent widget as the parent
// resizes.
class FillParent : public QObject {
    Q_OBJECT

public:
    // Sets the overlay's geometry now and follows the parent from here on; the filter lives as long as the
    // overlay.
    static void attach(QWidget* overlay);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FillParent(QWidget* overlay);

    QWidget* overlay_;
};

} // namespace platform
