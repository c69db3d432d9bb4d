#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class Database;

// Who holds a membership and what decoration they chose: one membership order per member with its interval,
// the frame, theme and badge of their appearance. Purchases are display-only on this platform, so nothing
// here is ever bought; the sample world's members are all there is.
class MembershipStore final {
public:
    struct Member {
        qint64 userId = 0;
        QString orderId;
        QString channel;
        qint64 startAt = 0;
        qint64 endAt = 0;
        QString frameId;
        QString themeId;
        bool badgeVisible = false;
        qint64 revision = 1;
        // What was in force before the choices fell back, which the member may bring back; none without it.
        std::optional<QString> restoreFrameId;
        std::optional<QString> restoreThemeId;
        bool restoreBadgeVisible = false;

        [[nodiscard]] bool hasRestore() const { return restoreThemeId.has_value(); }
        [[nodiscard]] bool activeAt(qint64 nowMs) const { return startAt <= nowMs && nowMs < endAt; }
    };

    explicit MembershipStore(Database &db);

    void createSchema();
    // Fills the members from the sample world's "membership" document, their intervals placed around now.
    void seed(const Json &world, qint64 nowMs);
    [[nodiscard]] std::optional<Member> member(qint64 userId) const;
    // Writes the member's appearance and raises the revision; a restore also ends the restore choices.
    void saveAppearance(qint64 userId, const QString &frameId, bool badgeVisible, const QString &themeId,
        bool endsRestore = false);

    // The recorded answer of an appearance command by its operation id, for its account only.
    struct Operation {
        QString body;
        Json reply;
    };
    [[nodiscard]] std::optional<Operation> operation(qint64 userId, const QString &operationId) const;
    void recordOperation(qint64 userId, const QString &operationId, const QString &body, const Json &reply);

private:
    Database &m_db;
};
