/*
 * Covers the fixed messages for blocked purchases, the channel used where nothing is sold, and the
 * lookup of optional channel abilities. A block code becomes an error that carries both the code
 * and its user text, and the code can be read back from it. The disabled channel doesn't fail at
 * the call: its tasks carry the refusal to whoever awaits them, and its observation ends later
 * through the event loop. Whoever observes must keep the returned listening, since dropping it
 * silences the end as well.
 */
#include "services/payment/purchase_channel.h"

#include "support/failure_of.h"
#include "support/reached.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplePurchaseBlockedErrorTest, EachCodeHasItsFixedText)
{
    struct Case {
        const char *code;
        const char *message;
    };
    // The messages are shown to users and are compared to the last character, so a change of
    // wording has to be made here too.
    const std::vector<Case> cases = {
        { "apple_storefront_unavailable", "暂时无法确认 App Store 店面，请稍后重试，本次未发起购买。" },
        { "apple_storefront_unsupported", "会员仅面向中国大陆 App Store 销售，本次未发起购买。" },
        { "apple_storefront_changed", "App Store 店面已变化，请刷新价格后重试，本次未发起购买。" },
        { "apple_currency_unsupported", "会员仅支持人民币（CNY）支付，本次未发起购买。" },
        { "apple_price_mismatch", "Apple 商品价格与本次报价不一致，请刷新后重试，本次未发起购买。" },
        { "apple_quote_invalid", "本次购买报价暂不可用，请刷新后重试，本次未发起购买。" },
        { "apple_product_unavailable", "Apple 商品暂不可用，请稍后重试，本次未发起购买。" },
        { "apple_purchase_not_started", "本次未发起 Apple 购买，请稍后重试。" },
        { "apple_purchase_cancelled", "已取消本次购买。" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const ClientError blocked = applePurchaseBlockedError(QString::fromLatin1(c.code));
        EXPECT_TRUE(isApplePurchaseBlockCode(QString::fromLatin1(c.code)));
        // The code survives the way into the error and back, so a caller can branch on it without
        // comparing the text.
        EXPECT_EQ(applePurchaseBlockCode(blocked), QString::fromLatin1(c.code));
        EXPECT_EQ(blocked.message(), QString::fromUtf8(c.message));
        EXPECT_STREQ(blocked.what(), c.message) << "its text form is its message";
        EXPECT_TRUE(blocked.isUserFacing());
    }
    // Near misses: the match is exact in case and spacing, and the prefix is needed. An unknown
    // code doesn't throw but falls back to the text of the first row, so the user still gets a
    // usable message.
    for (const char *other : { "purchase_cancelled", "", "APPLE_PURCHASE_CANCELLED", " apple_quote_invalid", "apple_pending" }) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(isApplePurchaseBlockCode(QString::fromLatin1(other)));
        EXPECT_EQ(applePurchaseBlockedError(QString::fromLatin1(other)).message(),
            QStringLiteral("暂时无法确认 App Store 店面，请稍后重试，本次未发起购买。"));
    }
    EXPECT_STREQ(paymentUnavailableError().what(), "Payment module is not implemented; sales are disabled");
}

TEST(DisabledPurchaseChannelAdapterTest, OffersNothingAndRefusesEveryStepLater)
{
    const DisabledPurchaseChannelAdapter channel;
    EXPECT_FALSE(channel.supportsPurchase());
    EXPECT_FALSE(channel.supportsRestore());
    EXPECT_FALSE(channel.supportsManagement());

    const PurchaseLaunchAuthorization authorization { QStringLiteral("op"), QStringLiteral("i"), QStringLiteral("o"),
        QStringLiteral("a"), QStringLiteral("auth"), Instant::fromMillis(0), QStringLiteral("c"), std::nullopt };
    // Optionals let each task be created inside the no-throw check and awaited later, which
    // separates a throw at the call from a refusal in the task.
    std::optional<QCoro::Task<void>> launch;
    std::optional<QCoro::Task<void>> restore;
    std::optional<QCoro::Task<void>> manage;
    EXPECT_NO_THROW(launch.emplace(channel.launch(authorization))) << "nothing is thrown at the call";
    EXPECT_NO_THROW(restore.emplace(channel.restorePurchases(QStringLiteral("op-1"))));
    EXPECT_NO_THROW(manage.emplace(channel.manage()));
    // Pointers are used because a task can only be moved, not copied, and each is moved out to be
    // awaited once.
    for (auto *task : { &launch, &restore, &manage }) {
        const auto refused = testsupport::failureOf<ClientError>(std::move(**task));
        EXPECT_TRUE(isPaymentFailure(refused, PaymentFailure::unavailable));
        EXPECT_EQ(refused.message(), QStringLiteral("Payment module is not implemented; sales are disabled"));
    }

    // The lookup gets only the base type, so it has to find an ability from the object itself and
    // not from the declared type.
    const PurchaseChannelAdapter &contract = channel;
    EXPECT_FALSE(purchaseChannelCapability<ConfirmationBoundPurchaseChannelAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<PendingPurchaseStatusAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<PurchaseAttemptCancellationAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<WindowedPurchaseAttemptCancellationAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<ConfirmedPurchaseDeliveryAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<UnconfirmedPurchaseDeliveryAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<UnmatchedPurchaseDeliveryAdapter>(contract));
    EXPECT_FALSE(purchaseChannelCapability<SubscriptionStatusSynchronizationAdapter>(contract));
}

// A channel with one optional capability, to show the test for it finds what is there.
class PendingAwareTestChannel final : public PurchaseChannelAdapter, public PendingPurchaseStatusAdapter {
public:
    std::unique_ptr<PurchaseChannelListening> observe(ObservationListener, DoneListener onDone) const override
    {
        // The temporary adapter is gone when this statement ends, so the returned listening must
        // not depend on it.
        return DisabledPurchaseChannelAdapter().observe({}, std::move(onDone));
    }
    bool supportsPurchase() const override { return true; }
    bool supportsRestore() const override { return false; }
    bool supportsManagement() const override { return false; }
    QCoro::Task<void> launch(PurchaseLaunchAuthorization) const override { co_return; }
    QCoro::Task<void> restorePurchases(QString) const override { co_return; }
    QCoro::Task<void> manage() const override { co_return; }
    QCoro::Task<void> refreshPendingPurchase() const override { co_return; }
};

TEST(DisabledPurchaseChannelAdapterTest, OptionalCapabilitiesAreFoundOnlyWhereOffered)
{
    const PendingAwareTestChannel channel;
    const PurchaseChannelAdapter &contract = channel;
    EXPECT_TRUE(purchaseChannelCapability<PendingPurchaseStatusAdapter>(contract));
    // The same object answers yes to one ability and no to another, so the lookup doesn't simply
    // accept every channel that has some ability.
    EXPECT_FALSE(purchaseChannelCapability<PurchaseAttemptCancellationAdapter>(contract));
}

TEST(DisabledPurchaseChannelAdapterTest, ObservationsEndLaterWithNoEvent)
{
    const DisabledPurchaseChannelAdapter channel;
    int events = 0;
    int done = 0;
    // Kept in a variable on purpose: an unnamed result would be destroyed at once, and the end
    // would then never be heard.
    const auto listening = channel.observe([&](const PurchaseChannelObservation &) { ++events; }, [&] { ++done; });
    EXPECT_EQ(done, 0) << "the end comes from the event loop, not inside observe";
    ASSERT_TRUE(testsupport::reached([&] { return done == 1; }));
    // Runs what is still queued, so that a second end or a late event would be counted before the
    // checks.
    testsupport::drainEvents();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(events, 0);

    int stopped = 0;
    // An empty observation listener will do, because this channel reports no observations.
    auto dropped = channel.observe({}, [&] { ++stopped; });
    dropped.reset();
    int later = 0;
    // Serves as a clock: it starts after the dropped one, so once its end has arrived, the end of
    // the dropped one would have been due as well. The zero below then means silenced, not merely
    // late.
    const auto second = channel.observe({}, [&] { ++later; });
    ASSERT_TRUE(testsupport::reached([&] { return later == 1; }));
    EXPECT_EQ(stopped, 0) << "a listening dropped before the end hears nothing";
}

} // namespace
