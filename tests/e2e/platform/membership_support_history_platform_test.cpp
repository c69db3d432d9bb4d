// The support screens after the form in the real app against the local platform: 林小雨 opens her support history,
// opens the question whose text holds markup (shown as text), the question that waits for more information with its
// supplement button, and an order's history without questions; then writes a supplement in its form from the detail,
// and sends a new question whose answer has to be checked on its receipt.
#include "e2e/platform/companion_journey.h"

#include "api/membership/membership_support_records.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_support_views.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_support_detail_page.h"
#include "pages/membership/membership_support_form_page.h"
#include "pages/membership/membership_support_history_page.h"
#include "pages/membership/membership_support_receipt_page.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/membership/membership_support_detail_state.h"
#include "viewmodels/membership/membership_support_form_controller.h"
#include "viewmodels/membership/membership_support_form_providers.h"
#include "viewmodels/membership/membership_support_form_state.h"
#include "viewmodels/membership/membership_support_history_state.h"

#include <QLabel>
#include <QPlainTextEdit>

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

    // A visible membership navigation row with this title.
    static bool showsRow(QWidget *root, const QString &title)
    {
        for (MembershipNavigationRow *row : root->findChildren<MembershipNavigationRow *>()) {
            if (row->isVisible() && row->title() == title)
                return true;
        }
        return false;
    }

    // A tap on the painted "查看处理详情" of the question's row, and the detail it opens.
    MembershipSupportDetailPage *openQuestion(MembershipSupportHistoryPage *history, const QString &requestId)
    {
        testsupport::runUntilSettled();
        PagedStore &store = *history->controller()->list();
        const qsizetype row = store.indexOfKey(requestId);
        EXPECT_GE(row, 0) << requestId.toStdString();
        NuvoListView *view = history->listView();
        // The model row of that question (status rows may stand above the questions).
        const auto *model = qobject_cast<const PagedListModel *>(view->model());
        EXPECT_TRUE(model);
        const QModelIndex index = model ? view->model()->index(model->rowOfItem(row), 0) : QModelIndex();
        // The content the row paints, and where its button sits.
        const auto content = index.data(MembershipSupportRequestDelegate::kContentRole).value<MembershipSupportSummaryContent>();
        EXPECT_EQ(content.requestId, requestId);
        const QRect open = MembershipSupportRequestDelegate::layoutFor(view->visualRect(index), content).button;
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
        const MembershipSupportHistoryView &state = history->controller()->state();
        return !state.loading && history->controller()->list()->count() == 3;
    });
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
    screenshot(QStringLiteral("membership-support-detail-markup"));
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

    // A refresh that cannot read the question keeps the last replies, unconfirmed, and holds the supplement back.
    ASSERT_TRUE(platform.armFaults({ QStringLiteral("http:GET /api/v1/me/membership-support-requests/:request_id=503") }));
    click(button(detail, QStringLiteral("刷新原请求")));
    waitFor([&] { return !detail->controller()->state().loading && detail->controller()->state().errorMessage; });
    testsupport::runUntilSettled();
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("最新状态尚待同步")));
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("请补充原设备上看到的会员到期时间和大致的付款时间，便于核对归属。")));
    append = button(detail, QStringLiteral("补充说明 · sr-10001-0002"));
    ASSERT_TRUE(append);
    EXPECT_FALSE(append->isEnabled());
    EXPECT_TRUE(button(detail, QStringLiteral("重新获取")));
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

TEST_F(MembershipSupportHistoryJourneyTest, ASupplementAndANewQuestionReachTheirReceipts)
{
    start();
    signInToHome(QStringLiteral("13800000001"), kSamplePassword);

    // A receipt opened for a form that sent nothing: no result, the history and the way back to the draft only.
    auto *empty = openPage<MembershipSupportReceiptPage>(QStringLiteral("/membership/support-receipt?request_id=sr-10001-0003"));
    ASSERT_TRUE(empty);
    waitFor([&] { return empty->controller()->capabilitiesReady() && !empty->controller()->loading(); });
    testsupport::runUntilSettled();
    EXPECT_TRUE(plainLabel(empty, QStringLiteral("尚未取得这次接收结果")));
    EXPECT_FALSE(button(empty, QStringLiteral("核对原请求")));
    EXPECT_FALSE(button(empty, QStringLiteral("查询处理结果")));
    EXPECT_TRUE(button(empty, QStringLiteral("返回草稿")));
    EXPECT_TRUE(showsRow(empty, QStringLiteral("我的购买支持")));
    EXPECT_EQ(empty->draftLocation(), AppRoutes::membershipSupportAppendPath(QStringLiteral("sr-10001-0003")));

    // The supplement to the question the service asked about, written in its form from the detail: the form closes
    // itself and the detail shows the supplement.
    const QString requestId = QStringLiteral("sr-10001-0002");
    auto *history = openPage<MembershipSupportHistoryPage>(AppRoutes::membershipSupportHistoryPath());
    ASSERT_TRUE(history);
    waitFor([&] { return !history->controller()->state().loading && history->controller()->list()->count() == 3; });
    MembershipSupportDetailPage *detail = openQuestion(history, requestId);
    ASSERT_TRUE(detail);
    // Pushes are one per 500 ms: a tap sooner after the detail opened is dropped, so tap until the form shows.
    waitFor([&] {
        if (dynamic_cast<MembershipSupportFormPage *>(router()->currentPage()))
            return true;
        click(button(detail, QStringLiteral("补充说明 · sr-10001-0002")));
        return dynamic_cast<MembershipSupportFormPage *>(router()->currentPage()) != nullptr;
    });
    EXPECT_EQ(router()->currentLocation(), AppRoutes::membershipSupportAppendPath(requestId));
    auto *form = dynamic_cast<MembershipSupportFormPage *>(router()->currentPage());
    waitFor([&] { return form->state().controller().requestReady() && !form->state().controller().loading(); });
    const QString supplementText = QStringLiteral("原设备显示到期时间 2026.12.31，付款约在 1 月 3 日晚上。");
    form->messageField()->setFocus();
    form->messageField()->insertPlainText(supplementText);
    waitFor([&] {
        QPushButton *submit = named(form, QStringLiteral("support-form-submit"));
        return submit && submit->isEnabled();
    });
    click(named(form, QStringLiteral("support-form-submit")));
    waitFor([&] { return router()->currentPage() == detail; });
    waitFor([&] { return detail->controller()->state().confirmed && !detail->controller()->state().loading; });
    testsupport::runUntilSettled();
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("我的补充")));
    EXPECT_TRUE(plainLabel(detail, supplementText));

    // The receipt of that supplement form, opened directly once the form is gone: nothing kept to show.
    auto *receipt = openPage<MembershipSupportReceiptPage>(AppRoutes::membershipSupportReceiptPath(std::nullopt, requestId));
    ASSERT_TRUE(receipt);
    waitFor([&] { return receipt->controller()->capabilitiesReady() && !receipt->controller()->loading(); });
    testsupport::runUntilSettled();
    EXPECT_EQ(receipt->scaffold()->appBar()->title(), QStringLiteral("支持处理状态"));
    EXPECT_TRUE(plainLabel(receipt, QStringLiteral("尚未取得这次接收结果")));
    EXPECT_EQ(receipt->draftLocation(), AppRoutes::membershipSupportAppendPath(requestId));

    // A new question whose send fails and whose first read-back fails: the receipt waits and offers the check only;
    // the check finds that the service does not know the operation, and the resend of the same command is accepted.
    ASSERT_TRUE(platform.armFaults({ QStringLiteral("http:POST /api/v1/me/membership-support-requests=503"),
        QStringLiteral("http:GET /api/v1/me/membership-support-operations/:operation_id=503") }));
    const SupportFormKey newQuestion(std::nullopt, std::nullopt);
    ProviderSubscription questionForm = container().listen(membershipSupportFormProvider(newQuestion), [](const auto &...) { });
    auto question = container().read(membershipSupportFormProvider(newQuestion).notifier());
    testsupport::runTask(question->refresh(), kStep);
    question->selectTopic(SupportTopic::refund);
    question->setMessage(QStringLiteral("<i>退款</i>申请后多久到账？"));
    testsupport::runTask(question->submit(), kStep);
    ASSERT_EQ(question->phase(), SupportSubmissionPhase::unknown);
    ASSERT_TRUE(question->pendingCommand());
    auto *accepted = openPage<MembershipSupportReceiptPage>(AppRoutes::membershipSupportReceiptPath(std::nullopt, std::nullopt));
    ASSERT_TRUE(accepted);
    waitFor([&] { return !question->loading() && !question->submitting(); });
    testsupport::runUntilSettled();
    EXPECT_TRUE(plainLabel(accepted, QStringLiteral("正在确认是否已接收")));
    EXPECT_TRUE(button(accepted, QStringLiteral("核对原请求")));
    EXPECT_FALSE(button(accepted, QStringLiteral("原样重试本次提交")));
    click(button(accepted, QStringLiteral("核对原请求")));
    waitFor([&] { return question->operationNotFound() && !question->submitting(); });
    testsupport::runUntilSettled();
    EXPECT_TRUE(plainLabel(accepted, QStringLiteral("尚未查到原操作，可使用原操作标识重试")));
    EXPECT_TRUE(button(accepted, QStringLiteral("核对原请求")));
    screenshot(QStringLiteral("membership-support-receipt-pending"), { .sizes = { QSize(440, 844) } });
    click(button(accepted, QStringLiteral("原样重试本次提交")));
    waitFor([&] { return question->phase() == SupportSubmissionPhase::accepted && !question->submitting(); });
    testsupport::runUntilSettled();
    ASSERT_TRUE(question->receipt());
    const QString newId = question->receipt()->requestId;
    EXPECT_TRUE(plainLabel(accepted, QStringLiteral("问题已受理")));
    EXPECT_TRUE(plainLabel(accepted, newId));
    EXPECT_FALSE(button(accepted, QStringLiteral("核对原请求")));
    EXPECT_TRUE(showsRow(accepted, QStringLiteral("我的购买支持")));
    screenshot(QStringLiteral("membership-support-receipt"));

    // Opened by its location, the receipt has nothing to pop: "返回草稿" puts the form in its place.
    click(button(accepted, QStringLiteral("返回草稿")));
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/membership/help"); });

    history = openPage<MembershipSupportHistoryPage>(AppRoutes::membershipSupportHistoryPath());
    ASSERT_TRUE(history);
    waitFor([&] { return !history->controller()->state().loading && history->controller()->list()->count() == 4; });
    EXPECT_EQ(history->controller()->items().first().requestId, newId);
}

} // namespace
} // namespace e2e
