#pragma once

#include <QHash>
#include <QString>

// What the page cache remembers of refreshes that failed while a cached copy stayed on screen: one record per
// key, and whether the automatic "old copy shown" notice was handed out already. The notice is given once
// until every eligible failure has cleared (or the ledger is reset for another account).
class PageCacheFailureLedger final {
public:
    struct Record {
        bool eligible = false; // counts as a visible failure of its view
        bool notify = false; // may raise the automatic notice
        QString section;
        QString view;
    };

    [[nodiscard]] bool contains(const QString &key) const { return m_records.contains(key); }
    // Keeps an existing record: the first failure of a key describes it until it clears.
    void add(const QString &key, const Record &record);
    void clear(const QString &key);
    void reset();

    [[nodiscard]] bool hasVisibleFailure(const QString &section, const QString &visibleView) const;
    // True once per run of failures: when a notifying record matches and the notice was not taken yet.
    [[nodiscard]] bool takeNotice(const QString &section, const QString &visibleView);

private:
    QHash<QString, Record> m_records;
    bool m_noticeTaken = false;
};
