/*
 * Loads a picture by address and paints it fitted to the widget, covering itself with a child view
 * when there is no picture to show. setUrl cancels the running load and starts the coroutine run,
 * which awaits the loader and stores the result. Every change of state goes through setState,
 * which picks the child view and asks for a repaint. A load can finish after the address has
 * changed or the widget is gone, so run checks a guarded pointer and a generation counter before
 * it touches members.
 */
#include "components/common/nuvo_network_image.h"

#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_image_fallback.h"
#include "constants/images/optimized_image_assets.h"
#include "platform/images/image_loader.h"
#include "utils/image_urls.h"
#include "utils/text.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <limits>

namespace {

constexpr QLatin1StringView kBundledAssetPrefix("assets/");

// Picks the size first, then the position, which may be negative. A 200×100 picture in a 100×100
// box becomes 100×50 at y = 25 with Contain, and stays 200×100 at x = -50 with Cover.
QRectF fittedRect(QSizeF image, const QRectF &box, NuvoBoxFit fit, Qt::Alignment alignment)
{
    QSizeF size = image;
    switch (fit) {
    case NuvoBoxFit::Contain:
        size = image.scaled(box.size(), Qt::KeepAspectRatio);
        break;
    case NuvoBoxFit::Cover:
        size = image.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        break;
    case NuvoBoxFit::Fill:
        size = box.size();
        break;
    case NuvoBoxFit::ScaleDown:
        if (image.width() > box.width() || image.height() > box.height())
            size = image.scaled(box.size(), Qt::KeepAspectRatio);
        break;
    case NuvoBoxFit::None:
        break;
    }
    qreal x = box.left() + (box.width() - size.width()) / 2;
    qreal y = box.top() + (box.height() - size.height()) / 2;
    // Centring sets none of the edge flags, so the centred position above stands unless an edge is
    // asked for.
    if (alignment & Qt::AlignLeft)
        x = box.left();
    else if (alignment & Qt::AlignRight)
        x = box.right() - size.width();
    if (alignment & Qt::AlignTop)
        y = box.top();
    else if (alignment & Qt::AlignBottom)
        y = box.bottom() - size.height();
    return { QPointF(x, y), size };
}

} // namespace

NuvoNetworkImage::NuvoNetworkImage(NuvoNetworkImageOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("nuvo-network-image"));
    // The state starts as Unusable, so the icon view shows until an address is set.
    showOverlay();
}

QString NuvoNetworkImage::normalizeAddress(const QString &url)
{
    return secureTestOssUrl(Text::trim(url), QString::fromLatin1(kTestOssBucketHost));
}

NuvoNetworkImage::~NuvoNetworkImage()
{
    if (m_loadToken)
        m_loadToken->cancel(QStringLiteral("image view destroyed"));
}

void NuvoNetworkImage::setLoader(ImageLoader *loader)
{
    m_loader = loader;
}

void NuvoNetworkImage::setPlaceholder(QWidget *placeholder)
{
    // The former view is deleted, so callers must not hold on to it. Null goes back to the
    // built-in fallback.
    delete m_placeholder.data();
    m_placeholder = placeholder;
    if (placeholder)
        placeholder->setParent(this);
    // setParent hides a widget, so the view to show has to be chosen again.
    showOverlay();
}

void NuvoNetworkImage::setErrorWidget(QWidget *errorWidget)
{
    delete m_errorWidget.data();
    m_errorWidget = errorWidget;
    if (errorWidget)
        errorWidget->setParent(this);
    showOverlay();
}

QSize NuvoNetworkImage::decodeSize() const
{
    // Stands for an open side: a cache width of 200 without a height gives 200×32767. The disk
    // bounds count only when neither cache side is set, and with no bound at all the size is
    // invalid.
    constexpr int kOpen = std::numeric_limits<qint16>::max();
    int w = m_options.cacheWidth;
    int h = m_options.cacheHeight;
    if (w <= 0 && h <= 0) {
        w = m_options.maxDiskWidth;
        h = m_options.maxDiskHeight;
    }
    if (w <= 0 && h <= 0)
        return {};
    return { w > 0 ? w : kOpen, h > 0 ? h : kOpen };
}

void NuvoNetworkImage::setUrl(const QString &url)
{
    // The raw text is compared, so setting a failed address again does not retry it. The flag lets
    // a first call with an empty address through.
    if (m_hasUrl && url == m_rawUrl)
        return;
    m_hasUrl = true;
    m_rawUrl = url;
    m_address = normalizeAddress(url);
    // Raised before the cancel, so a load that ends during it already counts as outdated.
    const quint64 generation = ++m_generation;
    if (m_loadToken)
        m_loadToken->cancel(QStringLiteral("image address changed"));
    m_loadToken.reset();
    const bool keepOld = m_options.keepOldImageOnUrlChange && !m_options.directDecode && !m_image.isNull();
    if (!keepOld)
        m_image = QImage();
    if (m_address.isEmpty() || (!m_address.startsWith(kBundledAssetPrefix) && !m_address.startsWith(QStringLiteral("http")))) {
        // Nothing to fetch: no network access for a bare name.
        m_image = QImage();
        setState(State::Unusable);
        return;
    }
    const QString source
        = m_address.startsWith(kBundledAssetPrefix) ? OptimizedImageAssets::resolve(m_address) : m_address;
    // Set before run starts: run may reach its final state before this call returns, and Loading
    // must not overwrite that.
    setState(State::Loading);
    m_loadToken = CancelToken::create();
    fireAndForget(run(source, generation));
}

// The address is taken by value, because the coroutine outlives the caller's string.
QCoro::Task<void> NuvoNetworkImage::run(QString address, std::uint64_t generation)
{
    QPointer<NuvoNetworkImage> self(this);
    // Without a loader the load counts as failed.
    ImageLoader *loader = m_loader ? m_loader.data() : ImageLoaderScope::loaderFor(this);
    const QSize size = decodeSize();
    QImage image;
    bool ok = loader != nullptr;
    try {
        if (loader) {
            auto loading = loader->load(address, size, m_loadToken);
            image = co_await std::move(loading);
        }
    } catch (const CancelledError &) {
        // The view went away or asked for another address: nothing to show.
        co_return;
    } catch (...) {
        ok = false;
    }
    // The pointer is tested first, since reading m_generation needs a living widget. An outdated
    // load leaves the state to the newer one.
    if (!self || generation != m_generation)
        co_return;
    if (!ok) {
        m_image = QImage();
        setState(State::Failed);
        Q_EMIT failed();
        co_return;
    }
    m_image = image;
    // A kept old picture has just been replaced, so the new one fades in alone, not across it.
    if (!m_options.directDecode && m_options.fadeInMs > 0) {
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(m_options.fadeInMs);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toReal();
            update();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    setState(State::Loaded);
    if (m_options.directDecode && m_options.onImageSize) {
        const QSize pixelSize = image.size();
        // After the frame that shows it, like a size reported by the painted picture.
        QTimer::singleShot(0, this, [this, pixelSize, generation] {
            // Another address may have been set before the timer fires; its size must not be mixed
            // up with this one.
            if (generation == m_generation && m_options.onImageSize)
                m_options.onImageSize(pixelSize);
        });
    }
    // Emitted last, so a slot may set another address or delete the view without run touching
    // members afterwards.
    Q_EMIT loaded();
}

void NuvoNetworkImage::setState(State state)
{
    m_state = state;
    showOverlay();
    // The size hint follows the picture, so layouts have to ask again.
    updateGeometry();
    update();
}

// The nearest ancestor that has the property decides, so an inner false overrides an outer true.
// The view's own property is not looked at.
bool NuvoNetworkImage::degraded() const
{
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        const QVariant value = w->property(kOfflineDegradedProperty);
        if (value.isValid())
            return value.toBool();
    }
    return false;
}

// Chooses at most one child view to show and hides the others; none is wanted while a picture can
// be painted.
void NuvoNetworkImage::showOverlay()
{
    QWidget *wanted = nullptr;
    bool fallbackLoading = false;
    switch (m_state) {
    case State::Loaded:
        break;
    case State::Loading:
        if (!m_image.isNull())
            break; // the previous picture stays while the new one loads
        wanted = m_placeholder;
        fallbackLoading = !degraded();
        break;
    case State::Unusable:
    case State::Failed:
        wanted = m_errorWidget ? m_errorWidget.data() : m_placeholder.data();
        break;
    }
    // The built-in view steps in only when no view was supplied and no kept picture is showing.
    if (!wanted && m_state != State::Loaded && (m_state != State::Loading || m_image.isNull())) {
        auto *fallback = qobject_cast<NuvoImageFallback *>(m_fallback.data());
        // Replaced only when it has to switch between spinner and icon, so repeated calls leave a
        // running one alone.
        if (!fallback || fallback->isLoading() != fallbackLoading) {
            delete m_fallback.data();
            m_fallback = new NuvoImageFallback(fallbackLoading, this);
        }
        wanted = m_fallback;
    } else {
        delete m_fallback.data();
    }
    for (QWidget *view : { m_placeholder.data(), m_errorWidget.data(), m_fallback.data() }) {
        if (!view)
            continue;
        view->setGeometry(rect());
        view->setVisible(view == wanted);
    }
}

QSize NuvoNetworkImage::sizeHint() const
{
    // In logical units: a picture 200 pixels wide with a device pixel ratio of 2 asks for 100.
    // Without a picture the hint is invalid and layouts get no preference.
    return m_image.isNull() ? QSize() : m_image.deviceIndependentSize().toSize();
}

void NuvoNetworkImage::paintEvent(QPaintEvent *)
{
    // Loading is let through for the kept old picture.
    if (m_image.isNull() || (m_state != State::Loaded && m_state != State::Loading))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    painter.setClipRect(rect());
    painter.drawImage(fittedRect(m_image.size(), rect(), m_options.fit, m_options.alignment), m_image);
}

void NuvoNetworkImage::resizeEvent(QResizeEvent *)
{
    // The child views sit in no layout, so they are resized by hand; the picture is fitted anew on
    // each paint.
    for (QWidget *view : { m_placeholder.data(), m_errorWidget.data(), m_fallback.data() }) {
        if (view)
            view->setGeometry(rect());
    }
}
