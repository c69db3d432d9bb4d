/*
 * Turns a picture address into a decoded QImage, trying memory first, then a fetch already running
 * for the same key, then a new fetch. load() does the lookups; fetchAndDecode() reads the bundle
 * or awaits download(), decodes on a worker and stores the result. m_memory and m_inFlight share
 * one key, and a fetch takes its own entry out of m_inFlight on success and failure alike.
 */
#include "components/common/nuvo_image_loader.h"

#include "async/shared_task.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace {

constexpr qint64 kKilobyte = 1024;
const QString kAssetPrefix = QStringLiteral("assets/");

// One picture at two sizes makes two entries: a.png|480x480 and, for a default QSize, a.png|-1x-1.
QString cacheKey(const QString &address, QSize decodeSize)
{
    return address + QLatin1Char('|') + QString::number(decodeSize.width()) + QLatin1Char('x')
        + QString::number(decodeSize.height());
}

// Runs on a worker: decoding a large picture must not stall the UI.
QImage decode(const QByteArray &bytes, QSize decodeSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // A 4000x3000 picture asked for at 480x480 is read as 480x360. A 10000x5 strip would come to
    // 480x0, so each side is held at 1 or more.
    if (decodeSize.isValid() && !decodeSize.isEmpty() && original.isValid()
        && (original.width() > decodeSize.width() || original.height() > decodeSize.height()))
        reader.setScaledSize(original.scaled(decodeSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

} // namespace

struct NuvoImageLoader::InFlight {
    explicit InFlight(QCoro::Task<QImage> task)
        : shared(std::move(task))
    {
    }
    SharedTask<QImage> shared;
};

NuvoImageLoader::NuvoImageLoader(const QString &cacheDirectory, qint64 maxDiskBytes, qint64 maxMemoryBytes, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_disk(new QNetworkDiskCache(this))
    , m_memory(qsizetype(std::max<qint64>(1, maxMemoryBytes / kKilobyte)))
{
    m_disk->setCacheDirectory(cacheDirectory);
    m_disk->setMaximumCacheSize(maxDiskBytes);
    m_network->setCache(m_disk);
    m_network->setTransferTimeout(kTransferTimeoutMs);
}

NuvoImageLoader::~NuvoImageLoader() = default;

NuvoImageLoader &NuvoImageLoader::shared()
{
    static QPointer<NuvoImageLoader> instance;
    if (!instance) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        instance = new NuvoImageLoader(base + QStringLiteral("/images"));
    }
    return *instance;
}

QImage NuvoImageLoader::cached(const QString &address, QSize decodeSize) const
{
    // The cache owns the image and deletes it on eviction, so callers get a QImage of their own
    // that shares the pixels.
    const QImage *image = m_memory.object(cacheKey(address, decodeSize));
    return image ? *image : QImage();
}

void NuvoImageLoader::clearMemory()
{
    m_memory.clear();
}

QCoro::Task<QImage> NuvoImageLoader::load(QString address, QSize decodeSize)
{
    const QString key = cacheKey(address, decodeSize);
    if (const QImage *image = m_memory.object(key))
        co_return *image;
    std::shared_ptr<InFlight> flight = m_inFlight.value(key);
    if (!flight) {
        flight = std::make_shared<InFlight>(fetchAndDecode(address, decodeSize));
        // The task runs at once up to its first suspension. A malformed address fails before that,
        // after its removal from m_inFlight, so inserting it now would leave a dead entry for
        // later loads to join.
        if (!flight->shared.isFinished())
            m_inFlight.insert(key, flight);
    }
    co_return co_await flight->shared.wait();
}

QCoro::Task<QImage> NuvoImageLoader::fetchAndDecode(QString address, QSize decodeSize)
{
    // The loader can be destroyed during an await, so the tables are touched only after checking
    // this.
    QPointer<NuvoImageLoader> self(this);
    const QString key = cacheKey(address, decodeSize);
    QByteArray bytes;
    try {
        if (address.startsWith(kAssetPrefix)) {
            QFile file(QStringLiteral(":/") + address);
            if (!file.open(QIODevice::ReadOnly))
                throw ImageLoadError("asset not found");
            bytes = file.readAll();
        } else {
            bytes = co_await download(address);
        }
    } catch (...) {
        // Lets the next load of this key try again instead of joining the failed one.
        if (self)
            m_inFlight.remove(key);
        throw;
    }
    const QImage image = co_await QtConcurrent::run(decode, bytes, decodeSize);
    // Nothing suspends between this removal and the insert below, so no load can slip in between
    // and fetch again.
    if (self)
        m_inFlight.remove(key);
    if (image.isNull())
        throw ImageLoadError("picture could not be decoded");
    // A 480x360 picture at 4 bytes a pixel costs 691200 / 1024 = 675. insert() deletes at once an
    // image that costs more than the whole cache holds, hence the return of the local copy.
    if (self)
        m_memory.insert(key, new QImage(image), qsizetype(std::max<qint64>(1, image.sizeInBytes() / kKilobyte)));
    co_return image;
}

QCoro::Task<QByteArray> NuvoImageLoader::download(QString address)
{
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw ImageLoadError("not a picture address");
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QPointer<QNetworkReply> reply = m_network->get(request);
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        throw ImageLoadError("request gone");
    reply->deleteLater();
    // A reply without an HTTP status reads as 0, which the range check refuses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        throw ImageLoadError("download failed");
    co_return reply->readAll();
}
