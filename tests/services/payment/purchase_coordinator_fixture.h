#pragma once

#include "api/client/network_client_fixture.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_coordinator.h"
#include "services/payment/purchase_journal.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace paymenttest {

// A channel that sells, restores and manages; what its launch does is the test's script (it may throw a
// platform refusal). Its observations never arrive.
class LaunchingPurchaseChannel : public PurchaseChannelAdapter {
public:
    class Listening final : public PurchaseChannelListening { };

    [[nodiscard]] std::unique_ptr<PurchaseChannelListening> observe(ObservationListener, DoneListener) const override
    {
        return std::make_unique<Listening>();
    }
    [[nodiscard]] bool supportsPurchase() const override { return true; }
    [[nodiscard]] bool supportsRestore() const override { return true; }
    [[nodiscard]] bool supportsManagement() const override { return true; }
    [[nodiscard]] QCoro::Task<void> launch(PurchaseLaunchAuthorization authorization) const override
    {
        launched.append(authorization.attemptId);
        if (onLaunch)
            onLaunch();
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> restorePurchases(QString) const override { co_return; }
    [[nodiscard]] QCoro::Task<void> manage() const override { co_return; }

    std::function<void()> onLaunch;
    mutable QStringList launched;
};

// One account's session and its purchase journal in the in-memory secure store, over the loopback server.
struct PurchaseJournalFixture : testsupport::NetworkClientFixture {
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecurePurchaseJournal> journal = std::make_shared<SecurePurchaseJournal>(store);
    PurchaseJournalScope scope = PurchaseJournalScope::forSession(QStringLiteral("u1"), QStringLiteral("https://api.example.com/api/v1"));
    PurchaseSessionScope session { SessionIdentity { 1, QStringLiteral("u1") }, QStringLiteral("prod"),
        QStringLiteral("https://api.example.com/api/v1"), QStringLiteral("prod") };
    // What the coordinator finds when it compares its session.
    PurchaseSessionScope liveSession = session;

    [[nodiscard]] std::optional<PurchaseJournalRecord> stored() const
    {
        const std::optional<QString> text = store->value(purchaseJournalStorageKey(scope));
        if (!text)
            return std::nullopt;
        return PurchaseJournalRecord::decode(Json::parse(text->toStdString()), scope);
    }
};

} // namespace paymenttest
