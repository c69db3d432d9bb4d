#pragma once

#include "platform/http/http_error.h"
#include "platform/http/http_headers.h"
#include "platform/http/request_encoder.h"
#include "platform/http/request_options.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class NetworkAccess;
class NetworkReply;

// The three time-outs of one transfer; none means no limit.
struct TransferLimits final {
    std::optional<std::chrono::milliseconds> connect;
    std::optional<std::chrono::milliseconds> send;
    std::optional<std::chrono::milliseconds> receive;
};

// One request on the wire. Owns its reply and the time-out timers, and reports the outcome once
// through done(), whether the reply finished, the transfer was aborted or the reply was destroyed under it.
//
// Phases, each with its own idle timer:
// - connecting: from start until the request is seen going out (requestSent, upload progress or any portion of
//   the answer). Qt reports no "connected" signal, so this is the closest observable moment.
// - sending (only with a body): until the upload completes or the answer begins; restarts on upload progress.
// - receiving: until the reply finishes; restarts on every chunk of the answer.
class HttpTransfer final : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        // Set when this transfer aborted the reply itself (time-out, cancel, close).
        std::optional<HttpErrorKind> abortKind;
        QString abortMessage;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
        bool requestWentOut = false;
        std::optional<int> statusCode;
        QString statusMessage;
        HttpHeaders headers;
        std::optional<qint64> contentLength;
        QByteArray body;
        QUrl finalUrl;
    };

    HttpTransfer(NetworkAccess *network, EncodedRequest request, TransferLimits limits,
        ProgressCallback onSendProgress, ProgressCallback onReceiveProgress, QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Transfers alive in the process, from creation until their request's outcome has been read: a process
    // with none has no request in flight.
    [[nodiscard]] static int liveCount();

    void start();
    // Ends the transfer with this kind and message unless it already ended.
    void abort(HttpErrorKind kind, const QString &message);

    [[nodiscard]] bool isDone() const { return m_done; }
    [[nodiscard]] const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void done();

private:
    enum class Phase { idle, connecting, sending, receiving, finished };

    void noteWentOut();
    void enterReceiving();
    void noteAnswerActivity();
    void onUploadProgress(qint64 sent, qint64 total);
    void onDownloadProgress(qint64 received, qint64 total);
    void onFinished();
    void onReplyDestroyed();
    void finish();
    void releaseReply();
    static void arm(QTimer &timer, const std::optional<std::chrono::milliseconds> &limit);

    NetworkAccess *m_network;
    EncodedRequest m_request;
    TransferLimits m_limits;
    ProgressCallback m_onSendProgress;
    ProgressCallback m_onReceiveProgress;
    QPointer<NetworkReply> m_reply;
    QTimer m_connectTimer;
    QTimer m_sendTimer;
    QTimer m_receiveTimer;
    Phase m_phase = Phase::idle;
    bool m_uploadComplete = false;
    bool m_done = false;
    Outcome m_outcome;
};
