#pragma once

#include <QLabel>
#include <QStringList>

namespace platform {

// A label for texts that users write (room titles, names, descriptions): a text wider than the label ends in
// "…" rather than being cut mid-word or mid-letter. text() keeps the whole text; only the drawing is
// shortened, so a layout may give the label less room than the text needs and keep the widgets beside it in
// sight.
//
// One line by default. With word wrap on, the text wraps at word boundaries, and inside a word only where the
// word alone is wider than the label; the label shows as many lines as its height holds, the last of them
// ending in "…" when text remains.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    // The text as drawn at the label's size: the whole text, or as much of it as fits followed by "…"; the
    // lines of a wrapped text are separated by "\n".
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the text is drawn: inside the frame and the margin.
    QRect textArea() const;
    // The lines of the text at a width, at most maxLines of them (no limit when negative).
    QStringList wrappedLines(int width, int maxLines) const;
    int marginsHeight() const;
    // The rows of pixels that glyphs of the text (an underscore, at small sizes) reach below the font's
    // descent: the last line needs them too, or they are cut off.
    int belowDescent() const;
};

} // namespace platform
