/*
 * Shows the help page in a WebView. The address comes from a user-defaults value when one is
 * stored, else from the built-in default. The loading view follows the view's start, finish and
 * failure signals, and a failure also writes its text into the page area.
 */
#include "screens/account/HelpVC.h"

#include "app/ScreenHelpers.h"
#include "platform/UserDefaults.h"
#include "platform/ui/WebView.h"

#include <QVBoxLayout>

const QString HelpVC::storyboardID = QStringLiteral("HelpVC");

QUrl HelpVC::helpPageURL() {
    const QVariant setting = platform::UserDefaults::standard().value(QLatin1String(kHelpPageKey));
    // Any stored value is used as it is, whatever it holds; only a missing key falls back to the
    // default.
    return QUrl(setting.isValid() ? setting.toString()
                                  : QStringLiteral("https://www.quellorin.com/veltrano/help/"));
}

void HelpVC::viewDidLoad() {
    setTitle(QStringLiteral("Help"));
    helpView_ = new platform::WebView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(helpView_);
    connect(helpView_, &platform::WebView::didStartLoad, this, [this] { showLoadingView(this); });
    connect(helpView_, &platform::WebView::didFinishLoad, this, [this] { removeLoadingView(this); });
    connect(helpView_, &platform::WebView::didFailLoadWithError, this, [this](const QString& error) {
        removeLoadingView(this);
        // The page area says what went wrong, also once the alert is gone.
        helpView_->setHtml(QStringLiteral("<h3>The help page could not be loaded.</h3><p>%1</p>")
                               .arg(error.toHtmlEscaped()));
        showAlert(this, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
    });
    // Loaded only after the signals are connected, because loadRequest emits didStartLoad before
    // it returns.
    helpView_->loadRequest(helpPageURL());
}
