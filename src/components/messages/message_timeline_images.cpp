/*
 * Supplies decoded pictures to code that paints and cannot wait. remote() looks in its own table,
 * then in the loader's cache, and otherwise starts a fetch() and returns a null image; fetch()
 * stores the picture or the failure and emits pictureReady(), after which a new call finds the
 * outcome. local() decodes within the call and keeps the result. Fetches share a cancel token,
 * which clear() and the destructor cancel so that late results are dropped.
 */
#include "components/messages/message_timeline_images.h"

#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "components/messages/local_message_image.h"
#include "platform/images/image_loader.h"


namespace {

// Pictures kept in this view's own table at most; beyond it the loader's memory cache answers.
constexpr int kTimelineRemoteKeep = 200;

// The size is part of the key, as in "a@36x36", so one address at two sizes is loaded, kept and
// marked failed separately.
QString timelineImageKey(const QString &address, QSize size)
{
    return address + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

} // namespace

MessageTimelineImages::MessageTimelineImages(QObject *parent)
    : QObject(parent)
    , m_token(CancelToken::create())
{
}

MessageTimelineImages::~MessageTimelineImages()
{
    m_token->cancel();
}

ImageLoader *MessageTimelineImages::loader() const
{
    return m_loader;
}

void MessageTimelineImages::setLoader(ImageLoader *loader)
{
    if (loader == m_loader)
        return;
    // Must come before the swap, so pictures and failures of the old loader do not answer for the
    // new one.
    clear();
    m_loader = loader;
}

void MessageTimelineImages::clear()
{
    // Emptying the tables is not enough: a running fetch would still write into them. It holds the
    // old token and stops at its check.
    m_token->cancel();
    m_token = CancelToken::create();
    m_running.clear();
    m_remote.clear();
    m_failed.clear();
    m_local.clear();
}

QImage MessageTimelineImages::remote(const QString &rawAddress, QSize decodeSize)
{
    const QString address = rawAddress.trimmed();
    if (address.isEmpty() || !m_loader)
        return {};
    const QString key = timelineImageKey(address, decodeSize);
    if (const auto kept = m_remote.constFind(key); kept != m_remote.constEnd())
        return kept.value();
    QImage cached = m_loader->cached(address, decodeSize);
    if (!cached.isNull())
        return cached;
    if (!m_running.contains(key) && !m_failed.contains(key)) {
        // Marked before the call, because the coroutine may finish at once and remove the key. A
        // failed key is not tried again until clear().
        m_running.insert(key);
        fireAndForget(fetch(key, address, decodeSize, m_token), [](std::exception_ptr) {});
    }
    return {};
}

bool MessageTimelineImages::failed(const QString &address, QSize decodeSize) const
{
    return m_failed.contains(timelineImageKey(address.trimmed(), decodeSize));
}

QCoro::Task<void> MessageTimelineImages::fetch(QString key, QString address, QSize decodeSize, CancelTokenPtr token)
{
    QPointer<MessageTimelineImages> self(this);
    QPointer<ImageLoader> loader = m_loader;
    QImage image;
    bool ok = true;
    try {
        QCoro::Task<QImage> load = loader->load(address, decodeSize, token);
        image = co_await std::move(load);
    } catch (const CancelledError &) {
        co_return;
    } catch (...) {
        ok = false;
    }
    // The object may have been destroyed during the wait, so self is tested before any member is
    // touched.
    if (!self || token->isCancelled())
        co_return;
    m_running.remove(key);
    if (!ok || image.isNull()) {
        m_failed.insert(key);
    } else {
        // A full table is emptied as a whole; later calls turn to the loader again.
        if (m_remote.size() >= kTimelineRemoteKeep)
            m_remote.clear();
        m_remote.insert(key, image);
    }
    Q_EMIT pictureReady();
}

QImage MessageTimelineImages::local(const QString &rawPath, int decodeWidth)
{
    const QString path = rawPath.trimmed();
    if (path.isEmpty())
        return {};
    const QString key = path + QLatin1Char('@') + QString::number(decodeWidth);
    if (const auto kept = m_local.constFind(key); kept != m_local.constEnd())
        return kept.value();
    QImage image = LocalMessageImage::decode(path, decodeWidth);
    // A failed read is kept too (as a null image), so a broken file is not read again on every paint.
    m_local.insert(key, image);
    return image;
}
