#pragma once

#include "async/completer.h"
#include "platform/images/image_loader.h"

#include <QHash>
#include <QList>

#include <optional>

// A loader for tests and headless runs: answers the pictures it was given by address (scaled down to the size
// asked for, like the desktop loader), fails every other address with ClientError::pictureFormat, records each request,
// and can keep loads open until the script releases them. Nothing is cached.
class ScriptedImageLoader final : public ImageLoader {
    Q_OBJECT

public:
    struct Request {
        QString address;
        QSize decodeSize;
    };

    explicit ScriptedImageLoader(QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<QImage> load(QString address, QSize decodeSize = {}, CancelTokenPtr cancelToken = {}) override;
    [[nodiscard]] QImage cached(const QString &address, QSize decodeSize = {}) const override;
    void clearMemory() override { }

    QHash<QString, QImage> images;
    // Loads wait until release() is called (or their caller cancels).
    bool hold = false;
    QList<Request> requests;

    // Lets every held load answer.
    void release();
    [[nodiscard]] bool waiting() const { return m_pending.has_value(); }

private:
    std::optional<Completer<void>> m_pending;
};
