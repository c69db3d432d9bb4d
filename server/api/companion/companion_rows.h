#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <vector>

class Database;

// The kinds of companion rows.
namespace companionKind {
inline constexpr const char *ledger = "ledger";
inline constexpr const char *coupon = "coupon";
inline constexpr const char *mallItem = "mall_item";
inline constexpr const char *campaign = "campaign";
inline constexpr const char *inviteCode = "invite_code";
inline constexpr const char *inviteBinding = "invite_binding";
inline constexpr const char *invitation = "invitation";
inline constexpr const char *appeal = "appeal";
inline constexpr const char *withdrawal = "withdrawal";
inline constexpr const char *recipient = "recipient";
} // namespace companionKind

// The companion service's benefit and wallet records (ledger entries, coupons, mall items, invitation campaigns,
// codes and records, appeals, withdrawals and payout accounts) in one table, each kept as the record it is
// answered as, beside the columns its lists are filtered and ordered by: its kind, its owner (0 for the mall and
// the campaigns), a tag (the ledger's asset, a coupon's mall item, an appeal's record), its status and the sort
// key its lists run down. Ids are the kind's prefix and a number that is never given twice ("cc-12").
class CompanionRows final {
public:
    struct Row {
        qint64 seq = 0;
        QString id;
        qint64 userId = 0;
        QString tag;
        QString status;
        qint64 sortAt = 0;
        Json record;
    };
    // Which rows of a kind a list or a count takes; an empty tag or status takes any.
    struct Filter {
        const char *kind = "";
        qint64 userId = 0;
        QString tag;
        QString status;
    };

    explicit CompanionRows(Database &db);

    void createSchema();

    // Stores a new row; its id is given, or made from prefix. The record's "id" and "status" are the row's.
    QString insert(const Filter &where, const QString &prefix, qint64 sortAt, Json record, const QString &id = {});
    [[nodiscard]] std::optional<Row> find(const char *kind, const QString &id) const;
    // The row of the user, or nothing: another user's row is as absent as one that does not exist.
    [[nodiscard]] std::optional<Row> owned(const char *kind, const QString &id, qint64 userId) const;
    // Writes the record back (its "status" becomes the row's status).
    void save(const Row &row);
    void remove(const char *kind, const QString &id);

    // One page of the rows, the highest sort key first: {"items", "next_cursor"}, a null cursor at the end.
    [[nodiscard]] Json page(const Filter &where, const QString &cursor, int limit) const;
    [[nodiscard]] std::vector<Row> all(const Filter &where) const;
    [[nodiscard]] qint64 count(const Filter &where) const;
    // The lowest sort key of the rows, or nothing when there are none.
    [[nodiscard]] std::optional<qint64> oldest(const Filter &where) const;
    // Whether any user's row of the kind carries the tag.
    [[nodiscard]] bool tagTaken(const char *kind, const QString &tag) const;

    // The record of a row as answered: the stored record with the row's id.
    [[nodiscard]] static Json present(const Row &row);

private:
    Database &m_db;
};
