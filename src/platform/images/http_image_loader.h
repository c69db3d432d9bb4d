#pragma once

#include "platform/images/image_loader.h"

#include <QCache>
#include <QHash>

#include <chrono>
#include <cstdint>
#include <memory>

class HttpClient;
class ImageDiskCache;

struct HttpImageLoaderOptions final {
    // Empty: "images" under the application's cache directory.
    QString cacheDirectory;
    qint64 maxDiskBytes = 200LL * 1024 * 1024;
    qint64 maxMemoryBytes = 96LL * 1024 * 1024;
    // Connect and idle-receive limit of one download.
    std::chrono::milliseconds timeout { 15000 };
};

// The desktop loader: remote pictures through the HTTP client (no credentials, redirects never from https to
// http) with a bounded disk cache of the downloaded bytes, bundled pictures from the resources, decoded on a
// worker thread, and a memory LRU of decoded pictures bounded in bytes. Only a body that decodes is stored.
class HttpImageLoader final : public ImageLoader {
    Q_OBJECT

public:
    // Without a client the loader makes a plain one of its own.
    explicit HttpImageLoader(HttpImageLoaderOptions options = {}, std::shared_ptr<HttpClient> client = {},
        QObject *parent = nullptr);
    ~HttpImageLoader() override;

    [[nodiscard]] static QString defaultCacheDirectory();

    [[nodiscard]] QCoro::Task<QImage> load(QString address, QSize decodeSize = {}, CancelTokenPtr cancelToken = {}) override;
    [[nodiscard]] QImage cached(const QString &address, QSize decodeSize = {}) const override;
    void clearMemory() override;

    [[nodiscard]] ImageDiskCache &diskCache() const { return *m_disk; }
    // Downloads running now (joined requests count once).
    [[nodiscard]] qsizetype inFlightCount() const { return m_inFlight.size(); }

private:
    struct Flight;

    QCoro::Task<QImage> fetchAndDecode(QString address, QSize decodeSize, CancelTokenPtr token, std::uint64_t id);
    QCoro::Task<QByteArray> download(QString address, CancelTokenPtr token);
    void forget(const QString &key, std::uint64_t id);
    void remember(const QString &key, const QImage &image);

    HttpImageLoaderOptions m_options;
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<ImageDiskCache> m_disk;
    // Cost in kilobytes, so the bound is on decoded bytes.
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Flight>> m_inFlight;
    std::uint64_t m_lastFlight = 0;
};
