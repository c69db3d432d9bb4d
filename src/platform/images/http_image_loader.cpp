#include "platform/images/http_image_loader.h"
#include "platform/storage/app_paths.h"

#include "async/cancellable_wait.h"
#include "async/cancelled_error.h"
#include "async/shared_task.h"
#include "platform/http/http_client.h"
#include "platform/images/image_disk_cache.h"
#include "platform/images/image_scaling.h"
#include "utils/client_error.h"
#include "utils/startup_record.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

constexpr qint64 kImageCostUnit = 1024;

// Pictures are read and decoded on workers of their own, made with the first picture: the shared pool is kept
// small for the toolkit's paint fills (see the executable's main), and a screen of thumbnails wants every core. A child
// of the application, so that its end waits for the pictures still decoding (as it does for the shared pool)
// before the statics they use are gone.
QThreadPool *pictureDecodingPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool)
        pool = new QThreadPool(QCoreApplication::instance());
    return pool;
}
constexpr QLatin1StringView kBundledImagePrefix("assets/");

QString memoryKeyOf(const QString &address, QSize decodeSize)
{
    return address + QLatin1Char('|') + QString::number(decodeSize.width()) + QLatin1Char('x')
        + QString::number(decodeSize.height());
}

bool isRemoteImageAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The decoding below runs on worker threads: a large picture must not stall the UI.
QImage decodeImageDevice(QIODevice *device, QSize decodeSize)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (decodeSize.isValid() && !decodeSize.isEmpty() && original.isValid()
        && (original.width() > decodeSize.width() || original.height() > decodeSize.height()))
        return ImageScaling::read(reader, original.scaled(decodeSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QImage decodeImageBytes(const QByteArray &bytes, QSize decodeSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return decodeImageDevice(&buffer, decodeSize);
}

QImage decodeBundledImage(const QString &resourcePath, QSize decodeSize)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeImageDevice(&file, decodeSize);
}

// A stored copy that no longer decodes is dropped, so the picture is downloaded again.
QImage decodeStoredImage(std::shared_ptr<ImageDiskCache> disk, const QString &address, QSize decodeSize)
{
    const std::optional<QByteArray> bytes = disk->read(address);
    if (!bytes)
        return {};
    QImage image = decodeImageBytes(*bytes, decodeSize);
    if (image.isNull())
        disk->remove(address);
    return image;
}

// Only a body that decodes is stored: an error page or a cut-off file must not be served again.
QImage decodeAndStoreImage(std::shared_ptr<ImageDiskCache> disk, const QString &address, const QByteArray &bytes,
    QSize decodeSize)
{
    QImage image = decodeImageBytes(bytes, decodeSize);
    if (!image.isNull())
        disk->write(address, bytes);
    return image;
}

std::shared_ptr<HttpClient> plainImageClient(const HttpImageLoaderOptions &options)
{
    HttpClientOptions client;
    client.connectTimeout = options.timeout;
    client.receiveTimeout = options.timeout;
    client.responseType = ResponseType::bytes;
    client.followRedirects = true;
    return std::make_shared<HttpClient>(std::move(client));
}

} // namespace

struct HttpImageLoader::Flight {
    Flight(std::uint64_t id, CancelTokenPtr token, QCoro::Task<QImage> task)
        : id(id)
        , token(std::move(token))
        , shared(std::move(task))
    {
    }

    std::uint64_t id;
    CancelTokenPtr token;
    SharedTask<QImage> shared;
    int waiters = 0;
};

HttpImageLoader::HttpImageLoader(HttpImageLoaderOptions options, std::shared_ptr<HttpClient> client, QObject *parent)
    : ImageLoader(parent)
    , m_options(std::move(options))
    , m_client(client ? std::move(client) : plainImageClient(m_options))
    , m_memory(qsizetype(std::max<qint64>(1, m_options.maxMemoryBytes / kImageCostUnit)))
{
    if (m_options.cacheDirectory.isEmpty())
        m_options.cacheDirectory = defaultCacheDirectory();
    m_disk = std::make_shared<ImageDiskCache>(m_options.cacheDirectory, m_options.maxDiskBytes);
}

HttpImageLoader::~HttpImageLoader()
{
    // Downloads nobody can store any more; their waiters get a failure.
    const auto flights = m_inFlight;
    for (const auto &flight : flights)
        flight->token->cancel(QStringLiteral("image loader destroyed"));
}

QString HttpImageLoader::defaultCacheDirectory()
{
    return AppPaths::cacheDir() + QStringLiteral("/images");
}

QImage HttpImageLoader::cached(const QString &address, QSize decodeSize) const
{
    const QImage *image = m_memory.object(memoryKeyOf(address, decodeSize));
    return image ? *image : QImage();
}

void HttpImageLoader::clearMemory()
{
    m_memory.clear();
}

void HttpImageLoader::remember(const QString &key, const QImage &image)
{
    m_memory.insert(key, new QImage(image), qsizetype(std::max<qint64>(1, image.sizeInBytes() / kImageCostUnit)));
}

void HttpImageLoader::forget(const QString &key, std::uint64_t id)
{
    const auto it = m_inFlight.constFind(key);
    if (it != m_inFlight.cend() && (*it)->id == id)
        m_inFlight.erase(it);
}

QCoro::Task<QImage> HttpImageLoader::load(QString address, QSize decodeSize, CancelTokenPtr cancelToken)
{
    if (!address.startsWith(kBundledImagePrefix) && !isRemoteImageAddress(address))
        throw ClientError::pictureFormat(QStringLiteral("not a picture address"));
    if (cancelToken && cancelToken->isCancelled())
        throw CancelledError(cancelToken->reason());
    StartupRecord::notePicture(address);
    const QString key = memoryKeyOf(address, decodeSize);
    if (const QImage *image = m_memory.object(key))
        co_return *image;

    std::shared_ptr<Flight> flight = m_inFlight.value(key);
    if (!flight) {
        const std::uint64_t id = ++m_lastFlight;
        const CancelTokenPtr token = CancelToken::create();
        flight = std::make_shared<Flight>(id, token, fetchAndDecode(address, decodeSize, token, id));
        // A load that ended at once has nothing to join.
        if (!flight->shared.isFinished())
            m_inFlight.insert(key, flight);
    }
    ++flight->waiters;
    const QPointer<HttpImageLoader> self(this);
    const auto leave = qScopeGuard([self, flight, key] {
        if (--flight->waiters > 0 || flight->shared.isFinished())
            return;
        // The last caller gave up: stop the transfer, and let the next caller start afresh.
        flight->token->cancel(QStringLiteral("nobody waits for the picture"));
        if (self)
            self->forget(key, flight->id);
    });
    auto waiting = cancellableWait(flight->shared.wait(), cancelToken);
    co_return co_await std::move(waiting);
}

QCoro::Task<QImage> HttpImageLoader::fetchAndDecode(
    QString address, QSize decodeSize, CancelTokenPtr token, std::uint64_t id)
{
    const QPointer<HttpImageLoader> self(this);
    const QString key = memoryKeyOf(address, decodeSize);
    // Runs before the shared outcome is settled, so nobody joins a load that has ended.
    const auto done = qScopeGuard([self, key, id] {
        if (self)
            self->forget(key, id);
    });

    QImage image;
    if (address.startsWith(kBundledImagePrefix)) {
        // A QString, not the string builder: the worker would read temporaries that are gone by then.
        const QString resource = QStringLiteral(":/") + address;
        QFuture<QImage> decoding =
            QtConcurrent::run(pictureDecodingPool(), &decodeBundledImage, resource, decodeSize);
        image = co_await decoding;
        if (image.isNull())
            throw ClientError::pictureFormat(QStringLiteral("bundled picture missing or unreadable"));
    } else {
        const std::shared_ptr<ImageDiskCache> disk = m_disk;
        QFuture<QImage> reading =
            QtConcurrent::run(pictureDecodingPool(), &decodeStoredImage, disk, address, decodeSize);
        image = co_await reading;
        if (image.isNull()) {
            token->throwIfCancelled();
            if (!self)
                throw ClientError::pictureState(QStringLiteral("image loader destroyed"));
            auto downloading = download(address, token);
            const QByteArray bytes = co_await std::move(downloading);
            QFuture<QImage> decoding =
                QtConcurrent::run(pictureDecodingPool(), &decodeAndStoreImage, disk, address, bytes, decodeSize);
            image = co_await decoding;
            if (image.isNull())
                throw ClientError::pictureFormat(QStringLiteral("picture could not be decoded"));
        }
    }
    if (self)
        self->remember(key, image);
    co_return image;
}

QCoro::Task<QByteArray> HttpImageLoader::download(QString address, CancelTokenPtr token)
{
    const std::shared_ptr<HttpClient> client = m_client;
    RequestOptions request;
    request.method = QStringLiteral("GET");
    request.path = address;
    request.responseType = ResponseType::bytes;
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("image/*"));
    request.cancelToken = std::move(token);
    try {
        auto fetching = client->fetch(std::move(request));
        const HttpResponse response = co_await std::move(fetching);
        co_return response.rawBody;
    } catch (const HttpError &error) {
        throw ClientError::pictureState(QString::fromUtf8(error.what()));
    }
}
