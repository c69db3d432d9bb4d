// The order detail and purchase progress screens against the local platform: an order's facts, conclusion and
// links, the remaining payment time of an order that still awaits payment, an order's support questions, and the
// progress of an order whose payment is still being verified.

#include "e2e/platform/membership_screens_journey.h"

#include "api/membership/membership_support_records.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "pages/membership/membership_order_detail_page.h"
#include "pages/membership/membership_order_facts.h"
#include "pages/membership/membership_order_pages.h"
#include "pages/membership/membership_purchase_progress_page.h"
#include "pages/membership/membership_support_history_page.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"
#include "viewmodels/membership/membership_support_history_state.h"

#include "viewmodels/membership/orders_history_controller.h"

#include <QPushButton>
#include <QRegularExpression>

namespace {

using namespace e2e;

using MembershipOrderDetailJourneyTest = MembershipScreensJourneyTest;

// A wait that taps again while the navigator's half-second guard refuses a tap that came too soon after the last
// push, as a user would.
std::function<bool()> orderJourneyTapping(std::function<void()> tap, std::function<bool()> reached)
{
    // The arrival check comes first, so no tap lands on the page already reached, and it runs
    // again after the tap, so a page that opens at once ends the wait in the same round. The tap
    // can run many times and must therefore be harmless to repeat. Both callables are moved into
    // the closure, but what they capture by reference still belongs to the caller, so the closure
    // has to be used while those locals live.
    return [tap = std::move(tap), reached = std::move(reached)] {
        if (reached())
            return true;
        tap();
        return reached();
    };
}

// Returns the value of the first row whose label equals the caption. Null facts and an absent
// caption both give an empty string, so a missing row shows up as a failed comparison with the
// expected text, not as a crash.
QString orderJourneyFact(const MembershipOrderFacts *facts, const QString &caption)
{
    if (!facts)
        return {};
    for (const auto &[label, value] : facts->rows()) {
        if (label == caption)
            return value;
    }
    return {};
}

TEST_F(MembershipOrderDetailJourneyTest, AnOrderShowsItsVerifiedFactsAndLeadsToItsHelpAndProgress)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    // From the purchase history: the first tab's yearly purchase.
    fireAndForget(router()->push(QStringLiteral("/membership/orders")));
    waitFor([&] { return dynamic_cast<MembershipPurchaseHistoryPage *>(router()->currentPage()) != nullptr; });
    auto *history = dynamic_cast<MembershipPurchaseHistoryPage *>(router()->currentPage());
    // The page is current before its list has been read. The tab may still be null, and loaded
    // alone could be true during another read, so the wait also asks for loading to be over.
    waitFor([&] {
        MembershipHistoryTab *all = history->tab(OrderHistoryFilter::all);
        return all && all->controller()->state().loaded && !all->controller()->state().loading;
    });
    history->tab(OrderHistoryFilter::all)->openOrder(QStringLiteral("mo-20261124-0017"));
    waitFor([&] { return dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
    // Both pointers are dereferenced below, and the page can be current before either exists.
    waitFor([&] { return page->facts() != nullptr && page->primaryButton() != nullptr; });
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("订单详情"));
    EXPECT_EQ(page->facts()->heading(), QStringLiteral("年会员 · Apple"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("订单编号")), QStringLiteral("mo-20261124-0017"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("原实付")), QStringLiteral("CNY 168.00"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("支付状态")), QStringLiteral("付款已核验"));
    // A verified payment does not settle the other facts: the order's benefit and its delivery
    // interval keep their own pending texts.
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("本单当前权益")), QStringLiteral("待核验"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("原交付区间")), QStringLiteral("待同步"));
    // A notice is one string of heading, line break and body. contains() on the list compares
    // whole entries, so the full text has to match, not a part of it.
    EXPECT_TRUE(page->notices().contains(
        QStringLiteral("购买成功\n本次购买权益已入账，可在会员中心查看权益与有效期。")));
    EXPECT_EQ(page->primaryButton()->text(), QStringLiteral("返回会员中心"));
    screenshot(QStringLiteral("membership-order-detail"));

    // The wait looks at the start of the location only, so a wrong or missing order_id is reported
    // by the exact comparison below instead of holding up the wait.
    waitFor(orderJourneyTapping([&] { page->openLink(QStringLiteral("这笔订单需要帮助")); },
        [&] { return router()->currentLocation().startsWith(QStringLiteral("/membership/help")); }));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/membership/help?order_id=mo-20261124-0017"));
    ASSERT_TRUE(router()->pop());
    // Comparing pointers shows that the same page object is back, which is why page can be used
    // again for the next link.
    waitFor([&] { return router()->currentPage() == page; });

    waitFor(orderJourneyTapping([&] { page->openLink(QStringLiteral("查看原单进度")); },
        [&] { return dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage()) != nullptr; }));
    auto *progress = dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage());
    waitFor([&] { return progress->facts() != nullptr; });
    EXPECT_EQ(progress->heading(), QStringLiteral("购买成功"));
    EXPECT_EQ(progress->primaryButton()->text(), QStringLiteral("返回会员中心"));
    EXPECT_FALSE(progress->links().contains(QStringLiteral("返回会员中心"))) << "no second way back to the center";
    // Two pops unwind the stack from progress to detail to history. The history page object is
    // needed again below, while page is not touched after the second pop.
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == page; });
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == history; });

    // The order whose texts hold markup shows them literally.
    waitFor(orderJourneyTapping([&] { history->tab(OrderHistoryFilter::all)->openOrder(QStringLiteral("<b>mo-20261217-markup")); },
        [&] { return dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage()) != nullptr; }));
    // The page is looked up anew in each round, and its facts are awaited separately because they
    // can arrive after the page itself.
    waitFor([&] {
        auto *markup = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
        return markup && markup->facts() != nullptr;
    });
    auto *markup = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
    // The tag has to be part of the value, so text that was stripped or interpreted on its way to
    // the facts would fail here.
    EXPECT_EQ(orderJourneyFact(markup->facts(), QStringLiteral("订单编号")), QStringLiteral("<b>mo-20261217-markup"));
    EXPECT_EQ(markup->facts()->heading(), QStringLiteral("会员购买 · 支付宝"));
    screenshot(QStringLiteral("membership-order-detail-markup"));

    // An order of nobody's: no number and no amount.
    fireAndForget(router()->push(QStringLiteral("/membership/orders/mo-unknown")));
    // The page being left is an order detail page too, so its type cannot tell whether the new one
    // has arrived. The notice for an unreadable order can.
    waitFor([&] {
        auto *missing = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
        return missing && missing->notices().contains(QStringLiteral(
                              "尚未获取本人订单\n请确认当前账号并重新读取，不显示未核验的订单编号或金额。"));
    });
    auto *missing = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
    EXPECT_EQ(missing->facts(), nullptr);
    EXPECT_EQ(missing->feedback()->shownText(), QStringLiteral("订单暂时无法读取，请重试或核对账号权限。"));
    screenshot(QStringLiteral("membership-order-detail-missing"));
}

// The notice that names the remaining payment time, and that time ("mm:ss"), or none.
std::optional<QString> orderJourneyRemaining(const MembershipOrderDetailPage *page)
{
    // Built once, since the polling below calls this function over and over. The pattern spans the
    // whole notice: any one-line heading, then the sentence with the time. A second line of
    // "原订单可在剩余 14:37 内继续付款。超过时间需重新购买。" gives "14:37".
    static const QRegularExpression remaining(
        QStringLiteral("^[^\n]+\n原订单可在剩余 (\\d\\d:\\d\\d) 内继续付款。超过时间需重新购买。$"));
    for (const QString &notice : page->notices()) {
        const QRegularExpressionMatch match = remaining.match(notice);
        if (match.hasMatch())
            return match.captured(1);
    }
    // No value means that no notice names a time, which callers must check before dereferencing.
    return std::nullopt;
}

TEST_F(MembershipOrderDetailJourneyTest, AnOrderAwaitingPaymentCountsDownItsWindowAndAnOrderLeadsToItsQuestions)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    // The order created a few minutes ago and not paid yet: its fifteen-minute window is still open.
    fireAndForget(router()->push(QStringLiteral("/membership/orders/mo-20261219-0001")));
    waitFor([&] { return dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
    waitFor([&] { return page->facts() != nullptr && orderJourneyRemaining(page).has_value(); });
    const QString first = *orderJourneyRemaining(page);
    // Strings can be compared here because "mm:ss" has a fixed width with leading zeros, so text
    // order is time order: "09:59" < "10:00" < "14:37". With a fifteen-minute window, the two
    // bounds accept an order created less than five minutes ago.
    EXPECT_GT(first, QStringLiteral("10:00"));
    EXPECT_LE(first, QStringLiteral("15:00"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("支付状态")), QStringLiteral("结果待核验"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("原实付")), QStringLiteral("金额信息待同步"));
    // The time counts down while the page is shown.
    waitFor([&] {
        // A value is required as well as a smaller one, so a notice that disappears does not pass
        // for a countdown. Starting from "14:37", the wait ends at "14:36" or any later reading.
        const std::optional<QString> now = orderJourneyRemaining(page);
        return now && *now < first;
    });
    screenshot(QStringLiteral("membership-order-detail-countdown"));
    ASSERT_TRUE(router()->pop());

    // The order the sample's first support question is about: "本单支持记录" lists that question alone.
    fireAndForget(router()->push(QStringLiteral("/membership/orders/mo-20250301-10001")));
    waitFor([&] {
        auto *asked = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
        return asked && asked->facts() != nullptr;
    });
    auto *asked = dynamic_cast<MembershipOrderDetailPage *>(router()->currentPage());
    // The page before this one had the same type, so the order number is what ties these facts to
    // the order just opened.
    EXPECT_EQ(orderJourneyFact(asked->facts(), QStringLiteral("订单编号")), QStringLiteral("mo-20250301-10001"));
    waitFor(orderJourneyTapping([&] { asked->openLink(QStringLiteral("本单支持记录")); },
        [&] { return dynamic_cast<MembershipSupportHistoryPage *>(router()->currentPage()) != nullptr; }));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/membership/support?order_id=mo-20250301-10001"));
    auto *questions = dynamic_cast<MembershipSupportHistoryPage *>(router()->currentPage());
    waitFor([&] {
        // Loading must be over and the count exactly one; a list that also held other orders'
        // questions would never meet this condition.
        const MembershipSupportHistoryView &state = questions->controller()->state();
        return !state.loading && questions->controller()->list()->count() == 1;
    });
    const QList<SupportRequest> listed = questions->controller()->items();
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().requestId, QStringLiteral("sr-10001-0001"));
    // The question carries its own order id, so this checks the entry itself and not just the
    // query in the location.
    EXPECT_EQ(listed.front().orderId, QStringLiteral("mo-20250301-10001"));
    screenshot(QStringLiteral("membership-order-support-questions"));
}

// Opens the same page type twice, first by the location without an order and then by the one that
// names an order. The first page is popped in between, and each wait asks for content that belongs
// to its own case.
TEST_F(MembershipOrderDetailJourneyTest, ThePendingOrdersProgressWarnsAgainstPayingTwice)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    // Without any purchase and before any order was read, the page offers the one safe check.
    fireAndForget(router()->push(QStringLiteral("/membership/purchase-progress")));
    waitFor([&] {
        auto *none = dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage());
        // The heading is part of the condition, so the button and notices are read only once the
        // page has reached its conclusion for the case without an order.
        return none && !none->holder()->orderId() && none->heading() == QStringLiteral("订单结果待核对");
    });
    auto *none = dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage());
    EXPECT_EQ(none->primaryButton()->text(), QStringLiteral("核对订单结果"));
    EXPECT_TRUE(none->notices().contains(
        QStringLiteral("请勿重复付款\n暂时无法确认本次订单处理结果，请先核对原操作，不要重新发起购买。")));
    screenshot(QStringLiteral("membership-purchase-progress-none"));
    ASSERT_TRUE(router()->pop());

    // The progress of an order whose payment is still being verified.
    fireAndForget(router()->push(QStringLiteral("/membership/purchase-progress/mo-20261126-0014")));
    waitFor([&] { return dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage());
    // Facts may be present while a read is still running. Waiting for loading to end as well keeps
    // the checks below from reading a state that is about to change.
    waitFor([&] { return page->facts() != nullptr && !page->holder()->state().loading; });
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("开通进度"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("支付状态")), QStringLiteral("结果待核验"));
    EXPECT_EQ(orderJourneyFact(page->facts(), QStringLiteral("原实付")), QStringLiteral("金额信息待同步"));
    EXPECT_FALSE(page->notices().isEmpty());
    EXPECT_TRUE(page->links().contains(QStringLiteral("查看订单详情")));
    // For this pending order the way back to the center is among the links. For the paid order in
    // the first test it is the primary button and must be absent from the links.
    EXPECT_TRUE(page->links().contains(QStringLiteral("返回会员中心")));
    // The notices are joined first so that the phrase is found inside any of them; contains() on
    // the list itself would match only a notice equal to the phrase, and this check would then
    // pass too easily.
    EXPECT_FALSE(page->notices().join(u'\n').contains(QStringLiteral("保留原购买请求"))) << "no App Store request here";
    screenshot(QStringLiteral("membership-purchase-progress-pending"));

    // The full location is compared, so the link has to lead to the detail of this very order and
    // not merely to some order detail page.
    waitFor(orderJourneyTapping([&] { page->openLink(QStringLiteral("查看订单详情")); },
        [&] { return router()->currentLocation() == QStringLiteral("/membership/orders/mo-20261126-0014"); }));
}

} // namespace
