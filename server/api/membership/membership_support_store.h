#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <vector>

class Database;

// The membership support questions of each account with their updates (the asker's message and supplements,
// the service's replies), and the recorded answer of every create or append command by its operation id.
class MembershipSupportStore final {
public:
    struct Update {
        QString updateId;
        QString kind;
        QString message;
        qint64 createdAt = 0;
    };
    struct Request {
        QString requestId;
        qint64 userId = 0;
        std::optional<QString> orderId;
        QString topic;
        QString status;
        qint64 version = 1;
        qint64 receivedAt = 0;
        qint64 updatedAt = 0;
        bool canAppend = false;
        std::vector<Update> updates;
    };
    struct Operation {
        QString body;
        Json reply;
    };

    explicit MembershipSupportStore(Database &db);

    void createSchema();
    // The sample world's questions, their times placed before now.
    void seed(const Json &world, qint64 nowMs);

    [[nodiscard]] std::optional<Request> request(qint64 userId, const QString &requestId) const;
    // The account's questions, the latest update first, optionally those about one order.
    [[nodiscard]] std::vector<Request> requests(qint64 userId, const std::optional<QString> &orderId) const;
    // A new question holding its first message; gives its id.
    QString createRequest(qint64 userId, const std::optional<QString> &orderId, const QString &topic,
        const QString &message, qint64 nowMs);
    // The supplement as a new update; the question goes to "processing" and its version grows by one.
    void appendSupplement(const QString &requestId, const QString &message, qint64 nowMs);

    [[nodiscard]] std::optional<Operation> operation(qint64 userId, const QString &operationId) const;
    void recordOperation(qint64 userId, const QString &operationId, const QString &body, const Json &reply);

private:
    void insertRequest(const Request &request);
    void insertUpdate(const QString &requestId, const Update &update);

    Database &m_db;
};
