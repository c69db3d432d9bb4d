/*
 * Checks what the availability section answers once the controller's reads have filled its
 * context. Each scenario sets the replies and the purchase switch first, then builds the
 * controller, runs a refresh and asks for the reasons and messages. The section's answers are
 * derived from state the reads leave behind, so the choice between refresh() and
 * refreshForPurchase() is part of a scenario. The replies live in the fixture and outlast a table
 * row, while controller and store are disposed at its end.
 */
#include "membership_purchase_controller_fixture.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <gtest/gtest.h>

namespace {

using namespace purchasecontrollertest;

// Signing in is asked for before the platform is named: the signed-out Windows row shows the
// sign-in reason. On the web the checkout may be opened although the same reason still forbids the
// purchase, so canOpenCheckout() must not be read as canPurchase().
TEST_F(PurchaseControllerFixture, PurchaseEntryOnThisDesktopAndOnTheWeb)
{
    struct Case {
        const char *name;
        MembershipPlatform platform;
        bool signedIn;
        const char *reason;
        bool canOpenCheckout;
    };
    const std::vector<Case> cases = {
        { "windows, signed in", MembershipPlatform::windows, true, "当前平台仅展示会员信息，会员购买仅支持 iOS 客户端", false },
        { "windows, signed out", MembershipPlatform::windows, false, "请登录当前购买归属账号后重试", false },
        { "web, signed in", MembershipPlatform::web, true, "当前平台仅展示会员信息，会员购买仅支持 iOS 客户端", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(true, c.platform, c.signedIn);
        run(controller->reads().refresh());
        EXPECT_EQ(controller->availability().purchaseEntryUnavailableReason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(controller->availability().purchaseUnavailableReason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(controller->availability().canOpenCheckout(), c.canOpenCheckout);
        EXPECT_FALSE(controller->availability().canCheckPurchase());
        EXPECT_FALSE(controller->availability().canPurchase());
        EXPECT_FALSE(controller->availability().purchaseState());
        // build() runs again for the next row, so this row's controller is shut down first and
        // then the store it worked on.
        controller->dispose();
        store->dispose();
    }
}

// Several reasons can hold at once and the earliest wins. In the "sales closed" row the
// eligibility is unread too, yet the closed sale is named; the unread eligibility shows only once
// switch, catalog and plan are in order.
TEST_F(PurchaseControllerFixture, OnIosTheFirstReasonThatAppliesIsShown)
{
    Json active = controllerStatus("rev-1");
    // Marked eligible so that the running membership alone causes the refusal; the waiting status
    // below does the same for its future interval.
    active["purchase_eligible"] = true;
    active["active_now"] = true;
    active["current_contiguous_interval"] = Json { { "start", "2024-05-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } };
    Json waiting = controllerStatus("rev-1");
    waiting["purchase_eligible"] = true;
    waiting["future_intervals"] = Json::array({ Json { { "start", "2024-06-01T00:00:00Z" }, { "end", "2024-07-01T00:00:00Z" } } });
    Json ineligible = controllerStatus("rev-1");
    const Json month = sellingPlan("membership_month", 1, true);
    struct Case {
        const char *name;
        bool purchaseSwitch;
        std::optional<Json> catalog; // none: the catalog read fails
        std::optional<Json> eligibility; // none: no eligibility read
        const char *reason;
    };
    const std::vector<Case> cases = {
        { "switch off", false, sellingCatalog(true, month), std::nullopt, "新购能力尚未就绪，请刷新或核对服务端销售配置" },
        { "catalog unreadable", true, std::nullopt, std::nullopt, "商品信息读取失败，请刷新重试" },
        { "sales closed", true, sellingCatalog(false, month), std::nullopt, "服务端暂未开放新购，请稍后重试" },
        { "plan missing", true, sellingCatalog(true, sellingPlan("membership_year", 12, true)), std::nullopt,
            "所选周期商品未提供，请刷新或选择其他周期" },
        { "plan not sellable", true, sellingCatalog(true, sellingPlan("membership_month", 1, false)), std::nullopt,
            "所选周期暂不可购买，请选择其他周期" },
        { "eligibility unread", true, sellingCatalog(true, month), std::nullopt, "购买资格尚未核实，请重新核对" },
        { "still a member", true, sellingCatalog(true, month), active, "当前会员仍有效，请前往订阅管理查看" },
        { "a future interval", true, sellingCatalog(true, month), waiting, "已有待生效会员时段，请先查看会员时段" },
        { "not eligible", true, sellingCatalog(true, month), ineligible,
            "当前账号暂不符合新购条件，请核对已有订阅或原购买进度" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        purchaseSwitch = c.purchaseSwitch;
        // The failure set by the "catalog unreadable" row would otherwise carry over and hide the
        // reasons of the rows after it.
        catalogFailure.reset();
        if (c.catalog)
            catalogReply = *c.catalog;
        else
            catalogFailure = controllerFailure(503);
        statusReply = c.eligibility.value_or(controllerStatus("rev-1"));
        build(true, MembershipPlatform::ios);
        // refresh() leaves the purchase eligibility unread and refreshForPurchase() reads it. That
        // is the difference between the "eligibility unread" row and the three after it.
        if (c.eligibility)
            run(controller->reads().refreshForPurchase());
        else
            run(controller->reads().refresh());
        EXPECT_EQ(controller->availability().purchaseEntryUnavailableReason(), QString::fromUtf8(c.reason));
        EXPECT_FALSE(controller->availability().canPurchase());
        controller->dispose();
        store->dispose();
    }
}

TEST_F(PurchaseControllerFixture, TheMessageNamesAFailedCatalogReadAndAReadRunningIsNamedFirst)
{
    purchaseSwitch = true;
    catalogFailure = controllerFailure(503);
    build(true, MembershipPlatform::ios);
    run(controller->reads().refresh());
    ASSERT_TRUE(controller->availability().message());
    EXPECT_EQ(*controller->availability().message(), QStringLiteral("服务器暂时不可用，请稍后重试"));
    EXPECT_EQ(controller->availability().purchaseReadErrorMessage(), controller->availability().message());
    EXPECT_FALSE(controller->context().catalogCurrent);

    catalogFailure.reset();
    // Keeps the catalog read under way long enough for the reason to be asked in the middle of it.
    catalogDelayMs = 150;
    // A QCoro task starts when called, so the refresh is already running on the next line; it is
    // awaited only after the reason was checked.
    auto running = controller->reads().refresh();
    EXPECT_EQ(controller->availability().purchaseEntryUnavailableReason(), QStringLiteral("正在刷新商品与会员状态"));
    testsupport::runTask(std::move(running));
    EXPECT_TRUE(controller->context().catalogCurrent);
    // The successful read also takes away the message the failed one left.
    EXPECT_FALSE(controller->availability().message());
}

} // namespace
