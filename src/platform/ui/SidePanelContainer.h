#pragma once

#include "platform/ui/Screen.h"

#include <QPointer>

namespace platform {

// A container with a left panel that slides in over part of the window and a centre panel. The left panel is
// on show (and appears) only while it is open; the centre panel follows the container.
class SidePanelContainer : public Screen {
    Q_OBJECT

public:
    // The share of the width the open left panel takes.
    static constexpr double kLeftGap = 0.8;

    explicit SidePanelContainer(QWidget* parent = nullptr);

    Screen* leftPanel() const { return left_; }
    void setLeftPanel(Screen* panel);
    Screen* centerPanel() const { return center_; }
    // Replaces (and destroys) the centre panel and closes the left panel.
    void setCenterPanel(Screen* panel);

    bool isLeftPanelOpen() const { return leftOpen_; }
    void showLeftPanel(bool animated);
    void showCenterPanel(bool animated);
    // Opens the left panel when closed, closes it when open.
    void toggleLeftPanel(QObject* sender);

protected:
    QList<Screen*> visibleChildScreens() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    bool onShow() const;

    QPointer<Screen> left_;
    QPointer<Screen> center_;
    QWidget* centreCover_;
    bool leftOpen_ = false;
};

} // namespace platform
