/*
 * The user's profile screen: picture, name, rating stars, social-network buttons, and a
 * password-change mode toggled in place on the same screen. Each appearance reloads the signed-in
 * user from the app delegate. A new picture comes from a camera dialog or a file read on a worker
 * thread. It is then cropped square, capped in size, shown at once and, when a user is set,
 * uploaded; the backend's answer updates the user's image address. A password change checks the
 * three fields before calling the backend.
 */
#include "screens/account/MyProfileVC.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"
#include "screens/account/CameraCaptureDialog.h"
#include "screens/account/FormFields.h"
#include "screens/common/StarRow.h"

#include <QCameraDevice>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

const QString MyProfileVC::storyboardID = QStringLiteral("ProfileVC");

namespace {

// The picture's side; half of it is the corner radius, which makes the picture round.
constexpr int kPictureSide = 100;
const QColor kPictureBorder(62, 42, 32);
const QString kError = QStringLiteral("Error");
const QString kOK = QStringLiteral("OK");

// Every button here uses the pointing-hand cursor.
QPushButton* button(QWidget* parent, const QString& title) {
    auto* made = new QPushButton(title, parent);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

// The centre square of the picture, as the picker's editing leaves it, at most as large as a picture from
// outside may be: the square of a larger photo would be refused by the backend and shown by no one.
QImage editedPicture(const QImage& image) {
    // For example, a 640×480 photo gives side 480 and a crop at (80, 0). An odd difference rounds
    // down, leaving the extra column on the right. The square is scaled down only when 480 exceeds
    // kEditedPictureSide.
    const int side = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    constexpr int kLargest = MyProfileVC::kEditedPictureSide;
    if (side <= kLargest)
        return square;
    return square.scaled(kLargest, kLargest, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

void MyProfileVC::viewDidLoad() {
    setTitle(QStringLiteral("Profile"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));

    imgUser_ = new platform::RemoteImageView(this);
    imgUser_->setFixedSize(kPictureSide, kPictureSide);
    imgUser_->setScaledContents(true);
    imgUser_->setCornerRadius(kPictureSide / 2.0);
    imgUser_->setBorder(1, kPictureBorder);
    btnImage_ = button(this, QStringLiteral("Change picture"));
    lblUserName_ = new platform::ElidedLabel(this);
    lblUserName_->setAlignment(Qt::AlignCenter);
    QFont nameFont = lblUserName_->font();
    nameFont.setBold(true);
    // The name is four points larger than the label's default font.
    nameFont.setPointSize(nameFont.pointSize() + 4);
    lblUserName_->setFont(nameFont);
    stars_ = new StarRow(this);

    btnSocialLogin_ = button(this, QStringLiteral("Link a social network"));
    btnFacebook_ = button(this, QStringLiteral("Facebook"));
    btnTwitter_ = button(this, QStringLiteral("Twitter"));
    btnGooglePlus_ = button(this, QStringLiteral("Google+"));
    btnChangePassword_ = button(this, QStringLiteral("Change Password"));
    txtCurPassword_ = formField(this, QStringLiteral("Current password"));
    txtNewPassword_ = formField(this, QStringLiteral("New password"));
    txtConPassword_ = formField(this, QStringLiteral("Confirm new password"));
    for (QLineEdit* field : {txtCurPassword_, txtNewPassword_, txtConPassword_})
        field->setEchoMode(QLineEdit::Password);
    btnChangeDone_ = button(this, QStringLiteral("Done"));
    btnBack_ = button(this, QStringLiteral("Back"));

    connect(btnImage_, &QPushButton::clicked, this, &MyProfileVC::onBtnImageUpdate);
    connect(btnSocialLogin_, &QPushButton::clicked, this, &MyProfileVC::onBtnSocialLogin);
    connect(btnFacebook_, &QPushButton::clicked, this, &MyProfileVC::onBtnFacebook);
    connect(btnTwitter_, &QPushButton::clicked, this, &MyProfileVC::onBtnTwitter);
    connect(btnGooglePlus_, &QPushButton::clicked, this, &MyProfileVC::onBtnGooglePlus);
    connect(btnChangePassword_, &QPushButton::clicked, this, &MyProfileVC::onBtnChangePassword);
    connect(btnChangeDone_, &QPushButton::clicked, this, &MyProfileVC::onBtnChangeDone);
    connect(btnBack_, &QPushButton::clicked, this, &MyProfileVC::onBtnBack);

    auto* networks = new QHBoxLayout;
    networks->addWidget(btnFacebook_);
    networks->addWidget(btnTwitter_);
    networks->addWidget(btnGooglePlus_);
    auto* passwordButtons = new QHBoxLayout;
    passwordButtons->addWidget(btnBack_);
    passwordButtons->addWidget(btnChangeDone_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(imgUser_, 0, Qt::AlignHCenter);
    layout->addWidget(btnImage_, 0, Qt::AlignHCenter);
    layout->addWidget(lblUserName_);
    layout->addWidget(stars_, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(btnSocialLogin_);
    layout->addLayout(networks);
    layout->addWidget(btnChangePassword_);
    layout->addWidget(txtCurPassword_);
    layout->addWidget(txtNewPassword_);
    layout->addWidget(txtConPassword_);
    layout->addLayout(passwordButtons);
    layout->addStretch(1);

    // The fields start hidden, as the normal mode has them.
    for (QWidget* widget : std::initializer_list<QWidget*>{txtCurPassword_, txtNewPassword_, txtConPassword_,
                                                           btnChangeDone_, btnBack_})
        widget->hide();
}

void MyProfileVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    const AppDelegate* app = getAppDelegate();
    // Without an app delegate the user is set to null, and setValue leaves the labels and picture
    // as they were.
    setValue(app ? app->userLoggedIn() : nullptr);
}

platform::ImageView* MyProfileVC::star(int number) const {
    return stars_->star(number);
}

void MyProfileVC::setValue(const std::shared_ptr<ChatUser>& user) {
    currentUser_ = user;
    // A null user stops here. didFinishPickingImage then only shows a new picture and uploads
    // nothing.
    if (!user)
        return;
    // The alias wins over the name unless it is empty.
    lblUserName_->setText(user->alias().isEmpty() ? user->name() : user->alias());
    // The image view loads the address itself and shows icon_user.jpeg in its place.
    imgUser_->setImageUrl(QUrl(user->image_url()), QStringLiteral("icon_user.jpeg"));
    setRating(StarRow::valueForRating(user->getTotalRatings()));
}

void MyProfileVC::setRating(qint32 n) {
    // For example, n = 3 makes stars 1 to 3 black and 4 to 5 white. Any n outside 1 to 5, such as
    // 0, leaves all five white.
    const bool inRange = n >= 1 && n <= 5;
    for (int number = 1; number <= 5; ++number)
        star(number)->setImageName(inRange && number <= n ? QStringLiteral("star_black.png")
                                                          : QStringLiteral("star_white.png"));
}

void MyProfileVC::setPasswordMode(bool on) {
    // btnSocialLogin_, the picture and the name belong to neither list, so they stay visible in
    // both modes.
    for (QWidget* normal :
         std::initializer_list<QWidget*>{btnChangePassword_, btnFacebook_, btnTwitter_, btnGooglePlus_})
        normal->setVisible(!on);
    for (QWidget* password : std::initializer_list<QWidget*>{txtCurPassword_, txtNewPassword_,
                                                             txtConPassword_, btnChangeDone_, btnBack_})
        password->setVisible(on);
}

void MyProfileVC::onBtnChangePassword() {
    setPasswordMode(true);
    // Each entry into password mode starts with empty fields.
    txtCurPassword_->clear();
    txtNewPassword_->clear();
    txtConPassword_->clear();
}

void MyProfileVC::onBtnBack() {
    setPasswordMode(false);
}

void MyProfileVC::onBtnChangeDone() {
    // The checks run in this order and stop at the first failure; returning the void showAlert
    // ends the method.
    if (txtCurPassword_->text().isEmpty())
        return showAlert(this, kError, QStringLiteral("Please specify your current password."), kOK);
    if (txtNewPassword_->text().isEmpty())
        return showAlert(this, kError, QStringLiteral("Please specify your new password."), kOK);
    // A mismatch clears both new-password fields and keeps the current password.
    if (txtNewPassword_->text() != txtConPassword_->text()) {
        txtNewPassword_->clear();
        txtConPassword_->clear();
        return showAlert(this, kError,
                         QStringLiteral("Your confirmation password doesn't match with new password."), kOK);
    }
    showLoadingView(this);
    // Both backend callbacks check this pointer, so a screen closed before the answer is left
    // alone.
    QPointer<MyProfileVC> self(this);
    ChatAPIHandler::sharedAPIClient().changeUserPassword(
        txtCurPassword_->text(), txtNewPassword_->text(),
        [self](const QJsonValue& data) {
            if (!self)
                return;
            removeLoadingView(self);
            self->setPasswordMode(false);
            // The backend may say it in its own words; a bare success is said here.
            showAlert(self, QStringLiteral("Change Password"),
                      data.isString() ? data.toString() : QStringLiteral("Your password has been changed."),
                      kOK);
        },
        [self](const BackendError& error) {
            if (!self)
                return;
            removeLoadingView(self);
            showAlert(self, kError, error, kOK);
            // A refusal keeps password mode and clears only the current password, so the new one
            // can be kept.
            self->txtCurPassword_->clear();
        });
}

void MyProfileVC::onBtnImageUpdate() {
    // Each action holds its own QPointer, because the sheet can outlive this screen. Cancel has no
    // handler.
    auto* sheet = new platform::Alert(QStringLiteral("SELECT IMAGE SOURCE"), QString(),
                                      platform::Alert::Style::ActionSheet);
    sheet->addAction({QStringLiteral("Take a picture"), platform::AlertAction::Style::Default,
                      [self = QPointer<MyProfileVC>(this)] {
                          if (self)
                              self->takePicture();
                      }});
    sheet->addAction({QStringLiteral("Pick from gallery"), platform::AlertAction::Style::Default,
                      [self = QPointer<MyProfileVC>(this)] {
                          if (self)
                              self->pickFromGallery();
                      }});
    sheet->addAction({QStringLiteral("Cancel"), platform::AlertAction::Style::Cancel, {}});
    sheet->present(btnImage_, true);
}

void MyProfileVC::takePicture() {
    // The camera choice is offered on every computer; without one the user learns why nothing is taken.
    const QCameraDevice camera = QMediaDevices::defaultVideoInput();
    if (camera.isNull())
        return showAlert(this, kError,
                         QStringLiteral("No camera was found. Connect a camera, or pick a picture from the "
                                        "gallery."),
                         kOK);
    // takePictureWith returns the dialog unopened; open() shows it window-modal and returns at
    // once.
    takePictureWith(camera)->open();
}

CameraCaptureDialog* MyProfileVC::takePictureWith(const QCameraDevice& camera) {
    auto* dialog = new CameraCaptureDialog(camera, this);
    // Deleted after it closes, whichever way it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A taken picture follows the same path as a picked file.
    connect(dialog, &CameraCaptureDialog::pictureTaken, this, &MyProfileVC::didFinishPickingImage);
    return dialog;
}

void MyProfileVC::pickFromGallery() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Pick from gallery"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Only JPEG and PNG files are offered.
    dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png")});
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // The file is read off the main thread.
        QPointer<MyProfileVC> self(this);
        // The worker decodes the file. autoTransform applies the file's orientation tag, and the
        // error text is read on the worker before the result is passed back.
        QThreadPool::globalInstance()->start([self, path] {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            const QString error = reader.errorString();
            // With qApp as the context, the lambda runs on the main thread, where the screen may
            // be touched.
            QMetaObject::invokeMethod(qApp, [self, image, error] {
                if (!self)
                    return;
                // A null image means the read failed, and the reader's text says why.
                if (image.isNull())
                    return showAlert(self, kError,
                                     QStringLiteral("The picture cannot be read: %1").arg(error), kOK);
                self->didFinishPickingImage(image);
            });
        });
    });
    dialog->open();
}

void MyProfileVC::didFinishPickingImage(const QImage& picked) {
    // The edited picture is shown as well as uploaded, so what the user sees matches what was
    // sent.
    const QImage image = editedPicture(picked);
    imgUser_->setImage(QPixmap::fromImage(image));
    if (!currentUser_)
        return;
    showLoadingView(this);
    QPointer<MyProfileVC> self(this);
    ChatAPIHandler::sharedAPIClient().setUserImage(
        currentUser_->id().toString(), image,
        [self](const QJsonValue& data) {
            if (!self)
                return;
            // Only the answer's image address is copied into the current user; the rest of that
            // user stays as it was.
            const auto updated = JsonMapper::recordFromData<ChatUser>(Utils::getDataFromObject(data));
            if (updated && self->currentUser_)
                self->currentUser_->image_url.set(updated->image_url());
            // setValue redraws from the user's image address, whether or not the answer carried a
            // record.
            self->setValue(self->currentUser_);
            removeLoadingView(self);
        },
        [self](const BackendError& error) {
            if (!self)
                return;
            // On failure the loading view goes.
            showAlert(self, kError, error, kOK);
            removeLoadingView(self);
        });
}
