#pragma once

#include <QString>

#include <optional>

class Database;

// The tokens that let a phone proven by an SMS sign-in, and not yet an account, set its password and become
// one. A token is random, kept as its digest, lives ten minutes and is used once.
class PasswordSetupStore final {
public:
    static constexpr qint64 kLifetimeMs = 10LL * 60 * 1000;

    struct Issued {
        QString token;
        qint64 expiresAt = 0;
    };

    explicit PasswordSetupStore(Database &db);

    void createSchema();
    Issued issue(const QString &phone, qint64 nowMs);
    // The phone of a live token, spending it; nullopt for an unknown, used or expired token.
    std::optional<QString> take(const QString &token, qint64 nowMs);

private:
    Database &m_db;
};
