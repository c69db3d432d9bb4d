#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkDiskCache;

// Why a picture could not be loaded; image views show their failure view for it.
struct ImageLoadError final : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Loads the pictures of the image views: remote addresses through a bounded disk cache in the
// application's cache directory, asset paths from the bundle, decoded off the UI thread to at most the
// requested size, and kept decoded in a memory LRU. Requests for the same picture while one is in flight
// share it. Process-wide through shared(); tests make their own with a private cache directory.
class NuvoImageLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultDiskBytes = 200LL * 1024 * 1024;
    static constexpr qint64 kDefaultMemoryBytes = 96LL * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 15000;

    explicit NuvoImageLoader(const QString &cacheDirectory, qint64 maxDiskBytes = kDefaultDiskBytes,
        qint64 maxMemoryBytes = kDefaultMemoryBytes, QObject *parent = nullptr);
    ~NuvoImageLoader() override;

    // "images" under the per-application cache directory.
    [[nodiscard]] static NuvoImageLoader &shared();

    // address: an http(s) URL or an "assets/..." path. decodeSize: an empty size keeps the picture's own
    // size; otherwise the picture is scaled down (never up) to fit inside it, keeping its aspect ratio.
    // Throws ImageLoadError.
    [[nodiscard]] QCoro::Task<QImage> load(QString address, QSize decodeSize = {});
    // The decoded picture when it is in memory already, so a view can draw it without a loading frame.
    [[nodiscard]] QImage cached(const QString &address, QSize decodeSize = {}) const;
    void clearMemory();
    [[nodiscard]] QNetworkDiskCache *diskCache() const { return m_disk; }

private:
    struct InFlight;

    QCoro::Task<QImage> fetchAndDecode(QString address, QSize decodeSize);
    QCoro::Task<QByteArray> download(QString address);

    QNetworkAccessManager *m_network = nullptr;
    QNetworkDiskCache *m_disk = nullptr;
    // Cost in kilobytes, so the bound is on decoded bytes.
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<InFlight>> m_inFlight;
};
