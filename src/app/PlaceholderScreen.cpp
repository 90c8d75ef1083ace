#include "app/PlaceholderScreen.h"

#include "app/ScreenHelpers.h"
#include "platform/gamecenter/GameCenter.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

void PlaceholderScreen::viewDidLoad() {
    setTitle(QStringLiteral("Veltrano"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Veltrano"), this);
    name->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 28));
    name->setAlignment(Qt::AlignCenter);
    player_ = new QLabel(this);
    player_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 17));
    player_->setAlignment(Qt::AlignCenter);
    player_->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addWidget(player_);
    layout->addStretch(1);
    showPlayer();

    QPointer<PlaceholderScreen> self(this);
    platform::GameCenter::shared().setAuthenticateHandler(
        [self](platform::Screen* signIn, const QString& error) {
            if (!self) {
                delete signIn;
                return;
            }
            if (signIn) {
                self->presentScreen(signIn, true);
            } else if (!error.isEmpty()) {
                showAlert(self, QStringLiteral("Warning"), error, QStringLiteral("OK"));
            }
            self->showPlayer();
        });
}

QString PlaceholderScreen::playerText() const {
    return player_ ? player_->text() : QString();
}

void PlaceholderScreen::showPlayer() {
    const platform::GameCenter& gameCenter = platform::GameCenter::shared();
    player_->setText(gameCenter.isAuthenticated() ? gameCenter.localPlayer().alias
                                                  : QStringLiteral("Not signed in to Game Center"));
}
