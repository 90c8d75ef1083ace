#pragma once

#include <QDialog>
#include <QImage>

class QCamera;
class QCameraDevice;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QVideoWidget;

// Takes one picture with a camera: a live preview, "Take" and "Cancel". The picture stays in memory (no file
// is written) and leaves through pictureTaken, after which the dialog closes. A camera that fails says why
// in the dialog, and the user can still cancel.
class CameraCaptureDialog : public QDialog {
    Q_OBJECT

public:
    CameraCaptureDialog(const QCameraDevice& device, QWidget* parent);
    ~CameraCaptureDialog() override;

    QImageCapture* imageCapture() const { return imageCapture_; }
    QPushButton* btnTake() const { return btnTake_; }
    QLabel* lblStatus() const { return lblStatus_; }

signals:
    void pictureTaken(const QImage& picture);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void take();
    void imageCaptured(const QImage& picture);
    void showProblem(const QString& text);

    QCamera* camera_;
    QImageCapture* imageCapture_;
    QMediaCaptureSession* session_;
    QVideoWidget* preview_;
    QLabel* lblStatus_;
    QPushButton* btnTake_;
};
