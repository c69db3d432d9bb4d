#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class PreferencesStore;
class SerialQueue;
struct ChatGroupSummary;

// A short copy of the group lists of the bookmarks' group pages (tabs "joined", "managed", "recommended") per
// account, so a page shows the last list at once while it loads the fresh one: at most 50 groups with id, name,
// avatar and member count, trusted for 15 minutes. Copies of another environment or API base are never read.
// Reads, writes and clears run one after another in call order; a failed one never blocks the next.
class GroupSummaryCache final {
public:
    static constexpr int kMaxItems = 50;

    // The preferences and the clock must outlive the cache.
    GroupSummaryCache(std::shared_ptr<PreferencesStore> preferences, QString environment, QString apiBaseUrl,
        Clock &clock);
    ~GroupSummaryCache();

    // The stored list, rebuilt as summaries that say "cached" and "unknown"; none when absent, broken, of another
    // scope, account or tab, or 15 minutes old (such a copy is removed).
    [[nodiscard]] QCoro::Task<std::optional<QList<ChatGroupSummary>>> read(QString account, QString tab);
    // Keeps the first 50; a blank account stores nothing. A refused write fails the caller.
    [[nodiscard]] QCoro::Task<void> write(QString account, QString tab, QList<ChatGroupSummary> items);
    // Removes the account's three lists of the current scope.
    [[nodiscard]] QCoro::Task<void> clearAccount(QString account);

    [[nodiscard]] QString scope() const;
    [[nodiscard]] QString key(const QString &account, const QString &tab) const;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    QString m_scope;
    Clock *m_clock;
    std::unique_ptr<SerialQueue> m_queue;
};
