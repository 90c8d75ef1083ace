/*
 * Takes one picture with a camera. The constructor wires a camera, an image capture and a preview
 * widget into one capture session, and the camera starts only when the dialog is shown. The Take
 * button follows the capture's readiness. A capture ends in imageCaptured, which either reports an
 * empty picture and re-arms, or stops the camera, emits pictureTaken and accepts. Camera and
 * capture errors show in the status label below the preview.
 */
#include "screens/account/CameraCaptureDialog.h"

#include <QCamera>
#include <QCameraDevice>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// A 4:3 preview box.
constexpr QSize kPreviewSize(280, 210);

} // namespace

CameraCaptureDialog::CameraCaptureDialog(const QCameraDevice& device, QWidget* parent)
    : QDialog(parent), camera_(new QCamera(device, this)), imageCapture_(new QImageCapture(this)),
      session_(new QMediaCaptureSession(this)), preview_(new QVideoWidget(this)),
      lblStatus_(new QLabel(this)), btnTake_(new QPushButton(QStringLiteral("Take"), this)) {
    setWindowTitle(QStringLiteral("Take a picture"));
    setModal(true);
    preview_->setFixedSize(kPreviewSize);
    // Black until the camera's first frame, as a viewfinder is.
    QPalette dark = preview_->palette();
    dark.setColor(QPalette::Window, Qt::black);
    preview_->setPalette(dark);
    preview_->setAutoFillBackground(true);
    lblStatus_->setWordWrap(true);
    lblStatus_->hide();
    btnTake_->setDefault(true);
    btnTake_->setEnabled(false);
    auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    // All three parts join one session, so frames from camera_ reach both the preview and the
    // image capture.
    session_->setCamera(camera_);
    session_->setImageCapture(imageCapture_);
    session_->setVideoOutput(preview_);

    // Readiness drives the button, so Take stays disabled until the started camera can capture,
    // and again while a capture runs.
    connect(imageCapture_, &QImageCapture::readyForCaptureChanged, btnTake_, &QPushButton::setEnabled);
    connect(imageCapture_, &QImageCapture::imageCaptured, this,
            [this](int, const QImage& picture) { imageCaptured(picture); });
    connect(imageCapture_, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& text) {
                showProblem(QStringLiteral("The picture could not be taken: %1").arg(text));
                // After a failed capture, Take comes back only if the capture still reports ready.
                btnTake_->setEnabled(imageCapture_->isReadyForCapture());
            });
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        showProblem(QStringLiteral("The camera cannot be used: %1").arg(text));
        // A camera error turns Take off for good, and only Cancel stays useful.
        btnTake_->setEnabled(false);
    });
    connect(btnTake_, &QPushButton::clicked, this, &CameraCaptureDialog::take);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnTake_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview_, 0, Qt::AlignHCenter);
    layout->addWidget(lblStatus_);
    layout->addLayout(buttons);
}

CameraCaptureDialog::~CameraCaptureDialog() {
    // A dialog closed by Cancel or by its window never reaches the stop in imageCaptured, so the
    // camera is stopped here as well.
    camera_->stop();
}

void CameraCaptureDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The camera runs only while its preview is on screen.
    camera_->start();
}

void CameraCaptureDialog::take() {
    // Disabled at once so a second click cannot start another capture before this one answers. An
    // earlier problem text is hidden.
    btnTake_->setEnabled(false);
    lblStatus_->hide();
    imageCapture_->capture();
}

void CameraCaptureDialog::imageCaptured(const QImage& picture) {
    if (picture.isNull()) {
        showProblem(QStringLiteral("The camera gave no picture. Please try again."));
        btnTake_->setEnabled(imageCapture_->isReadyForCapture());
        return;
    }
    // The camera is stopped before the picture leaves, so it is no longer running when the dialog
    // closes.
    camera_->stop();
    emit pictureTaken(picture);
    accept();
}

void CameraCaptureDialog::showProblem(const QString& text) {
    lblStatus_->setText(text);
    lblStatus_->show();
}
