/*
 * Checks the channel in both directions against a scripted host that shares its messenger.
 * Outgoing calls carry JSON arguments and come back as a value or a PlatformChannelError. Incoming
 * calls go to a single handler, whose return value or exception becomes the reply the host sees.
 * Binding the channel to another messenger takes that handler along, so the tests deliver from
 * both hosts to see which one is still heard.
 */
#include "platform/channels/membership_store_kit_channel.h"

#include "platform/channels/desktop_platform_host.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channel_error.h"
#include "support/failure_of.h"
#include "support/fake_store_kit_host.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(MembershipStoreKitChannelTest, WithoutANativeHandlerEveryCallFailsAsMissingHandler)
{
    // Unbound, bound to this desktop's platform side, and to a host that does not know the method.
    const auto desktop = std::make_shared<LocalPlatformMessenger>();
    DesktopPlatformHost::install(*desktop);
    const auto hosted = std::make_shared<LocalPlatformMessenger>();
    FakeStoreKitHost host(*hosted);
    // The first entry is a null pointer, which leaves the channel unbound.
    for (const auto &messenger : {std::shared_ptr<LocalPlatformMessenger>(), desktop, hosted}) {
        SCOPED_TRACE(messenger == hosted ? "hosted" : messenger ? "desktop" : "unbound");
        MembershipStoreKitChannel channel(messenger);
        const auto error = failureOf<PlatformChannelError>(channel.invoke(QStringLiteral("products")));
        EXPECT_EQ(error.kind(), PlatformChannelError::Kind::missingHandler);
    }
    // The fake host sits on the hosted messenger alone, so a count of one shows that the call
    // reached it and was declined there, not lost on the way.
    EXPECT_EQ(host.callsOf(QStringLiteral("products")), 1);
}

TEST(MembershipStoreKitChannelTest, CarriesArgumentsTypedRepliesAndCodedRefusals)
{
    const auto messenger = std::make_shared<LocalPlatformMessenger>();
    FakeStoreKitHost host(*messenger);
    MembershipStoreKitChannel channel(messenger);
    // The count is 2^32, one more than 32 bits can hold, so a narrowed reply would not compare
    // equal. The array checks that a boolean and a null keep their types inside a list.
    const Json reply = {{"status", "verified"}, {"count", 4'294'967'296LL}, {"items", Json::array({true, nullptr})}};
    host.script(QStringLiteral("purchase"), StoreKitAnswer::success(reply));
    const Json arguments = {{"product_id", "p"}, {"expected_price_minor_units", 3000}};
    EXPECT_EQ(runTask(channel.invoke(QStringLiteral("purchase"), arguments)), reply);
    EXPECT_EQ(host.calls().last().arguments, arguments);

    host.script(QStringLiteral("appTransactionProof"),
        StoreKitAnswer::error(QStringLiteral("apple_app_proof_unverified"), {{"domain", "SKErrorDomain"}}));
    const auto error = failureOf<PlatformChannelError>(channel.invoke(QStringLiteral("appTransactionProof")));
    EXPECT_EQ(error.kind(), PlatformChannelError::Kind::platform);
    EXPECT_EQ(error.code(), QStringLiteral("apple_app_proof_unverified"));
    // The script above supplies only a code and details, so this text comes from the fake host's
    // error answer.
    EXPECT_EQ(error.message(), QStringLiteral("native refusal"));
    EXPECT_EQ(error.details(), (Json{{"domain", "SKErrorDomain"}}));
}

TEST(MembershipStoreKitChannelTest, HasOneIncomingHandlerThatMovesWithTheMessenger)
{
    const auto first = std::make_shared<LocalPlatformMessenger>();
    const auto second = std::make_shared<LocalPlatformMessenger>();
    FakeStoreKitHost firstHost(*first);
    FakeStoreKitHost secondHost(*second);
    MembershipStoreKitChannel channel(first);
    // With no handler set, a delivery yields an empty result, which differs from a reply that
    // reports failure.
    EXPECT_FALSE(runTask(firstHost.deliver(QStringLiteral("storefront_changed"), "1")));

    QStringList heard;
    // Replaced before anything is delivered, so an entry starting with "old " in heard would mean
    // that both handlers were kept.
    channel.setIncomingHandler([&](PlatformMethodCall call) -> QCoro::Task<Json> {
        heard.append(QStringLiteral("old ") + call.method);
        co_return Json();
    });
    channel.setIncomingHandler([&](PlatformMethodCall call) -> QCoro::Task<Json> {
        heard.append(call.method);
        // A PlatformChannelError keeps its code and message on the way back, and its details
        // arrive in the reply's value.
        if (call.method == QLatin1String("transactions_changed"))
            throw PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("reread_failed"),
                QStringLiteral("could not read"), Json{{"lease", call.arguments}});
        // An exception of another type has no code to pass on, so the host gets the general code
        // "error" checked below.
        if (call.method == QLatin1String("broken"))
            throw std::runtime_error("boom");
        co_return Json{{"echo", call.arguments}};
    });

    const auto answered = runTask(firstHost.deliver(QStringLiteral("storefront_changed"), "1"));
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->success);
    EXPECT_EQ(answered->value, (Json{{"echo", "1"}}));

    const auto refused = runTask(firstHost.deliver(QStringLiteral("transactions_changed"), "1"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->errorCode, QStringLiteral("reread_failed"));
    EXPECT_EQ(refused->errorMessage, QStringLiteral("could not read"));
    EXPECT_EQ(refused->value, (Json{{"lease", "1"}}));
    const auto broken = runTask(firstHost.deliver(QStringLiteral("broken"), nullptr));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->errorCode, QStringLiteral("error"));

    // Rebinding must also detach from the first messenger, or one handler would answer two hosts.
    // The handler is not set again, yet the second host reaches it.
    channel.bind(second);
    EXPECT_FALSE(runTask(firstHost.deliver(QStringLiteral("storefront_changed"), "1")));
    EXPECT_TRUE(runTask(secondHost.deliver(QStringLiteral("storefront_changed"), "2")));
    // An empty function removes the handler, and deliveries go unanswered again.
    channel.setIncomingHandler({});
    EXPECT_FALSE(runTask(secondHost.deliver(QStringLiteral("storefront_changed"), "2")));
    // Seven deliveries were made but only four entries are expected: the three that found no
    // handler leave no trace here.
    EXPECT_EQ(heard, (QStringList{"storefront_changed", "transactions_changed", "broken", "storefront_changed"}));
}

} // namespace
