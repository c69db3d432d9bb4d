/*
 * Tests reading the signed Apple app statement: finding its display environment, and loading it
 * through a loader that guards the native call. ProofLoaderTest replaces the native side with
 * ScriptedChannel and moves a FakeClock by hand, so time limits and cool-downs pass without
 * waiting. Together the tests fix the loader's rules: calls share a running read, a late native
 * call blocks new ones, and recent failures are answered again for a while. The final test repeats
 * the main paths through the real StoreKit channel class with a scripted host.
 */
#include "api/payment/apple_environment_proof.h"
#include "api/payment/apple_environment_proof_loader.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/membership_store_kit_channel.h"
#include "platform/channels/platform_channel_error.h"

#include "api/client/api_exception.h"
#include "async/completer.h"
#include "providers/provider_container.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/fake_store_kit_host.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Builds a three-part, dot-separated statement whose middle part is the payload in unpadded
// base64url. The outer parts are mere fillers, which is enough because displayEnvironment reads
// the payload without checking a signature.
QString statementWith(const QByteArray &payload)
{
    return QStringLiteral("h.") + QString::fromLatin1(
               payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + QStringLiteral(".s");
}

TEST(AppleEnvironmentProofTest, DisplayEnvironment)
{
    EXPECT_EQ(AppleEnvironmentProof::displayEnvironment(statementWith(R"({"receiptType":"Sandbox"})")),
        QStringLiteral("sandbox"));
    EXPECT_EQ(AppleEnvironmentProof::displayEnvironment(statementWith(R"({"receiptType":"Production","x":1})")),
        QStringLiteral("production"));
    // These inputs give no environment instead of an error: no statement, no dots, a payload that
    // is no JSON, an unlisted receipt type, an array instead of an object, bytes that are not
    // valid UTF-8, and characters outside the base64url alphabet.
    for (const auto &none : std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("nodot"),
             statementWith("not json"), statementWith(R"({"receiptType":"Xcode"})"), statementWith(R"(["Sandbox"])"),
             statementWith("\xff\xfe"), QStringLiteral("h.!!!.s")}) {
        SCOPED_TRACE(none.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(AppleEnvironmentProof::displayEnvironment(none), std::nullopt);
    }
}

TEST(AppleEnvironmentProofTest, DesktopLoadFailsAsBridgeUnavailable)
{
    // No provider is overridden, so the loader is the one the app would get. In this test process
    // nothing answers on the native side.
    ProviderContainer container;
    const auto error = failureOf<ApiException>(container.read(appleEnvironmentProofLoaderProvider)->load());
    EXPECT_EQ(error.type(), ApiExceptionType::business);
    EXPECT_EQ(error.message(), QStringLiteral("当前版本无法读取 Apple 会员凭证，请重新打开应用后重试"));
    EXPECT_EQ(error.data(), (Json{{"stage", "app_transaction_proof"}, {"reason", "bridge_unavailable"}}));
    // The failure arises locally, without a server reply, so it has no code, trace id or HTTP
    // status.
    EXPECT_FALSE(error.code() || error.traceId() || error.statusCode());
    // Every container and the static calls share the process's one loader.
    ProviderContainer other;
    EXPECT_EQ(other.read(appleEnvironmentProofLoaderProvider), container.read(appleEnvironmentProofLoaderProvider));
    EXPECT_EQ(container.read(appleEnvironmentProofLoaderProvider), AppleEnvironmentProof::processLoader());
    EXPECT_EQ(failureOf<ApiException>(AppleEnvironmentProof::load()).data()->at("reason"), "bridge_unavailable");
    EXPECT_EQ(failureOf<ApiException>(AppleEnvironmentProof::refresh()).data()->at("reason"), "bridge_unavailable");
}

// A channel whose replies the test settles by hand.
struct ScriptedChannel {
    int reads = 0;
    int refreshReads = 0;
    // Plain and refresh reads append to this one list, so an index means the order in which reads
    // began, whichever kind they were.
    QList<Completer<Json>> replies;

    // Returns a callback that counts through the given pointer and opens a new pending reply. It
    // captures this and the pointer, so the channel has to outlive the loader that holds the
    // callback.
    AppleEnvironmentProofLoader::ChannelRead read(int *counter)
    {
        return [this, counter]() {
            ++*counter;
            replies.append(Completer<Json>());
            return replies.last().future();
        };
    }
};

class ProofLoaderTest : public ::testing::Test {
protected:
    FakeClock clock;
    ScriptedChannel channel;
    // Declared last because its initialiser uses the clock and the channel. Members are built in
    // declaration order and destroyed in reverse, so both exist for as long as the loader does.
    AppleEnvironmentProofLoader loader{channel.read(&channel.reads), channel.read(&channel.refreshReads), clock};
};

TEST_F(ProofLoaderTest, ConcurrentLoadsShareOneRead)
{
    auto first = loader.load();
    auto second = loader.load();
    // The read has begun before either task is awaited, and the second load joined it instead of
    // opening another.
    ASSERT_EQ(channel.reads, 1);
    // 32768 characters is the longest statement accepted; the next test shows that one more is
    // refused.
    channel.replies[0].complete(Json(std::string(32768, 'a')));
    EXPECT_EQ(runTask(std::move(first)).size(), 32768);
    EXPECT_EQ(runTask(std::move(second)).size(), 32768);
    // Nothing is cached: the next load reads again.
    auto third = loader.load();
    EXPECT_EQ(channel.reads, 2);
    channel.replies[1].complete(Json("p"));
    EXPECT_EQ(runTask(std::move(third)), QStringLiteral("p"));
}

TEST_F(ProofLoaderTest, InvalidRepliesAndCoolDown)
{
    // Too long by one character, empty, and null: each is a reply that arrived but holds no usable
    // statement.
    for (const Json &reply : {Json(std::string(32769, 'a')), Json(""), Json()}) {
        SCOPED_TRACE(reply.dump().substr(0, 20));
        auto load = loader.load();
        channel.replies.last().complete(reply);
        const auto error = failureOf<ApiException>(std::move(load));
        EXPECT_EQ(error.data()->at("reason"), "invalid_proof");
        EXPECT_EQ(error.message(), QStringLiteral("Apple 会员凭证暂时无法读取，请稍后重试"));
        // Answered again within the cool-down without a native call.
        const int reads = channel.reads;
        EXPECT_EQ(failureOf<ApiException>(loader.load()).data()->at("reason"), "invalid_proof");
        EXPECT_EQ(channel.reads, reads);
        // Ends the five-second cool-down. Without it the next round would be answered from the
        // stored failure, no new reply would be opened, and last() would be one that is already
        // settled.
        clock.advance(5s);
    }
}

TEST_F(ProofLoaderTest, TimeoutThenPendingNativeThenRefreshOverridesCoolDown)
{
    auto load = loader.load();
    // Fifteen seconds is the limit for a plain load. The caller gets a timeout, but the native
    // reply stays open.
    clock.advance(15s);
    const auto timedOut = failureOf<ApiException>(std::move(load));
    EXPECT_EQ(timedOut.type(), ApiExceptionType::timeout);
    EXPECT_EQ(timedOut.data()->at("reason"), "timeout");
    // The native call is still running: nothing new may start beside it.
    EXPECT_EQ(failureOf<ApiException>(loader.load()).data()->at("reason"), "pending_native");
    channel.replies[0].complete(Json("late"));
    // Lets the loader handle the late reply. Until then it would still count the native call as
    // running, and the next load would report pending_native.
    drainEvents();
    // The late statement is not used. The clock has not moved since the timeout, so the cool-down
    // still holds and the same failure is returned without a second read.
    EXPECT_EQ(failureOf<ApiException>(loader.load()).data()->at("reason"), "timeout");
    EXPECT_EQ(channel.reads, 1);
    // A refresh passes over the cool-down left by a plain load, but it could do so only after the
    // native call had returned.
    auto refresh = loader.refresh();
    EXPECT_EQ(channel.refreshReads, 1);
    channel.replies[1].complete(Json("fresh"));
    EXPECT_EQ(runTask(std::move(refresh)), QStringLiteral("fresh"));
}

TEST_F(ProofLoaderTest, RefreshFailureIsAnsweredToEveryone)
{
    auto refresh = loader.refresh();
    // A plain load joins a refresh; a refresh finding a plain load pending would not.
    auto joined = loader.load();
    channel.replies[0].fail(
        PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("apple_app_proof_unverified"),
            QStringLiteral("x"), Json { { "domain", "SKErrorDomain" }, { "native_code", 2 } }));
    const auto error = failureOf<ApiException>(std::move(refresh));
    // The known error code becomes the reason "unverified", and the domain and native code are
    // passed on beside it.
    EXPECT_EQ(error.data(),
        (Json{{"stage", "app_transaction_proof"}, {"reason", "unverified"}, {"domain", "SKErrorDomain"},
            {"native_code", 2}}));
    EXPECT_EQ(failureOf<ApiException>(std::move(joined)).data()->at("reason"), "unverified");
    // After a failed refresh the cool-down covers refreshes too, unlike the one left by a plain
    // load. Both kinds get the stored reason, and the refresh count stays at 1.
    EXPECT_EQ(failureOf<ApiException>(loader.refresh()).data()->at("reason"), "unverified");
    EXPECT_EQ(failureOf<ApiException>(loader.load()).data()->at("reason"), "unverified");
    EXPECT_EQ(channel.refreshReads, 1);
    clock.advance(5s);

    auto load = loader.load();
    // A refresh must not settle for the result of a plain load, and it may not start a second
    // native call, so it fails at once.
    EXPECT_EQ(failureOf<ApiException>(loader.refresh()).data()->at("reason"), "pending_native");
    // An unknown error code maps to "unavailable". Neither the unfamiliar domain nor 2147483648,
    // one above the largest signed 32-bit value, appears in the error data.
    channel.replies.last().fail(PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("other"),
        QStringLiteral("x"), Json { { "domain", "Elsewhere" }, { "native_code", 2147483648LL } }));
    EXPECT_EQ(failureOf<ApiException>(std::move(load)).data(),
        (Json { { "stage", "app_transaction_proof" }, { "reason", "unavailable" } }));
}

// The code and domain here would be accepted from a platform error. Because the kind is
// malformedReply, they are ignored and the general reason is used.
TEST_F(ProofLoaderTest, AReplyThatCannotBeDecodedPassesNoNativeDetailsOn)
{
    auto load = loader.load();
    channel.replies[0].fail(PlatformChannelError(PlatformChannelError::Kind::malformedReply,
        QStringLiteral("apple_app_proof_unverified"), QStringLiteral("x"), Json { { "domain", "SKErrorDomain" } }));
    EXPECT_EQ(failureOf<ApiException>(std::move(load)).data(),
        (Json { { "stage", "app_transaction_proof" }, { "reason", "unavailable" } }));
}

TEST_F(ProofLoaderTest, PlainLoadJoiningARefreshWaitsOnlyFifteenSeconds)
{
    auto refresh = loader.refresh();
    auto joined = loader.load();
    // The joined load keeps its own limit, while the refresh it waits on may run longer. Its
    // timeout must not cancel the refresh, which still delivers its statement afterwards.
    clock.advance(15s);
    EXPECT_EQ(failureOf<ApiException>(std::move(joined)).type(), ApiExceptionType::timeout);
    channel.replies[0].complete(Json("ok"));
    EXPECT_EQ(runTask(std::move(refresh)), QStringLiteral("ok"));
}

// The loader as the app builds it, over the StoreKit channel with a scripted native side.
TEST(AppleEnvironmentProofChannelTest, ReadsTheStatementOverTheStoreKitChannel)
{
    FakeClock clock;
    const auto messenger = std::make_shared<LocalPlatformMessenger>();
    FakeStoreKitHost host(*messenger);
    MembershipStoreKitChannel channel(messenger);
    const auto loader = AppleEnvironmentProof::createLoader(channel, clock);

    // No handler for the proof methods yet: the host reports the missing handler.
    EXPECT_EQ(failureOf<ApiException>(loader->load()).data()->at("reason"), "bridge_unavailable");
    // Moves past the cool-down of the failure just seen, so the next load reaches the host again.
    clock.advance(5s);

    // From here the host keeps calls to this method open until settle answers them, which makes it
    // possible to observe two loads waiting on one call.
    host.hold(QStringLiteral("appTransactionProof"));
    auto first = loader->load();
    auto second = loader->load();
    EXPECT_EQ(host.heldCount(QStringLiteral("appTransactionProof")), 1);
    host.settle(QStringLiteral("appTransactionProof"), StoreKitAnswer::success("h.p.s"));
    EXPECT_EQ(runTask(std::move(first)), QStringLiteral("h.p.s"));
    EXPECT_EQ(runTask(std::move(second)), QStringLiteral("h.p.s"));

    // A read that outlives its limit keeps every other read off the native side until it returns.
    auto late = loader->load();
    clock.advance(15s);
    EXPECT_EQ(failureOf<ApiException>(std::move(late)).data()->at("reason"), "timeout");
    EXPECT_EQ(failureOf<ApiException>(loader->refresh()).data()->at("reason"), "pending_native");
    host.settle(QStringLiteral("appTransactionProof"), StoreKitAnswer::success("h.late.s"));
    drainEvents();

    host.script(QStringLiteral("refreshAppTransactionProof"),
        StoreKitAnswer::error(QStringLiteral("apple_app_proof_unverified"),
            {{"domain", "ASDErrorDomain"}, {"native_code", -2147483648LL}}));
    // The timed-out load's cool-down is still in force, yet the refresh reaches the host. The
    // native code is the lowest signed 32-bit value and is still passed on.
    EXPECT_EQ(failureOf<ApiException>(loader->refresh()).data(),
        (Json{{"stage", "app_transaction_proof"}, {"reason", "unverified"}, {"domain", "ASDErrorDomain"},
            {"native_code", -2147483648LL}}));
    // Three calls: the one that met no handler, the one shared by two loads, and the late one. The
    // refresh refused as pending_native did not reach the host, so refreshes count 1.
    EXPECT_EQ(host.callsOf(QStringLiteral("appTransactionProof")), 3);
    EXPECT_EQ(host.callsOf(QStringLiteral("refreshAppTransactionProof")), 1);
}

} // namespace
