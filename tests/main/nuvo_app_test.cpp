/*
 * Builds the root widget over a real provider container, changes the session beneath it and checks
 * that the widget follows. Sign-ins, sign-outs and the termination barrier act on the container;
 * the tests then drain the event loop before they look at the router and the permission session.
 * The router belongs to one identity and is replaced with it, while the root widget and its
 * coordinators stay. The container belongs to the fixture and so outlives each NuvoApp, which is
 * local to its test.
 */
#include "main/nuvo_app.h"

#include "components/common/keyboard_dismiss_region.h"
#include "components/diagnostics/environment_badge_host.h"
#include "main/app_entry.h"
#include "main/app_keep_alive_registry.h"
#include "main/nuvo_app_wrappers.h"
#include "api/im/friend_list_cache_providers.h"
#include "managers/qn_user_providers.h"
#include "stores/groups/group_capture_coordinator_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/push/tim_push_providers.h"

#include "support/run_task.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Tokens are made from the user id, so user 7 gets a-7 and r-7 and two users never share one. The
// session is not persisted, and each call counts as a new authentication, not as a token change.
void signIn(ProviderContainer &container, const QString &userId)
{
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
            {.persist = false, .startsNewAuthentication = true, .userId = userId});
}

class NuvoAppTest : public ::testing::Test {
protected:
    // Runs before each test, ahead of the NuvoApp that the test creates.
    void SetUp() override { AppEntry::registerBuiltInFeatures(); }

    ProviderContainer container;
};

TEST_F(NuvoAppTest, AnotherUserKeepsTheRootViewAndMovesRouterAndHostsToTheNewIdentity)
{
    NuvoApp app(container, nullptr);
    app.resize(390, 844);
    app.show();
    EXPECT_EQ(app.windowTitle(), QStringLiteral("MaroVane"));
    // The coordinators that exist, in the root view's slot order.
    EXPECT_EQ(app.keptAliveProviders(),
        (QStringList { QStringLiteral("legalConsentRetryProvider"), QStringLiteral("friendListCacheLifecycleProvider"),
            QStringLiteral("homeContentCacheLifecycleProvider"), QStringLiteral("qnUserCacheLifecycleProvider"),
            QStringLiteral("qnUserSessionBootstrapProvider"), QStringLiteral("imConnectionStateProvider"),
            QStringLiteral("c2cGuardLifecycleProvider"), QStringLiteral("desktopNotificationCoordinatorProvider"),
            QStringLiteral("desktopSocialNotificationSyncProvider"), QStringLiteral("imMessageSoundCoordinatorProvider"),
            QStringLiteral("timPushBootstrapProvider"), QStringLiteral("messageCenterForegroundRefreshProvider"), QStringLiteral("groupCaptureCoordinatorProvider"),
            QStringLiteral("groupSummaryCacheLifecycleProvider"),
            QStringLiteral("membershipAppleBootstrapProvider") }));
    // exists only asks and does not create, so these show that the root view itself brought the
    // providers to life.
    EXPECT_TRUE(container.exists(qnUserCacheLifecycleProvider));
    EXPECT_TRUE(container.exists(friendListCacheLifecycleProvider));
    EXPECT_TRUE(container.exists(groupCaptureCoordinatorProvider));
    EXPECT_TRUE(container.exists(timPushStartupPermissionProvider));

    signIn(container, QStringLiteral("7"));
    testsupport::drainEvents();
    // Signed in with the window in front: the start-up permissions are asked once, then the push lifecycle runs.
    testsupport::runUntil([&] { return container.read(timPushLifecycleProvider.notifier())->handledPasses() == 1; });
    EXPECT_EQ(container.read(timPushLifecycleProvider).status, TimPushLifecycleStatus::Unsupported);
    AppRouter *first = app.router();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->identity().userId, QStringLiteral("7"));
    testsupport::runUntil([&] { return first->currentLocation() == QStringLiteral("/home"); });
    EXPECT_TRUE(app.isAncestorOf(first->view()));
    EXPECT_TRUE(app.keyboardRegion()->isAncestorOf(first->view()));
    EXPECT_EQ(app.permissionSession().userId, QStringLiteral("7"));

    container.read(sessionStoreProvider.notifier())->clear();
    signIn(container, QStringLiteral("8"));
    testsupport::drainEvents();
    // The router has to be fetched again: the earlier pointer belongs to user 7's identity.
    AppRouter *second = app.router();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->identity().userId, QStringLiteral("8"));
    testsupport::runUntil([&] { return second->currentLocation() == QStringLiteral("/home"); });
    EXPECT_TRUE(app.keyboardRegion()->isAncestorOf(second->view()));
    EXPECT_EQ(app.permissionSession().userId, QStringLiteral("8"));
    // The user id alone would not tell two sign-ins of the same user apart; the generation ties
    // the permission session to the current one.
    EXPECT_EQ(app.permissionSession().generation, container.read(sessionIdentityProvider).generation);
    // The kept-alive coordinators were not recreated by the root view.
    EXPECT_TRUE(container.exists(qnUserCacheLifecycleProvider));
}

TEST_F(NuvoAppTest, PermissionHostIsDisabledWhileASessionEnds)
{
    signIn(container, QStringLiteral("7"));
    NuvoApp app(container, nullptr);
    testsupport::drainEvents();
    EXPECT_TRUE(app.permissionSession().active);
    bool leaseClosed = false;
    // Opened while the session is active, so that raising the barrier has a lease to close; the
    // callback shows that its holder is told.
    app.permissionHost()->openLease([&] { leaseClosed = true; });

    const auto barrier = container.read(sessionTerminationBarrierProvider.notifier());
    barrier->raise();
    testsupport::drainEvents();
    EXPECT_FALSE(app.permissionSession().active);
    EXPECT_TRUE(leaseClosed);
    EXPECT_FALSE(app.permissionHost()->hasOpenLease());

    // The user stayed signed in behind the barrier, so lowering it is enough to make the
    // permission session active again.
    barrier->lower();
    testsupport::drainEvents();
    EXPECT_TRUE(app.permissionSession().active);
}

TEST_F(NuvoAppTest, OuterWrappersStandAroundTheBadgeHost)
{
    QPointer<QWidget> notice;
    // Must be set before the NuvoApp is built: the check right after construction, with no events
    // run in between, expects the wrapper to be there.
    NuvoAppWrappers::setKickedOutNotice([&notice](ProviderContainer &, QWidget *child) {
        auto *wrapper = new QWidget;
        wrapper->setObjectName(QStringLiteral("kicked-out-notice"));
        (new QVBoxLayout(wrapper))->addWidget(child);
        notice = wrapper;
        return wrapper;
    });
    {
        NuvoApp app(container, nullptr);
        ASSERT_TRUE(notice);
        // From the outside in: window, notice, badge host, permission host, keyboard region. Each
        // check covers one step of that chain.
        EXPECT_TRUE(app.isAncestorOf(notice));
        EXPECT_TRUE(notice->isAncestorOf(app.badgeHost()));
        EXPECT_TRUE(app.badgeHost()->isAncestorOf(app.permissionHost()));
        EXPECT_TRUE(app.permissionHost()->isAncestorOf(app.keyboardRegion()));
    }
    // The hook is static and outlives this test, while its lambda refers to the local notice. Left
    // in place, it would write to a dead variable when the next NuvoApp is built.
    NuvoAppWrappers::setKickedOutNotice({});
}

} // namespace
