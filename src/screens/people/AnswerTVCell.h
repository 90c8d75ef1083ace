#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatUser;
class QLabel;
class QPushButton;

namespace platform {
class ImageView;
class RemoteImageView;
} // namespace platform

// A row of something another user sent: the sender's round picture, name and online icon, a second line, and
// either the Accept and Decline buttons or a label with the answer already given.
class AnswerTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    explicit AnswerTVCell(const QString& reuseIdentifier);

    platform::RemoteImageView* imgUser() const { return imgUser_; }
    QLabel* lblUsername() const { return lblUsername_; }
    QLabel* lblRoomname() const { return lblRoomname_; }
    QLabel* lblStatus() const { return lblStatus_; }
    QPushButton* btnAccept() const { return btnAccept_; }
    QPushButton* btnDecline() const { return btnDecline_; }
    platform::ImageView* imgStatus() const { return imgStatus_; }

    // The height a row of that width needs to show the whole second line (and the two buttons), as this cell
    // lays it out with that line. Sets only the line, so a cell kept for measuring loads no picture.
    int heightFor(int width, const QString& secondLine);

protected:
    // Picture, name and online icon of the sender; an absent sender leaves them empty.
    void setSender(const std::shared_ptr<ChatUser>& user);
    // Shows the two buttons, or hides them and shows the answer text.
    void showButtons();
    void showStatus(const QString& text);

private:
    platform::RemoteImageView* imgUser_;
    QLabel* lblUsername_;
    QLabel* lblRoomname_;
    QLabel* lblStatus_;
    QPushButton* btnAccept_;
    QPushButton* btnDecline_;
    platform::ImageView* imgStatus_;
};
