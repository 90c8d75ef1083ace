#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

namespace platform {

class NetworkAccess;
class PictureLoad;

// An image view that shows a placeholder from the image store until the picture at an http(s) URL has
// arrived. Every view loads through one loader that holds the program's network rules, with a size limit of
// its own for pictures: a picture larger than kMaxPictureBytes, one that takes longer than the loader's time
// limit, or one at an address of another kind is given up and the placeholder stays. A picture is decoded
// away from the UI thread at the size the view shows it, or refused when it declares more pixels than a
// camera photo (PictureDecoding.h), and the decoded pictures are kept in an in-memory cache shared by every
// view, bounded by their bytes. Views that show one address at once share its load (PictureLoad.h). The
// corners may be rounded and a border drawn, as user pictures are.
class RemoteImageView : public QLabel {
    Q_OBJECT

public:
    // What may be downloaded: a few megabytes of compressed data can hold a picture of many megapixels,
    // which is why pictures are decoded at the size they are shown.
    static constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
    // What the decoded pictures of every view may hold together: some thousand avatars.
    static constexpr qsizetype kCacheBytes = 16 * 1024 * 1024;

    // The loader of every view; lives on the main thread, as the views do.
    static NetworkAccess& loader();

    explicit RemoteImageView(QWidget* parent = nullptr);
    ~RemoteImageView() override;

    // Shows the placeholder, then the picture once it has loaded; a failed load keeps the placeholder. Set
    // again to the address it shows or loads, at no larger size, the view changes nothing.
    void setImageUrl(const QUrl& url, const QString& placeholderName);
    QUrl imageUrl() const { return url_; }
    // Shows a picture the program already has, in place of any load under way.
    void setImage(const QPixmap& picture);
    // What the view shows: the picture, or the placeholder until it has loaded.
    QPixmap picture() const { return picture_; }
    // True while the placeholder is on show.
    bool showsPlaceholder() const { return showsPlaceholder_; }
    // True while a picture is on its way or being decoded: once false, the view shows what it will show.
    bool isLoading() const { return !load_.isNull(); }

    void setCornerRadius(qreal radius);
    void setBorder(qreal width, const QColor& color);

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The size in device pixels that a picture fills in this view.
    QSize shownPixels() const;
    // Stops waiting for the load under way, if any: what it brings is not shown.
    void stopLoading();
    void display(const QPixmap& picture, bool placeholder);

    QUrl url_;
    // The size url_ was asked for.
    QSize asked_;
    QPixmap picture_;
    bool showsPlaceholder_ = true;
    qreal cornerRadius_ = 0;
    qreal borderWidth_ = 0;
    QColor borderColor_;
    QPointer<PictureLoad> load_;
};

} // namespace platform
