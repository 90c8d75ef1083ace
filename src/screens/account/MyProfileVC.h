#pragma once

#include "platform/ui/Screen.h"

#include <QImage>
#include <array>
#include <memory>

class CameraCaptureDialog;
class ChatUser;
class QCameraDevice;
class QLabel;
class QLineEdit;
class QPushButton;
class StarRow;

namespace platform {
class RemoteImageView;
class ImageView;
} // namespace platform

// The signed-in user's "Profile": picture, name and mean rating as five stars. The user replaces the picture
// (a camera or an image file, uploaded to the backend), changes the account password in the screen's password
// mode, and links the account to Facebook or Google+ (registered with the backend) or Game Center
// (authentication only).
class MyProfileVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "ProfileVC"
    // The side of the picture the picker's editing gives: the centre square of the photo, scaled down to this
    // when larger. It is many times what the profile shows, and small enough that any photo a user picks is
    // taken by the backend.
    static constexpr int kEditedPictureSide = 640;

    void setValue(const std::shared_ptr<ChatUser>& user);
    // n from 1 to 5 black stars, five white stars for any other n.
    void setRating(qint32 n);

    void onBtnChangePassword();
    void onBtnChangeDone();
    void onBtnBack();
    void onBtnImageUpdate();
    // The picture the user took or picked, cropped to a square as the picker's editing does.
    void didFinishPickingImage(const QImage& image);
    // Opens the capture dialog of that camera; the picture taken goes where a picked one goes.
    CameraCaptureDialog* takePictureWith(const QCameraDevice& camera);
    void onBtnSocialLogin();
    void onBtnFacebook();
    void onBtnTwitter();
    void onBtnGooglePlus();
    void showFacebook();
    void showGooglePlus();
    void showGameCenter();
    void showTwitter() {}

    std::shared_ptr<ChatUser> currentUser() const { return currentUser_; }
    platform::RemoteImageView* imgUser() const { return imgUser_; }
    QLabel* lblUserName() const { return lblUserName_; }
    platform::ImageView* star(int number) const;
    QPushButton* btnImage() const { return btnImage_; }
    QPushButton* btnSocialLogin() const { return btnSocialLogin_; }
    QPushButton* btnFacebook() const { return btnFacebook_; }
    QPushButton* btnTwitter() const { return btnTwitter_; }
    QPushButton* btnGooglePlus() const { return btnGooglePlus_; }
    QPushButton* btnChangePassword() const { return btnChangePassword_; }
    QLineEdit* txtCurPassword() const { return txtCurPassword_; }
    QLineEdit* txtNewPassword() const { return txtNewPassword_; }
    QLineEdit* txtConPassword() const { return txtConPassword_; }
    QPushButton* btnChangeDone() const { return btnChangeDone_; }
    QPushButton* btnBack() const { return btnBack_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setPasswordMode(bool on);
    void takePicture();
    void pickFromGallery();
    void addSocialAccount(const QString& stringId, const QString& accountId, const QString& name,
                          const QString& imageUrl);
    void disableGameCenter();

    std::shared_ptr<ChatUser> currentUser_;
    platform::RemoteImageView* imgUser_ = nullptr;
    QLabel* lblUserName_ = nullptr;
    StarRow* stars_ = nullptr;
    QPushButton* btnImage_ = nullptr;
    QPushButton* btnSocialLogin_ = nullptr;
    QPushButton* btnFacebook_ = nullptr;
    QPushButton* btnTwitter_ = nullptr;
    QPushButton* btnGooglePlus_ = nullptr;
    QPushButton* btnChangePassword_ = nullptr;
    QLineEdit* txtCurPassword_ = nullptr;
    QLineEdit* txtNewPassword_ = nullptr;
    QLineEdit* txtConPassword_ = nullptr;
    QPushButton* btnChangeDone_ = nullptr;
    QPushButton* btnBack_ = nullptr;
};
