#include "app/PlaceholderScreen.h"

#include "platform/gamecenter/GameCenter.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"

#include <QLabel>
#include <QVBoxLayout>

void PlaceholderScreen::viewDidLoad() {
    setTitle(QStringLiteral("Veltrano"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Veltrano"), this);
    name->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 28));
    name->setAlignment(Qt::AlignCenter);
    const platform::GameCenter& gameCenter = platform::GameCenter::shared();
    auto* player = new QLabel(gameCenter.isAuthenticated() ? gameCenter.localPlayer().alias
                                                           : QStringLiteral("Not signed in to Game Center"),
                              this);
    player->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 17));
    player->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addWidget(player);
    layout->addStretch(1);
}
