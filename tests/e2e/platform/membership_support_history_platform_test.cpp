// The support screens after the form in the real app against the local platform: 林小雨 opens her support history,
// opens the question whose text holds markup (shown as text), the question that waits for more information with its
// supplement button, and an order's history without questions.
#include "e2e/platform/companion_journey.h"

#include "api/membership/membership_support_records.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_support_views.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_support_detail_page.h"
#include "pages/membership/membership_support_history_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/membership/membership_support_detail_controller.h"
#include "viewmodels/membership/membership_support_history_controller.h"

#include <QLabel>

namespace e2e {
namespace {

const QString kSupportMarkup = QStringLiteral(
    "<b>会员徽章</b>显示成了 <a href=\"https://example.com\">链接</a> &amp; <img src=x>，这是正常的吗？");

class MembershipSupportHistoryJourneyTest : public CompanionJourneyTest {
protected:
    // A visible label that reads the text exactly and shows it as plain text.
    static QLabel *plainLabel(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return label->textFormat() == Qt::PlainText ? label : nullptr;
        }
        return nullptr;
    }

    // A tap on the painted "查看处理详情" of the question's row, and the detail it opens.
    MembershipSupportDetailPage *openQuestion(MembershipSupportHistoryPage *history, const QString &requestId)
    {
        testsupport::runUntilSettled();
        PagedStore &store = *history->controller()->list();
        const qsizetype row = store.indexOfKey(requestId);
        EXPECT_GE(row, 0) << requestId.toStdString();
        NuvoListView *view = history->listView();
        const QModelIndex index = view->model()->index(int(row), 0);
        const auto *request = pagedItem<SupportRequest>(store, row);
        const QRect open = MembershipSupportRequestDelegate::layoutFor(view->visualRect(index),
            MembershipSupportSummaryContent::of(*request, SupportWire::topicLabel(request->topic))).button;
        EXPECT_TRUE(open.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, open.center());
        waitFor([&] { return dynamic_cast<MembershipSupportDetailPage *>(router()->currentPage()) != nullptr; });
        EXPECT_EQ(router()->currentLocation(), AppRoutes::membershipSupportRequestPath(requestId));
        auto *detail = dynamic_cast<MembershipSupportDetailPage *>(router()->currentPage());
        waitFor([&] { return detail->controller()->state().confirmed; });
        testsupport::runUntilSettled();
        return detail;
    }
};

TEST_F(MembershipSupportHistoryJourneyTest, TheMemberFollowsHerQuestionsAndTheirReplies)
{
    start();
    signInToHome(QStringLiteral("13800000001"), kSamplePassword);

    auto *history = openPage<MembershipSupportHistoryPage>(QStringLiteral("/membership/support"));
    ASSERT_TRUE(history);
    waitFor([&] {
        const MembershipSupportHistoryState &state = history->controller()->state();
        return !state.loading && history->controller()->list()->count() == 3; });
    EXPECT_EQ(history->scaffold()->appBar()->title(), QStringLiteral("我的购买支持"));
    EXPECT_TRUE(button(history, QStringLiteral("刷新支持记录")));
    EXPECT_FALSE(button(history, QStringLiteral("加载更多支持记录")));
    screenshot(QStringLiteral("membership-support-history"));

    // The question whose text holds markup: shown literally, no reply yet.
    MembershipSupportDetailPage *detail = openQuestion(history, QStringLiteral("sr-10001-0003"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->scaffold()->appBar()->title(), QStringLiteral("支持处理详情"));
    EXPECT_TRUE(plainLabel(detail, kSupportMarkup));
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("我的问题")));
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("已受理")) || detail->findChild<MembershipSupportStatus *>());
    EXPECT_FALSE(button(detail, QStringLiteral("补充说明 · sr-10001-0003")));
    EXPECT_TRUE(button(detail, QStringLiteral("刷新原请求")));
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == history && !history->controller()->state().loading; });

    // The question the service asks more about: its reply, and the supplement while the question is confirmed.
    detail = openQuestion(history, QStringLiteral("sr-10001-0002"));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("支持回复")));
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("请补充原设备上看到的会员到期时间和大致的付款时间，便于核对归属。")));
    QPushButton *append = button(detail, QStringLiteral("补充说明 · sr-10001-0002"));
    ASSERT_TRUE(append);
    EXPECT_TRUE(append->isEnabled());
    screenshot(QStringLiteral("membership-support-detail"));
    ASSERT_TRUE(router()->pop());

    // An order's own history, and an order without questions.
    auto *forOrder = openPage<MembershipSupportHistoryPage>(AppRoutes::membershipSupportHistoryPath(QStringLiteral("mo-20250301-10001")));
    ASSERT_TRUE(forOrder);
    waitFor([&] { return !forOrder->controller()->state().loading && forOrder->controller()->list()->count() == 1; });
    EXPECT_EQ(forOrder->scaffold()->appBar()->title(), QStringLiteral("本单支持记录"));
    auto *none = openPage<MembershipSupportHistoryPage>(AppRoutes::membershipSupportHistoryPath(QStringLiteral("mo-none")));
    ASSERT_TRUE(none);
    waitFor([&] { return none->controller()->state().readGeneration > 0 && !none->controller()->state().loading; });
    EXPECT_EQ(none->scaffold()->appBar()->title(), QStringLiteral("本单支持记录"));
    EXPECT_TRUE(plainLabel(none, QStringLiteral("暂无支持记录")));
}

} // namespace
} // namespace e2e
