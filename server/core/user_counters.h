#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The counters of a user that the account answers show ("post_count", "followers_count", ...) and that other
// families own: each family registers the counters it keeps, and a counter nobody registered reads 0.
class UserCounters final {
public:
    using Counter = std::function<qint64(qint64 userId)>;

    // A later registration of the same name replaces the earlier one.
    void add(const QString &name, Counter counter) { m_counters.insert(name, std::move(counter)); }
    [[nodiscard]] qint64 value(const QString &name, qint64 userId) const
    {
        const auto it = m_counters.constFind(name);
        return it == m_counters.constEnd() ? 0 : (*it)(userId);
    }

private:
    QHash<QString, Counter> m_counters;
};
