/*
 * Builds a row for a hosted server room. The constructor lays out a title, description, user
 * count, version and game-mode icon once, and setValue fills them in from the room and its
 * pm_server.
 */
#include "screens/servers/HostedTVCell.h"

#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"
#include "screens/common/ListControls.h"

#include <QGridLayout>
#include <QLabel>

const QString HostedTVCell::reuseIdentifier = QStringLiteral("HostedTVCell");

HostedTVCell::HostedTVCell()
    : platform::TableViewCell(reuseIdentifier), txtTitle_(new platform::ElidedLabel(this)),
      txtDescription_(new platform::ElidedLabel(this)), lblUsers_(new QLabel(this)),
      lblVersion_(new QLabel(this)), icoGameMode_(iconView(this, 20)) {
    setSelectionStyle(SelectionStyle::None);
    txtTitle_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    // The three secondary labels share one light font at size 13; only the title uses the medium
    // font at 17.
    for (QLabel* label : {txtDescription_, lblUsers_, lblVersion_}) {
        label->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    }
    // Row 0 holds the title with the user count on the right, row 1 the description across both
    // columns, and row 2 the version and the game-mode icon; column 0 stretches.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setVerticalSpacing(2);
    layout->addWidget(txtTitle_, 0, 0);
    layout->addWidget(lblUsers_, 0, 1, Qt::AlignRight);
    layout->addWidget(txtDescription_, 1, 0, 1, 2);
    layout->addWidget(lblVersion_, 2, 0);
    layout->addWidget(icoGameMode_, 2, 1, Qt::AlignRight);
    layout->setColumnStretch(0, 1);
}

void HostedTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    currentRoom_ = std::move(room);
    // The room must not be null, because it is dereferenced here.
    const ChatRoom& hosted = *currentRoom_;
    const std::shared_ptr<ChatPMServer> server = hosted.pm_server();
    QString name;
    QString version;
    if (server) {
        name = server->server_name();
        // Only a null server_name falls back to hostname; an empty one is shown as it stands.
        // Without a server, both the title and the version stay null.
        if (name.isNull()) {
            name = server->hostname();
        }
        version = server->version();
    }
    txtTitle_->setText(name);
    txtDescription_->setText(hosted.desc());
    lblUsers_->setText(
        QStringLiteral("%1/%2").arg(hosted.slots_filled().toInt()).arg(hosted.slots_().toInt()));
    // A null version reads "Version: Unknown", which is also what a room without a server shows.
    lblVersion_->setText(QStringLiteral("Version: ") +
                         (version.isNull() ? QStringLiteral("Unknown") : version));
    // Any survival value that is not true shows the creative icon.
    icoGameMode_->setImageName(hosted.survival().toBool() ? QStringLiteral("icon_survival.png")
                                                          : QStringLiteral("icon_creative.png"));
}
