/*
 * Puts a purchase channel adapter on top of a scripted native store and a loopback server, so that
 * tests can run transactions from the native report to the server's delivery answer. The
 * constructor scripts the native answers and the server routes, then build() creates the adapter
 * and starts listening; what it observes collects in the fixture. The server's answers and the
 * adapter's checks read the flags at the time of each call, so a test can change them midway.
 */
#pragma once

#include "api/client/network_client_fixture.h"
#include "api/membership/apple_purchase_repository.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/membership_store_kit_channel.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/apple_purchase_channel_adapter.h"
#include "services/payment/apple_storekit_transport.h"
#include "services/payment/purchase_transaction_journal.h"
#include "support/fake_store_kit_host.h"
#include "support/reached.h"

#include <QStringList>

namespace testsupport {

// An App Store channel over the scriptable native side, the loopback server and the in-memory secure store.
// A signed transaction text reads "<transaction id>|<product id>|<version>"; the server acknowledges the
// transaction and product it names, durably and allowing the finish as the fixture says.
struct AppleChannelFixture : NetworkClientFixture {
    static constexpr char kMonthly[] = "com.pelvorix.cobo.membership.monthly";
    // Used for the route and for deliveries(), so both mean the same endpoint.
    static constexpr char kDelivery[] = "/api/v1/payments/apple/v3/delivery";

    // The members below build on one another: host and channel use the messenger, transport the
    // channel, links the store. Their order of declaration is therefore their order of
    // construction.
    std::shared_ptr<LocalPlatformMessenger> messenger = std::make_shared<LocalPlatformMessenger>();
    FakeStoreKitHost host { *messenger };
    MembershipStoreKitChannel channel { messenger };
    std::shared_ptr<AppleStoreKitTransport> transport = std::make_shared<AppleStoreKitTransport>(channel);
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecurePurchaseTransactionJournal> links = std::make_shared<SecurePurchaseTransactionJournal>(store);
    PurchaseJournalScope scope = PurchaseJournalScope::forSession(QStringLiteral("u1"), QStringLiteral("https://api.example.com/api/v1"));
    bool live = true;
    bool durable = true;
    bool finishAllowed = false;
    int transactionCallbacks = 0;
    int linkOperations = 0;
    QList<PurchaseChannelObservation> observed;
    std::unique_ptr<ApplePurchaseChannelAdapter> adapter;
    // Keeps the observation going; the destructor ends it before the adapter it came from.
    std::unique_ptr<PurchaseChannelListening> listening;

    AppleChannelFixture()
    {
        appTransactionLoader = []() -> QCoro::Task<QString> { co_return QStringLiteral("statement.e30.sig"); };
        // Answers and routes are set before build() runs, so requests the adapter makes as soon as
        // it listens already find a reply.
        host.script(QStringLiteral("observe"), StoreKitAnswer::success(nullptr));
        host.script(QStringLiteral("finish"), StoreKitAnswer::success(nullptr));
        scriptUnfinished({});
        server.on(QStringLiteral("POST"), QString::fromLatin1(kDelivery), [this](const RecordedRequest &request) {
            // Takes the answer from the signed text itself: "t-1|<product>|1" is acknowledged as
            // transaction t-1 for that product, and the version is ignored. value() gives an empty
            // text for a part that is not there.
            const QStringList parts = QString::fromStdString(request.json->at("signed_transaction").get<std::string>()).split(u'|');
            return FakeResponse::envelope(Json { { "transaction_id", parts.value(0).toStdString() },
                { "product_id", parts.value(1).toStdString() }, { "durable", durable }, { "finish_allowed", finishAllowed } });
        });
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/payments/apple/v3/subscription-sync"), always(FakeResponse::envelope(nullptr)));
        build();
    }
    ~AppleChannelFixture()
    {
        // Stops listening first, then drops the adapter, then ends the requests. All this happens
        // while the flags, counters and lists that the callbacks reach through this still exist.
        listening.reset();
        adapter.reset();
        endRequests();
    }

    void build()
    {
        // The session check is a function, so the adapter sees a change of live at its next call.
        // Link operation ids count up from link-op-1, which makes them predictable in a test.
        ApplePurchaseChannelAdapter::Collaborators with { std::make_shared<ApplePurchaseRepository>(client()), scope,
            [this] { return live; }, transport, links, &clock,
            [this] { return QStringLiteral("link-op-%1").arg(++linkOperations); }, {} };
        adapter = std::make_unique<ApplePurchaseChannelAdapter>(std::move(with));
        adapter->setTransactionCallback([this]() -> QCoro::Task<void> {
            ++transactionCallbacks;
            co_return;
        });
        listening = adapter->observe([this](const PurchaseChannelObservation &observation) { observed.append(observation); }, {});
    }

    // The version appears only in the signed text. Two transactions with the same id and different
    // versions thus look like one purchase signed again.
    static AppleSignedTransaction storeTransaction(const char *id = "t-1", int version = 1, const char *product = kMonthly)
    {
        // The first arg() call fills %1 and %2 together, and the second puts the number into %3.
        const QString text = QStringLiteral("%1|%2|%3").arg(QString::fromLatin1(id), QString::fromLatin1(product)).arg(version);
        return { QString::fromLatin1(id), QString::fromLatin1(product), text };
    }
    // The member names the native side uses, shared by the unfinished batch and by reported
    // updates so that both have the same shape.
    static Json transactionMap(const AppleSignedTransaction &transaction)
    {
        return Json { { "transaction_id", transaction.transactionId.toStdString() },
            { "product_id", transaction.productId.toStdString() },
            { "signed_transaction", transaction.signedTransaction.toStdString() } };
    }
    // Unverified transactions are passed on as a count only; the list holds just the given ones.
    // With no arguments beyond an empty list, the batch says that nothing is pending.
    void scriptUnfinished(const QList<AppleSignedTransaction> &transactions, int unverified = 0)
    {
        Json list = Json::array();
        for (const AppleSignedTransaction &transaction : transactions)
            list.push_back(transactionMap(transaction));
        host.script(QStringLiteral("unfinishedBatch"),
            StoreKitAnswer::success(Json { { "transactions", std::move(list) }, { "unverified_count", unverified } }));
    }

    // The native side reports a transaction, under the transport's lease unless another is given.
    void reportTransaction(const AppleSignedTransaction &transaction, std::optional<QString> lease = std::nullopt)
    {
        (void)runTask(host.deliver(QStringLiteral("transaction_updated"),
            Json { { "lease", lease.value_or(transport->lease()).toStdString() }, { "transaction", transactionMap(transaction) } }));
    }

    [[nodiscard]] int deliveries() const { return server.requestCount(QStringLiteral("POST"), QString::fromLatin1(kDelivery)); }
    // Matches the whole path but not the method, and keeps the order in which the server lists the
    // requests.
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests())
            if (request.path == path)
                found.append(request);
        return found;
    }
};

} // namespace testsupport
