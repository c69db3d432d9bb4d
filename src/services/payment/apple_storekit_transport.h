#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MembershipStoreKitChannel;

// One store transaction as the native side reports it. The signed statement is passed on to the server unread
// and compared as a whole text to tell two versions of one transaction apart.
struct AppleSignedTransaction final {
    QString transactionId;
    QString productId;
    QString signedTransaction;

    bool operator==(const AppleSignedTransaction &) const = default;
};

// The unfinished transactions in the native side's order, and how many more it holds unverified.
struct AppleTransactionBatch final {
    QList<AppleSignedTransaction> transactions;
    qint64 unverifiedCount = 0;
};

// The client of the native App Store side over a StoreKit channel. Each transport takes a lease of its
// own when built; the one that called observe() most recently holds the process's active lease, and only it acts
// on the native side's events, and only on those naming its lease. Native refusals (PlatformChannelError) pass
// on unchanged; malformed replies fail with JsonFormatError (or JsonTypeError for a list element that is no
// map), whose English texts are never shown.
class AppleStoreKitTransport final {
public:
    using Callback = std::function<QCoro::Task<void>()>;
    using TransactionCallback = std::function<QCoro::Task<void>(AppleSignedTransaction transaction)>;

    // The channel must outlive the transport.
    explicit AppleStoreKitTransport(MembershipStoreKitChannel &channel);
    ~AppleStoreKitTransport();
    AppleStoreKitTransport(const AppleStoreKitTransport &) = delete;
    AppleStoreKitTransport &operator=(const AppleStoreKitTransport &) = delete;

    [[nodiscard]] const QString &lease() const;

    // The product maps of "products".
    QCoro::Task<QList<Json>> products() const;
    // The verified transaction, or none while the store holds the purchase pending. A cancellation fails as the
    // native refusal "purchase_cancelled".
    QCoro::Task<std::optional<AppleSignedTransaction>> purchase(QString appAccountToken, QString expectedCurrency,
        std::optional<QString> expectedEnvironment, qint64 expectedPriceMinorUnits, QString expectedStorefrontId,
        QString productId) const;
    QCoro::Task<QList<AppleSignedTransaction>> unfinished() const;
    // "unfinishedBatch"; a native side without it answers "unfinished" with no unverified ones.
    QCoro::Task<AppleTransactionBatch> unfinishedBatch() const;
    // "finish" {"transaction_id", "signed_transaction"}: the native side finishes that store transaction.
    QCoro::Task<void> finish(AppleSignedTransaction transaction) const;
    // Takes the active lease and the channel's incoming handler, then asks the native side to start observing;
    // lasts for the life of the process. A transaction that cannot be read, or whose callback fails, runs the
    // transactions-changed callback instead; only a failure of the two plain callbacks reaches the native side.
    QCoro::Task<void> observe(Callback transactionsChanged, Callback storefrontChanged,
        TransactionCallback transactionUpdated);

    // Readers of the native replies.
    [[nodiscard]] static QList<Json> readMaps(const Json &reply);
    [[nodiscard]] static AppleSignedTransaction readTransaction(const Json &map);

    // What the channel's incoming handler reads of an observing transport.
    struct State;

private:
    MembershipStoreKitChannel &m_channel;
    std::shared_ptr<State> m_state;
};
