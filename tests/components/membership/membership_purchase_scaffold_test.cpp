#include "async/completer.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "support/run_task.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct ScaffoldBackCase {
    const char *name;
    bool withRouter;
    bool canPop;
    bool backToCenter;
    bool backToCenterWhenRoot;
    bool withOnBack;
    const char *expected; // what going back did
};

TEST(MembershipPurchaseScaffoldTest, GoesBackToTheCenterOnlyWhereItsFlagsAndTheRouterSaySo)
{
    const std::vector<ScaffoldBackCase> cases = {
        { "plain page pushed", true, true, false, false, false, "pop" },
        { "plain page opened by address", true, false, false, false, false, "center" },
        { "plain page without router or page below", false, false, false, false, false, "" },
        { "own back step", true, true, false, false, true, "onBack" },
        { "own back step at the root", true, false, false, false, true, "onBack" },
        { "always to the center", true, true, true, false, true, "center" },
        { "always to the center without router", false, true, true, false, false, "pop" },
        { "center at the root, pushed over the center", true, true, false, true, false, "pop" },
        { "center at the root, opened by address", true, false, false, true, true, "center" },
    };
    for (const ScaffoldBackCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString did;
        MembershipPurchaseScaffoldOptions options;
        options.title = QStringLiteral("会员价目表");
        options.backToCenter = c.backToCenter;
        options.backToCenterWhenRoot = c.backToCenterWhenRoot;
        if (c.withOnBack)
            options.onBack = [&did] { did = QStringLiteral("onBack"); };
        MembershipPurchaseScaffold scaffold(std::move(options));
        MembershipRouteNavigation navigation;
        navigation.canPop = [&c] { return c.canPop; };
        navigation.pop = [&did] { did = QStringLiteral("pop"); };
        if (c.withRouter)
            navigation.openCenter = [&did] { did = QStringLiteral("center"); };
        scaffold.setNavigation(navigation);
        EXPECT_EQ(scaffold.appBar()->title(), QStringLiteral("会员价目表"));
        EXPECT_EQ(scaffold.appBar()->leadingTooltip(), QStringLiteral("返回"));
        scaffold.appBar()->leadingButton()->click();
        EXPECT_EQ(did, QString::fromLatin1(c.expected));
    }
}

TEST(MembershipPurchaseScaffoldTest, SafeBackPopsOrOpensTheCenterAndNeverFailsWithoutEither)
{
    QStringList did;
    MembershipRouteNavigation navigation;
    membershipSafeBack(navigation);
    membershipOpenCenter(navigation);
    EXPECT_TRUE(did.isEmpty());
    bool canPop = true;
    navigation.canPop = [&canPop] { return canPop; };
    navigation.pop = [&did] { did.append(QStringLiteral("pop")); };
    membershipOpenCenter(navigation); // no router: back instead
    navigation.openCenter = [&did] { did.append(QStringLiteral("center")); };
    membershipOpenCenter(navigation);
    canPop = false;
    membershipSafeBack(navigation);
    EXPECT_EQ(did, (QStringList { QStringLiteral("pop"), QStringLiteral("center"), QStringLiteral("center") }));
}

TEST(MembershipPurchaseScaffoldTest, RefreshesOnceAtATimeAndWaitsForTheRefreshToEnd)
{
    int started = 0;
    Completer<void> running;
    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("会员价目表");
    options.onRefresh = [&]() -> QCoro::Task<void> {
        ++started;
        return running.future();
    };
    MembershipPurchaseScaffold scaffold(std::move(options));
    ASSERT_NE(scaffold.refreshButton(), nullptr);
    scaffold.refreshButton()->click();
    EXPECT_TRUE(scaffold.isRefreshing());
    EXPECT_FALSE(scaffold.refreshButton()->isEnabled());
    scaffold.refresh();
    EXPECT_EQ(started, 1);
    running.complete();
    testsupport::runUntil([&] { return !scaffold.isRefreshing(); });
    EXPECT_TRUE(scaffold.refreshButton()->isEnabled());
    scaffold.refresh();
    EXPECT_EQ(started, 2);

    MembershipPurchaseScaffold still({ .title = QStringLiteral("完整会员权益") });
    EXPECT_EQ(still.refreshButton(), nullptr) << "a page without refresh has no refresh button";
}

} // namespace
