#pragma once

#include "platform/im/remote_im_codec.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QUrl>

#include <functional>

class NetworkAccess;

// The chat service's files over HTTP: an upload posts a file's bytes to the URL and token the service gave
// ("beginUpload") and answers the service's record of it; a download fetches an element's URL into a file
// (written atomically). Answers are in the SDK's codes: kNetworkUnavailable when the service was not reached,
// kFileNotFound when the local file cannot be read or written, else the code the service answered.
class RemoteImTransfers final : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    static constexpr qint64 kMaxDownloadBytes = 100LL * 1024 * 1024;

    explicit RemoteImTransfers(QObject *parent = nullptr);

    QCoro::Task<RemoteImAnswer> upload(QUrl url, QString token, QString localPath, Progress progress);
    QCoro::Task<RemoteImAnswer> download(QUrl url, QString targetPath, Progress progress);

private:
    NetworkAccess *m_network;
};
