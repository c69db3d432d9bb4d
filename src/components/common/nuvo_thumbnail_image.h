#pragma once

#include "components/common/nuvo_network_image.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ImageLoader;

// A small preview that prefers the styled thumbnail address and, when that fails, falls back once to the
// full-size address; a failure view retries the shown address. It goes back to the thumbnail only when
// its addresses change.
class NuvoThumbnailImage final : public QWidget {
    Q_OBJECT

public:
    // Builds the failure view around the retry callback; the default is NuvoRetryTile.
    using ErrorBuilder = std::function<QWidget *(std::function<void()> retry)>;

    explicit NuvoThumbnailImage(QWidget *parent = nullptr);

    // Compared as given (untrimmed): a change switches back to the thumbnail and forgets the retries.
    void setUrls(const QString &imageUrl, const QString &thumbnailUrl);
    void setFit(NuvoBoxFit fit);
    // Made anew for every load; the image owns what it returns.
    void setPlaceholderBuilder(std::function<QWidget *()> builder);
    void setErrorBuilder(ErrorBuilder builder);
    void setOnImageSize(std::function<void(QSize)> callback);
    void setLoader(ImageLoader *loader);

    // The address being loaded, or empty (an empty box of no size).
    [[nodiscard]] QString shownUrl() const;
    [[nodiscard]] bool usesFullImage() const { return m_useFullImage; }
    [[nodiscard]] int retryCount() const { return m_retryCount; }
    [[nodiscard]] NuvoNetworkImage *image() const { return m_image; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void onFailed();
    void retry();

    QString m_imageUrl;
    QString m_thumbnailUrl;
    NuvoBoxFit m_fit = NuvoBoxFit::Cover;
    std::function<QWidget *()> m_placeholderBuilder;
    ErrorBuilder m_errorBuilder;
    std::function<void(QSize)> m_onImageSize;
    QPointer<ImageLoader> m_loader;
    bool m_useFullImage = false;
    int m_retryCount = 0;
    QPointer<NuvoNetworkImage> m_image;
};
