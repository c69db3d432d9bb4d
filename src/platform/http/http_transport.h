#pragma once

#include "platform/http/http_response.h"
#include "platform/http/http_transfer.h"
#include "platform/http/request_options.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

class NetworkAccess;

// The time-outs and redirect policy one request is sent with, after the client's defaults were applied.
struct TransferPolicy final {
    TransferLimits limits;
    bool followRedirects = true;
    int maxRedirects = 5;
};

// Sends requests exactly as given (no interceptors) and keeps track of those in flight so they can be
// aborted together. Each request's reply lives only as long as its transfer.
class HttpTransport final : public QObject {
    Q_OBJECT

public:
    explicit HttpTransport(QObject *parent = nullptr);
    // Aborts what is still in flight; those requests fail with a cancel error.
    ~HttpTransport() override;

    // The response for a status in 200-299; otherwise throws HttpError (badResponse with the decoded response
    // for any other status).
    QCoro::Task<HttpResponse> send(RequestOptions options, TransferPolicy policy);
    // Every request in flight fails with a cancel error carrying message.
    void abortAll(const QString &message);
    [[nodiscard]] qsizetype inFlightCount() const { return m_transfers.size(); }

private:
    NetworkAccess *m_network;
    QList<HttpTransfer *> m_transfers;
};
