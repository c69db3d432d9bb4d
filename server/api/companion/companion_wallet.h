#pragma once

#include "core/json.h"

#include <QString>

class CompanionRows;
class Database;

// The signed-in user's companion account (points and cash, in fen) and its ledger. Every change of a balance
// goes through apply(), which writes the ledger entry beside it and moves the account's version, so a write
// that names an older "expected_version" can be told stale.
class CompanionWallet final {
public:
    // One change of an account: the points and the available and frozen cash it moves, and the ledger entries
    // it writes (a points entry when points move, a cash entry when available cash moves), under reason.
    struct Change {
        qint64 points = 0;
        qint64 cash = 0;
        qint64 frozenCash = 0;
        QString reason;
    };

    CompanionWallet(Database &db, CompanionRows &rows);

    void createSchema();
    // The world's "accounts", its explicit "ledger" entries and the generated "points_history" of one account
    // (an opening entry makes the generated entries add up to the account's points).
    void seed(const Json &world, qint64 nowMs);

    // The account as answered, with what follows from the user's other records: the coupons still usable, the
    // invitation rewards under review (null for a user who has invited nobody), and whether a withdrawal was
    // applied for today (Beijing time).
    [[nodiscard]] Json account(qint64 userId, qint64 nowMs) const;
    [[nodiscard]] qint64 version(qint64 userId) const;
    void apply(qint64 userId, const Change &change, qint64 nowMs);
    // A page of the ledger, of one asset ("points" or "cash") or of both (empty), newest first.
    [[nodiscard]] Json ledger(qint64 userId, const QString &asset, const QString &cursor, int limit) const;
    // Gives the user's ledger of the asset at least `total` entries: older entries, in pairs that cancel out, so
    // the balance stays as it is (a long list for benchmarks). Returns how many were added.
    qint64 extendLedger(qint64 userId, const QString &asset, qint64 total, qint64 nowMs);

    // Midnight, Beijing time, of the day the instant falls on.
    [[nodiscard]] static qint64 beijingDayStart(qint64 epochMs);
    static constexpr qint64 kDayMs = 24LL * 3600 * 1000;

private:
    [[nodiscard]] Json stored(qint64 userId) const;
    void appendEntry(qint64 userId, const QString &asset, qint64 delta, const QString &reason, qint64 atMs);

    Database &m_db;
    CompanionRows &m_rows;
};
