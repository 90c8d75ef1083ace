#pragma once

#include <QLabel>

namespace platform {

// A one-line label for texts that users write (room titles, server names, descriptions): a text wider than
// the label ends in "…" rather than being cut mid-letter. text() keeps the whole text; only the drawing is
// shortened, so a layout may give the label less room than the text needs and keep the widgets beside it in
// sight.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the label's width: the whole text, or as much of it as fits followed by "…".
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the text is drawn: inside the frame and the margin.
    QRect textArea() const;
};

} // namespace platform
