#pragma once

#include <QColor>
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
    // With a valid colour the picture is drawn as a template in that colour.
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();

    QString imageName_;
    QColor tintColor_;
};

} // namespace platform
