/*
 * These tests follow a login from sdk set-up to its end by logout, a second device or an expired
 * signature. Signatures are checked against the test clock, so a test moves time forward instead
 * of waiting. Most tests take a ready client from connect, while those that need their own app id,
 * signature or missing set-up build a LocalImSdk, call initSdk with a listener and then log in.
 * State is checked both through getLoginStatus and through the events the listener recorded.
 */
#include "local_im_test_fixture.h"

using namespace std::chrono_literals;

namespace {

class LocalImLoginTest : public LocalImFixture {};

TEST_F(LocalImLoginTest, LoginReportsConnectingThenSuccessAndLogoutEndsIt)
{
    // Passing false stops short of the login, but the account and the sdk are ready, so the login
    // below can succeed.
    auto alice = connect(QStringLiteral("alice"), false);
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));

    const auto login = await(alice->sdk->login(QStringLiteral("alice"), service.issueUserSig(QStringLiteral("alice"), 1h)));
    EXPECT_EQ(login.code, 0);
    // The whole list is compared, so this also shows that nothing was reported before the login.
    EXPECT_EQ(alice->listener.events, (QStringList{QStringLiteral("connecting"), QStringLiteral("connectSuccess")}));
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedIn));
    EXPECT_EQ(await(alice->sdk->getLoginUser()).data, QStringLiteral("alice"));

    EXPECT_EQ(await(alice->sdk->logout()).code, 0);
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));
    // Status can still be asked after logout, but calls that need a user are refused.
    EXPECT_EQ(await(alice->sdk->getConversationList(QStringLiteral("0"))).code, ImSdkCode::kNotLoggedIn);
}

TEST_F(LocalImLoginTest, RefusedLoginsAnswerTheServiceCode)
{
    service.addAccount(QStringLiteral("alice"));
    const QString expiring = service.issueUserSig(QStringLiteral("alice"), 10s);
    service.addAccount(QStringLiteral("bob"));
    const QString bobSig = service.issueUserSig(QStringLiteral("bob"), 1h);
    // Moves the clock exactly to the end of the 10 second signature. The expired case below
    // therefore pins the boundary: a signature is no longer valid at its last instant. The good
    // one is issued afterwards and has its full hour.
    clock.advance(10s);
    struct Case {
        const char *name;
        QString userId;
        QString userSig;
        qint64 appId;
        bool init;
        int code;
    };
    const QString good = service.issueUserSig(QStringLiteral("alice"), 1h);
    // Each refusal has its own code, which also fixes the order of checks: "nobody" comes with a
    // signature made for alice and still answers account not found, so the account is looked up
    // before the signature.
    const Case cases[] = {
        {"unknown account", QStringLiteral("nobody"), good, service.sdkAppId(), true, ImSdkCode::kAccountNotFound},
        {"another user's signature", QStringLiteral("alice"), bobSig, service.sdkAppId(), true, ImSdkCode::kUserSigInvalid},
        {"made-up signature", QStringLiteral("alice"), QStringLiteral("forged"), service.sdkAppId(), true, ImSdkCode::kUserSigInvalid},
        {"expired signature", QStringLiteral("alice"), expiring, service.sdkAppId(), true, ImSdkCode::kUserSigExpired},
        {"other app id", QStringLiteral("alice"), good, service.sdkAppId() + 1, true, ImSdkCode::kSdkAppIdMismatch},
        {"not initialised", QStringLiteral("alice"), good, service.sdkAppId(), false, ImSdkCode::kSdkNotInitialized},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new listener and sdk for each case, so no login state or event carries over to the
        // next.
        RecordingImListener listener;
        LocalImSdk sdk(service, clock);
        // Without initSdk the login is refused, but getLoginStatus still answers LoggedOut.
        if (c.init)
            await(sdk.initSdk(c.appId, &listener));
        EXPECT_EQ(await(sdk.login(c.userId, c.userSig)).code, c.code);
        EXPECT_EQ(await(sdk.getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));
        EXPECT_FALSE(listener.events.contains(QStringLiteral("connectSuccess")));
    }
}

TEST_F(LocalImLoginTest, OpenEnrolmentTakesThePlatformsTicketAndKeepsItsSignatureToItsAccount)
{
    // In this mode the service accepts an app id other than its own, an account nobody added and a
    // ticket it did not issue.
    service.setOpenEnrolment(true);
    const qint64 hostedAppId = service.sdkAppId() + 7;
    RecordingImListener aliceListener;
    LocalImSdk alice(service, clock);
    await(alice.initSdk(hostedAppId, &aliceListener));
    EXPECT_EQ(await(alice.login(QStringLiteral("alice"), QStringLiteral("ticket-a"))).code, 0);
    EXPECT_EQ(await(alice.getLoginUser()).data, QStringLiteral("alice"));

    RecordingImListener bobListener;
    LocalImSdk bob(service, clock);
    await(bob.initSdk(hostedAppId, &bobListener));
    // Alice's login bound "ticket-a" to her account, so bob cannot use it. His refused attempts do
    // not block him from enrolling with a ticket of his own.
    EXPECT_EQ(await(bob.login(QStringLiteral("bob"), QStringLiteral("ticket-a"))).code, ImSdkCode::kUserSigInvalid);
    EXPECT_EQ(await(bob.login(QStringLiteral("bob"), QString())).code, ImSdkCode::kUserSigInvalid);
    EXPECT_EQ(await(bob.login(QStringLiteral("bob"), QStringLiteral("ticket-b"))).code, 0);

    service.setOpenEnrolment(false);
    LocalImSdk carol(service, clock);
    RecordingImListener carolListener;
    await(carol.initSdk(hostedAppId, &carolListener));
    // With the mode off, the foreign app id is refused first: carol has no account either, yet the
    // answer is the app id mismatch.
    EXPECT_EQ(await(carol.login(QStringLiteral("carol"), QStringLiteral("ticket-c"))).code, ImSdkCode::kSdkAppIdMismatch);
}

TEST_F(LocalImLoginTest, SecondDeviceKicksTheFirstOffline)
{
    auto first = connect(QStringLiteral("alice"));
    // The same account on a second sdk. The service keeps the newer login and ends the older one,
    // whose listener learns of it through the event loop, hence the drain.
    auto second = connect(QStringLiteral("alice"));
    testsupport::drainEvents();

    EXPECT_EQ(first->listener.events.last(), QStringLiteral("kickedOffline"));
    EXPECT_FALSE(second->listener.events.contains(QStringLiteral("kickedOffline")));
    EXPECT_EQ(await(first->sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));
    EXPECT_EQ(await(first->sdk->getConversationList(QStringLiteral("0"))).code, ImSdkCode::kNotLoggedIn);
    EXPECT_EQ(await(second->sdk->getConversationList(QStringLiteral("0"))).code, 0);
}

TEST_F(LocalImLoginTest, SignatureExpiringWhileLoggedInEndsTheLogin)
{
    service.addAccount(QStringLiteral("alice"));
    RecordingImListener listener;
    LocalImSdk sdk(service, clock);
    await(sdk.initSdk(service.sdkAppId(), &listener));
    ASSERT_EQ(await(sdk.login(QStringLiteral("alice"), service.issueUserSig(QStringLiteral("alice"), 60s))).code, 0);

    // One second before the 60 second signature runs out nothing has happened; the next second
    // ends the login. The event is there as soon as advance returns, without draining.
    clock.advance(59s);
    EXPECT_FALSE(listener.events.contains(QStringLiteral("userSigExpired")));
    clock.advance(1s);
    EXPECT_EQ(listener.events.last(), QStringLiteral("userSigExpired"));
    EXPECT_EQ(await(sdk.getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));
}

TEST_F(LocalImLoginTest, SelfInfoReachesTheOwnListenerAndOtherUsers)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    EXPECT_EQ(await(alice->sdk->setSelfInfo(QStringLiteral("小爱"), QStringLiteral("https://a.example/f.png"))).code, 0);
    testsupport::drainEvents();

    EXPECT_EQ(alice->listener.events.last(), QStringLiteral("selfInfo:小爱"));
    const auto infos = await(bob->sdk->getUsersInfo({QStringLiteral("alice"), QStringLiteral("ghost")})).data;
    // An unknown user is left out of the answer and does not make the call fail.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].nickName, QStringLiteral("小爱"));
    EXPECT_EQ(infos[0].faceUrl, QStringLiteral("https://a.example/f.png"));
}

TEST_F(LocalImLoginTest, PresenceChangesReachASubscriber)
{
    auto carol = connect(QStringLiteral("carol"));
    // Gives bob an account without a login, so that his first status is UnLoggedIn and his later
    // login is a change.
    service.addAccount(QStringLiteral("bob"));
    ASSERT_EQ(await(carol->sdk->subscribeUserStatus({QStringLiteral("bob")})).code, 0);
    EXPECT_EQ(await(carol->sdk->getUserStatus({QStringLiteral("bob")})).data.value(0).statusType,
        static_cast<int>(ImSdkUserStatusType::UnLoggedIn));

    auto bob = connect(QStringLiteral("bob"));
    testsupport::drainEvents();
    // Exactly one entry: subscribing reported nothing by itself, and only bob's login did.
    ASSERT_EQ(carol->listener.statuses.size(), 1);
    EXPECT_EQ(carol->listener.statuses[0].userId, QStringLiteral("bob"));
    EXPECT_EQ(carol->listener.statuses[0].statusType, static_cast<int>(ImSdkUserStatusType::Online));

    await(bob->sdk->logout());
    testsupport::drainEvents();
    ASSERT_EQ(carol->listener.statuses.size(), 2);
    EXPECT_EQ(carol->listener.statuses[1].statusType, static_cast<int>(ImSdkUserStatusType::UnLoggedIn));

    await(carol->sdk->unsubscribeUserStatus({QStringLiteral("bob")}));
    bob = connect(QStringLiteral("bob"));
    testsupport::drainEvents();
    // Bob logged in once more, but after the unsubscribe the count stays at 2.
    EXPECT_EQ(carol->listener.statuses.size(), 2);
}

} // namespace
