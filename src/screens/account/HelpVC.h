#pragma once

#include "platform/ui/Screen.h"

#include <QUrl>

namespace platform {
class WebView;
}

// "Help": the maker's help page.
class HelpVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "HelpVC"
    // The user-defaults key that names another help page address.
    static constexpr const char* kHelpPageKey = "VELTRANO_HELP_PAGE_URL";

    // The help page's address: the user-defaults setting, else the page of the maker's web site.
    static QUrl helpPageURL();

    platform::WebView* helpView() const { return helpView_; }

protected:
    void viewDidLoad() override;

private:
    platform::WebView* helpView_ = nullptr;
};
