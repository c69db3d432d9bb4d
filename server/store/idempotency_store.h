#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Database;

// The first answer of each idempotent write, kept per user, method, path and key for a day, so a retry with
// the same key and body gets the same answer and a retry with another body is refused.
class IdempotencyStore final {
public:
    struct Scope {
        qint64 userId = 0;
        QString method;
        QString path;
        QString key;
    };
    struct Stored {
        QByteArray fingerprint;
        int status = 200;
        QByteArray body;
    };

    explicit IdempotencyStore(Database &db);

    [[nodiscard]] std::optional<Stored> find(const Scope &scope);
    void save(const Scope &scope, const QByteArray &fingerprint, int status, const QByteArray &body);

private:
    Database &m_db;
};
