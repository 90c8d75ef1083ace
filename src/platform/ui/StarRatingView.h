#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace platform {

// A row of stars that shows a rating and, while editable, lets the user choose one by touching a star and
// lifting the finger over it. The stars are template images drawn in the tint colour: the highlighted image
// for the part of the rating reached, the plain one for the rest. Dragging moves the stars shown; only the
// release reports the rating chosen.
class StarRatingView : public QWidget {
    Q_OBJECT

public:
    // How a touch turns into a rating: whole stars, or the exact place.
    enum class DisplayMode { Whole, Accurate };

    explicit StarRatingView(QWidget* parent = nullptr);

    void setStarImage(const QString& name);
    void setStarHighlightedImage(const QString& name);
    int maxRating() const { return maxRating_; }
    void setMaxRating(int maxRating);
    float rating() const { return rating_; }
    void setRating(float rating);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    DisplayMode displayMode() const { return displayMode_; }
    void setDisplayMode(DisplayMode mode) { displayMode_ = mode; }
    qreal horizontalMargin() const { return horizontalMargin_; }
    void setHorizontalMargin(qreal margin);
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& color);

    // The rating a touch at that x would choose, by the display mode, within 0 and maxRating.
    float ratingAt(qreal x) const;

    QSize sizeHint() const override;

signals:
    // The user lifted the finger: the rating chosen.
    void starsSelectionChanged(float rating);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString starImage_;
    QString starHighlightedImage_;
    int maxRating_ = 5;
    float rating_ = 0;
    bool editable_ = false;
    bool tracking_ = false;
    DisplayMode displayMode_ = DisplayMode::Whole;
    qreal horizontalMargin_ = 0;
    QColor tintColor_ = Qt::white;
};

} // namespace platform
