#pragma once

#include "core/json.h"

#include <QString>

class CompanionRows;
class CompanionWallet;

// Withdrawals of the cash balance to the user's payout accounts, and the payout accounts themselves. An
// application keeps the rules the client shows: the channel open, the account neither restricted nor in debt,
// one application a Beijing day, and an amount of whole hundreds of yuan from 100 yuan up to the balance, to a
// payout account of the user's own that the platform has verified. The amount leaves the available cash for the
// frozen cash until it is paid. A new payout account waits for the platform's verification.
class CompanionWithdrawalStore final {
public:
    // A new payout account as the user enters it.
    struct NewRecipient {
        QString channel; // "alipay", "wechat" or "bank"
        QString account;
        QString holderName;
    };

    CompanionWithdrawalStore(CompanionRows &rows, CompanionWallet &wallet);

    // The world's "withdrawals" and "recipients".
    void seed(const Json &world, qint64 nowMs);

    [[nodiscard]] Json withdrawals(qint64 userId, const QString &cursor, int limit) const;
    [[nodiscard]] Json recipients(qint64 userId, const QString &cursor, int limit) const;
    Json withdraw(qint64 userId, qint64 amountMinor, const QString &recipientId, qint64 expectedVersion, qint64 nowMs);
    Json addRecipient(qint64 userId, const NewRecipient &recipient, qint64 nowMs);
    void removeRecipient(qint64 userId, const QString &recipientId);
    Json makeDefault(qint64 userId, const QString &recipientId);

    static constexpr qint64 kStepMinor = 10000;
    static constexpr qint64 kMaxMinor = 1'000'000'000'000;
    static constexpr int kMaxRecipients = 10;

private:
    CompanionRows &m_rows;
    CompanionWallet &m_wallet;
};
