#pragma once

#include "async/cancel_token.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

class ImageLoader;

// How a picture fills its box.
enum class NuvoBoxFit {
    Contain, // whole picture inside the box
    Cover, // the box filled, the picture cropped
    Fill, // stretched to the box
    ScaleDown, // like Contain, never enlarged
    None, // own size, aligned
};

struct NuvoNetworkImageOptions final {
    NuvoBoxFit fit = NuvoBoxFit::Contain;
    Qt::Alignment alignment = Qt::AlignCenter;
    // Decode to at most this size in memory; 0 leaves a side open.
    int cacheWidth = 0;
    int cacheHeight = 0;
    // Bound of the stored copy; also bounds the decode when no cache size is given.
    int maxDiskWidth = 0;
    int maxDiskHeight = 0;
    int fadeInMs = 0;
    int fadeOutMs = 0;
    bool keepOldImageOnUrlChange = false;
    // The plain path: no fade, no kept picture, and onImageSize after each shown picture.
    bool directDecode = false;
    std::function<void(QSize)> onImageSize;
};

// Draws any picture of the application from one address: an http(s) URL (through the loader's disk and
// memory caches) or an "assets/..." path (swapped for its optimized copy). White space around the
// address is ignored, and plain-HTTP addresses of the test bucket load over HTTPS. While loading it shows
// the placeholder (or the pale box with a spinner); when the address is unusable or the picture fails,
// the error view, else the placeholder, else the pale box with a landscape icon.
class NuvoNetworkImage final : public QWidget {
    Q_OBJECT

public:
    enum class State { Unusable, Loading, Loaded, Failed };

    // An ancestor with this property true marks pictures as degraded offline: loading shows the icon.
    static constexpr const char *kOfflineDegradedProperty = "nuvoOfflineImagesDegraded";

    explicit NuvoNetworkImage(NuvoNetworkImageOptions options = {}, QWidget *parent = nullptr);
    // A load still running is cancelled; its transfer stops unless another view waits for the same picture.
    ~NuvoNetworkImage() override;

    // Loads the picture at once; the same address again does nothing.
    void setUrl(const QString &url);
    // Views are owned by the image from here on.
    void setPlaceholder(QWidget *placeholder);
    void setErrorWidget(QWidget *errorWidget);
    // Tests hand in their own loader; by default the view draws from ImageLoaderScope::loaderFor(this).
    void setLoader(ImageLoader *loader);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QImage image() const { return m_image; }
    // The address after trimming and the HTTPS upgrade (before the asset swap).
    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QSize sizeHint() const override;

    // Trim and HTTPS upgrade of the test bucket.
    [[nodiscard]] static QString normalizeAddress(const QString &url);

Q_SIGNALS:
    void loaded();
    void failed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> run(QString address, std::uint64_t generation);
    void setState(State state);
    void showOverlay();
    [[nodiscard]] bool degraded() const;
    [[nodiscard]] QSize decodeSize() const;

    NuvoNetworkImageOptions m_options;
    QPointer<ImageLoader> m_loader;
    CancelTokenPtr m_loadToken;
    QString m_rawUrl;
    bool m_hasUrl = false;
    QString m_address;
    State m_state = State::Unusable;
    QImage m_image;
    std::uint64_t m_generation = 0;
    qreal m_opacity = 1;
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_errorWidget;
    QPointer<QWidget> m_fallback;
};
