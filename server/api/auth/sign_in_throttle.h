#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Wrong passwords per phone: five within fifteen minutes hold further password sign-ins of that phone until
// the oldest of them is fifteen minutes old, so a password cannot be guessed at the speed of the network.
class SignInThrottle final {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kWindowMs = 15LL * 60 * 1000;
    static constexpr qsizetype kMaxPhones = 10000;

    [[nodiscard]] bool blocked(const QString &phone, qint64 nowMs);
    void failed(const QString &phone, qint64 nowMs);
    void succeeded(const QString &phone) { m_failures.remove(phone); }

private:
    QHash<QString, QList<qint64>> m_failures;
};
