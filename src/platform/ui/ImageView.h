#pragma once

#include <QLabel>
#include <QString>

namespace platform {

// An image view that shows a picture of the image store by name, scaled to fit its size with the aspect ratio
// kept, and remembers which picture it shows.
class ImageView : public QLabel {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);

    void setImageName(const QString& name);
    QString imageName() const { return imageName_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();

    QString imageName_;
};

} // namespace platform
