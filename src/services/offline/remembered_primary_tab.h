#pragma once

#include "utils/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PrimaryPageCache;

// Remembers which inner tab a primary page ("messages", "discover", "groups") showed last, per account, in the
// page cache under "selection." + page. The value is whatever the page passes (its tab index); the page checks
// the restored value's type and range itself. A restore still pending when the user picks or starts moving
// between tabs gives none, so it never overrides the user's choice. Inert while the page cache is off.
class RememberedPrimaryTab final {
public:
    RememberedPrimaryTab(PrimaryPageCache *cache, QString page);

    [[nodiscard]] QString page() const { return m_page; }
    [[nodiscard]] QString key() const;

    // The change counter before raising it: call when the user starts moving between tabs.
    qint64 touched();
    // The user picked a tab: remembers its value (never fails).
    [[nodiscard]] QCoro::Task<void> select(Json value);
    // The remembered value, or none when a tab was picked meanwhile or the account changed.
    [[nodiscard]] QCoro::Task<std::optional<Json>> restore();

private:
    struct Counter {
        qint64 value = 0;
    };

    QPointer<PrimaryPageCache> m_cache;
    QString m_page;
    // Shared with a pending restore, which may outlive this object.
    std::shared_ptr<Counter> m_counter = std::make_shared<Counter>();
};
