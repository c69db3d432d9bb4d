#pragma once

#include <QString>

#include <optional>

class Database;

// Verification codes sent by SMS: six random digits per phone and scene, valid five minutes, kept only as a
// salted digest. A phone gets at most one code a minute (whatever the scene); a code answers one successful
// check and at most five wrong guesses, after which it is spent.
class SmsCodeStore final {
public:
    static constexpr qint64 kLifetimeMs = 5LL * 60 * 1000;
    static constexpr qint64 kResendIntervalMs = 60LL * 1000;
    static constexpr int kMaxAttempts = 5;

    explicit SmsCodeStore(Database &db);

    // A new code for the phone and scene (replacing an earlier one of that scene), or nullopt while the phone's
    // last code is younger than a minute.
    std::optional<QString> issue(const QString &phone, const QString &scene, qint64 nowMs);
    // Whether the code is the phone's live code of that scene; a match spends it, a miss counts an attempt.
    bool consume(const QString &phone, const QString &scene, const QString &code, qint64 nowMs);

private:
    Database &m_db;
};
