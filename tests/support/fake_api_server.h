#pragma once

#include "utils/json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

class QTcpSocket;

namespace testsupport {

// One request as the fake server received it.
struct RecordedRequest final {
    struct FormSection {
        QString name;
        // Empty for a plain field.
        QString filename;
        QByteArray contentType;
        QByteArray body;
    };

    QString method;
    // As sent, percent-encoded; without the query.
    QString path;
    // The query as sent (percent-encoded), and decoded into pairs in order ("+" stays "+").
    QString rawQuery;
    QList<QPair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The body parsed as JSON, when it is JSON.
    std::optional<Json> json;

    [[nodiscard]] std::optional<QString> queryValue(const QString &key) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    // The first value of the header (names compare without case), or empty.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The sections of a "multipart/form-data" body, in order; empty for any other body.
    [[nodiscard]] QList<FormSection> formSections() const;
};

// What the fake server answers: a status, a body and headers, right away, after a delay, or never.
struct FakeResponse final {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool neverAnswer = false;

    [[nodiscard]] static FakeResponse json(int status, const Json &body);
    // 200 with {"code":0,"message":"ok","data":data}.
    [[nodiscard]] static FakeResponse envelope(const Json &data);
    [[nodiscard]] static FakeResponse raw(
        int status, QByteArray body, QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8"));
    // A 3xx with its Location.
    [[nodiscard]] static FakeResponse redirect(int status, QByteArray location);
    // Keeps the connection open without answering.
    [[nodiscard]] static FakeResponse never();

    FakeResponse &withDelay(int ms);
    FakeResponse &withHeader(QByteArray name, QByteArray value);
};

// A loopback HTTP server for tests: per-test handlers, every request recorded in order. Delayed answers
// are sent from a timer, so the event loop (and the client under test) keeps running meanwhile.
class FakeApiServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    // Listens on 127.0.0.1 on a free port.
    explicit FakeApiServer(QObject *parent = nullptr);

    // "http://127.0.0.1:PORT"
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] quint16 port() const { return m_port; }

    // The most recently added handler that matches answers. A method of "*" matches every method.
    void on(const QString &method, const QString &path, Handler handler);
    void on(const QString &method, const QString &path, FakeResponse response);
    void onPrefix(const QString &method, const QString &prefix, Handler handler);
    // The pattern must match the whole path.
    void onMatch(const QString &method, const QRegularExpression &pattern, Handler handler);
    void clearHandlers();

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    [[nodiscard]] int requestCount(const QString &method, const QString &path) const;
    // Forgets the recorded requests; handlers stay.
    void clear() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QString method;
        std::function<bool(const QString &path)> matches;
        Handler handler;
    };

    void addRoute(const QString &method, std::function<bool(const QString &)> matches, Handler handler);
    void answer(QTcpSocket *socket, const FakeResponse &response);

    quint16 m_port = 0;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
};

} // namespace testsupport
