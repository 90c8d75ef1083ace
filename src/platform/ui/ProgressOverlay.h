#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace platform {

// The progress overlay of a loading view: an activity indicator with a label in a dark box over a view.
// Several may stack on one view; hiding takes the newest away.
class ProgressOverlay : public QWidget {
    Q_OBJECT

public:
    // Adds an overlay over the view and returns it.
    static ProgressOverlay* showOver(QWidget* view, const QString& text, bool animated);
    // Hides (and destroys) the newest overlay of the view; false when it has none.
    static bool hideNewest(QWidget* view, bool animated);
    // The overlays on show over the view, oldest first.
    static QList<ProgressOverlay*> shownOver(QWidget* view);

    QString labelText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgressOverlay(QWidget* view, const QString& text);
    // Gives the label the room its text needs within a view of that width.
    void fitLabel(int viewWidth);

    QLabel* label_;
    bool hiding_ = false;
};

} // namespace platform
