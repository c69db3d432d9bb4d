/*
 * Tests the frame around the membership purchase pages: where its back button leads, how it guards
 * its refresh, and whether long notices get enough height. A scripted navigation takes the
 * router's place and records what it was asked, and a completer holds a refresh open until the
 * test ends it. The back tests read the outcome from those records or from a callback, so they
 * need no real pages to go to.
 */
#include "async/completer.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "support/run_task.h"
#include "support/scripted_page_navigation.h"

#include <QLabel>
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

// What the scripted navigation was asked: "pop" (the asking pop), "center" ("/membership"), or nothing.
QString scaffoldNavigationDid(const testsupport::ScriptedPageNavigation &navigation)
{
    // An asking pop is looked for first. Without one the visited addresses decide: a single
    // "/membership" means the center, none gives an empty string, and other visits are joined with
    // commas so that a failing check shows where it went.
    if (navigation.asks > 0)
        return QStringLiteral("pop");
    if (navigation.went == QStringList { QStringLiteral("/membership") })
        return QStringLiteral("center");
    return navigation.went.join(u',');
}

TEST(MembershipPurchaseScaffoldTest, GoesBackToTheCenterOnlyWhereItsFlagsAndTheRouterSaySo)
{
    // The rows show the precedence: backToCenter beats the page's own back step even when a page
    // lies below, and backToCenterWhenRoot beats it when nothing can be popped. After these come
    // onBack, then a pop, then the center. Without a router, the plain page and the
    // always-to-the-center page do nothing.
    const std::vector<ScaffoldBackCase> cases = {
        { "plain page pushed", true, true, false, false, false, "pop" },
        { "plain page opened by address", true, false, false, false, false, "center" },
        { "plain page without router or page below", false, false, false, false, false, "" },
        { "own back step", true, true, false, false, true, "onBack" },
        { "own back step at the root", true, false, false, false, true, "onBack" },
        { "always to the center", true, true, true, false, true, "center" },
        { "always to the center without router", false, true, true, false, false, "" },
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
        testsupport::ScriptedPageNavigation navigation;
        navigation.poppable = c.canPop;
        if (c.withRouter)
            scaffold.setNavigation(&navigation);
        EXPECT_EQ(scaffold.appBar()->title(), QStringLiteral("会员价目表"));
        EXPECT_EQ(scaffold.appBar()->leadingTooltip(), QStringLiteral("返回"));
        scaffold.appBar()->leadingButton()->click();
        // The callback writes did itself. An empty value means it did not run, and the
        // navigation's records tell what happened instead.
        if (did.isEmpty())
            did = scaffoldNavigationDid(navigation);
        EXPECT_EQ(did, QString::fromLatin1(c.expected));
    }
}

// Both helpers accept a null navigation. Of the three later calls to go back, just the first pops;
// a page that is not current, or that has nothing to pop to, leads to the center. With the one
// direct call to open it, that makes three visits and one pop.
TEST(MembershipPurchaseScaffoldTest, SafeBackPopsOrOpensTheCenterAndNeverFailsWithoutEither)
{
    QWidget page;
    membershipSafeBack(nullptr, &page);
    membershipOpenCenter(nullptr);
    testsupport::ScriptedPageNavigation navigation;
    membershipSafeBack(&navigation, &page);
    EXPECT_EQ(navigation.asks, 1) << "the page is shown and can be popped: the asking pop";
    membershipOpenCenter(&navigation);
    navigation.current = false;
    membershipSafeBack(&navigation, &page);
    navigation.current = true;
    navigation.poppable = false;
    membershipSafeBack(&navigation, &page);
    EXPECT_EQ(navigation.asks, 1);
    EXPECT_EQ(navigation.went,
        (QStringList { QStringLiteral("/membership"), QStringLiteral("/membership"), QStringLiteral("/membership") }));
}

TEST(MembershipPurchaseScaffoldTest, RefreshesOnceAtATimeAndWaitsForTheRefreshToEnd)
{
    int started = 0;
    Completer<void> running;
    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("会员价目表");
    // The refresh stays open until the completer is completed, which lets the test look at the
    // busy state.
    options.onRefresh = [&]() -> QCoro::Task<void> {
        ++started;
        return running.future();
    };
    MembershipPurchaseScaffold scaffold(std::move(options));
    ASSERT_NE(scaffold.refreshButton(), nullptr);
    scaffold.refreshButton()->click();
    EXPECT_TRUE(scaffold.isRefreshing());
    EXPECT_FALSE(scaffold.refreshButton()->isEnabled());
    // A refresh asked for while one runs is dropped, not queued: the count stays 1 here and goes
    // to 2, not 3, with the request after the first has ended.
    scaffold.refresh();
    EXPECT_EQ(started, 1);
    running.complete();
    // The end of the refresh may reach the scaffold through the event loop, so the test waits for
    // the flag instead of checking it at once.
    testsupport::runUntil([&] { return !scaffold.isRefreshing(); });
    EXPECT_TRUE(scaffold.refreshButton()->isEnabled());
    scaffold.refresh();
    EXPECT_EQ(started, 2);

    MembershipPurchaseScaffold still({ .title = QStringLiteral("完整会员权益") });
    EXPECT_EQ(still.refreshButton(), nullptr) << "a page without refresh has no refresh button";
}

TEST(MembershipPurchaseScaffoldTest, NoticesOfSeveralParagraphsShowEveryLineAtEveryWidth)
{
    const QString paragraph = QStringLiteral("会员可选择 6 款静态头像框：林间、暖金、海盐、花语、星雾、晚霞；同时佩戴 1 款，也可不佩戴。会员标识可独立隐藏。普通用户保留原头像。");
    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("完整会员权益");
    for (int i = 0; i < 8; ++i) { // taller than the window: the scroll area does not hand out spare height
        // The body holds three paragraphs split by line breaks, the middle one twice as long, so
        // the height it needs changes with the width.
        options.content.append(new MembershipNotice(
            QStringLiteral("会员标识与静态头像框"), QStringList { paragraph, paragraph + paragraph, paragraph }.join(u'\n')));
    }
    MembershipPurchaseScaffold scaffold(std::move(options));
    // The narrow size comes again after the wide one: a height kept from the wide layout, where
    // the text takes fewer lines, would then be too small.
    for (const QSize size : { QSize(440, 844), QSize(1440, 900), QSize(440, 844) }) {
        SCOPED_TRACE(size.width());
        scaffold.resize(size);
        scaffold.show();
        testsupport::runUntilSettled();
        for (QLabel *label : scaffold.column()->findChildren<QLabel *>()) {
            if (label->text().isEmpty() || !label->wordWrap())
                continue;
            // heightForWidth gives the height the wrapped text needs at the label's present width;
            // a lower label would cut off lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().left(8).toStdString();
        }
    }
}

} // namespace
