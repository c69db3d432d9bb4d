/*
 * Drives the membership support form as a user would, inside the app's router and against scripted
 * HTTP answers. SetUp installs the answers, signs user 42 in and starts the router; open() then
 * pushes a location and waits until the form has loaded. From there the tests click widgets found
 * by object name and compare what is on screen with the page's controller. The POST handler shares
 * a counter and an answer with the fixture, so a test can tell when a submission arrived. The
 * supplement test builds its page directly and leaves the router's stack alone.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_contact_card.h"
#include "components/membership/membership_navigation_row.h"
#include "main/app_entry.h"
#include "pages/membership/membership_support_form_page.h"
#include "pages/membership/membership_support_order_picker.h"
#include "pages/membership/membership_support_routes.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "services/payment/support_journal.h"
#include "support/run_task.h"
#include "utils/json_read.h"
#include "viewmodels/membership/membership_support_form_state.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

// One builder serves both the order list and the single-order answer, so a picked row and the
// order read back by id agree. The channel is the part that changes the form: "wechat_app" shows
// the WeChat wording, "apple_iap" brings the subscription row.
Json supportPageOrder(const QString &orderId, const char *channel = "wechat_app")
{
    return Json { { "order_id", JsonRead::toStd(orderId) }, { "product_id", "membership_month" }, { "channel", channel },
        { "kind", "paid_purchase" }, { "verification", "unverified" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "ready_to_launch" }, { "can_continue", true } };
}

class MembershipSupportFormPageTest : public ::testing::Test {
protected:
    NetworkClientFixture net;
    // Lives in memory and is made anew with each test's fixture, so nothing stored by one test
    // reaches the next.
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AppRouter> router;
    // Counts the submissions that reached the server, which may happen before the page has dealt
    // with the answer.
    int posts = 0;
    // A 503 settles nothing about the submission, so the command stays pending; the locked-draft
    // test depends on that. The handler reads this field when a request arrives, so a value set
    // any time before submitting takes effect.
    FakeResponse postAnswer = FakeResponse::json(503, Json { { "code", 50300 }, { "message", "忙" } });

    void SetUp() override
    {
        // Submission is enabled here, so a disabled submit button in a test comes from the form's
        // own state and not from this answer.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/support-capabilities"),
            FakeResponse::envelope(Json { { "unicode_version", "13.0.0" }, { "message_max_graphemes", 2000 },
                { "message_max_utf8_bytes", 16384 },
                { "topics", Json::array({ "payment_delivery", "restore_ownership", "refund", "subscription_management",
                                "membership_intervals", "other" }) },
                { "query_enabled", true }, { "submission_enabled", true } }));
        // The exact path answers the list only. Both channels are on the one page, and has_more
        // false ends the paging there.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders"),
            FakeResponse::envelope(Json { { "items", Json::array({ supportPageOrder(QStringLiteral("o-1")),
                                                          supportPageOrder(QStringLiteral("o-2"), "apple_iap") }) },
                { "has_more", false } }));
        // The trailing slash limits this to single orders. The last path segment is the id:
        // ".../payment-orders/o-2" gives "o-2" and so "apple_iap", any other id "wechat_app". Keep
        // this choice in step with the list above.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/"), [](const RecordedRequest &r) {
            const QString id = r.path.section(u'/', -1);
            return FakeResponse::envelope(supportPageOrder(id, id == u"o-2" ? "apple_iap" : "wechat_app"));
        });
        // Answers sr-1 whatever id is asked for. can_append is true and no order is linked, which
        // is the state the supplement test needs.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership-support-requests/"),
            [](const RecordedRequest &) {
                return FakeResponse::envelope(Json { { "request_id", "sr-1" }, { "order_id", nullptr }, { "topic", "refund" },
                    { "status", "needs_information" }, { "version", 2 }, { "received_at", "2024-05-01T00:00:00Z" },
                    { "updated_at", "2024-05-01T00:00:00Z" }, { "can_append", true }, { "updates", Json::array() } });
            });
        // The receipt screen reads a pending command's operation back as it opens: the service is still on it.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership-support-operations/"),
            [](const RecordedRequest &r) {
                // The id is echoed from the path because the tests do not know which operation id
                // the form sent.
                return FakeResponse::envelope(Json { { "operation_id", r.path.section(u'/', -1).toStdString() },
                    { "state", "processing" }, { "kind", "create_support_request" } });
            });
        // Without a trailing slash the prefix takes the creation path itself as well as anything
        // below it.
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/me/membership-support-requests"),
            [this](const RecordedRequest &) {
                ++posts;
                return postAnswer;
            });
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipSecureStoreProvider.overrideWithValue(std::static_pointer_cast<SecureStore>(secure)),
        });
        // The session is in place before the router is read and started, so the first page is
        // chosen for a signed-in user.
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
        AppEntry::registerBuiltInFeatures();
        router = container->read(routerRefProvider);
        router->start();
        runUntil([&] { return router->currentPage() != nullptr; });
        // The view has to be shown: isVisible() is false for children of a hidden window, and the
        // lookup helpers below skip such widgets.
        router->view()->resize(440, 844);
        router->view()->show();
    }

    // The fixture drops its router before the container it was read from. The net member is
    // declared first and so destroyed last, which keeps the client given to the container alive
    // longer than the container.
    void TearDown() override
    {
        router.reset();
        container.reset();
        net.endRequests();
    }

    // Returns the form once it is the current page, its journal is ready and its loading is over.
    // The cast gives null for any other page, so polling simply goes on. The pointer is only
    // borrowed: a test that closes the page watches it through a QPointer.
    MembershipSupportFormPage *open(const QString &location)
    {
        // The push's task is kept and not awaited, so the helper can go on while the page is still
        // open.
        pushed.emplace_back(router->push(location));
        MembershipSupportFormPage *page = nullptr;
        runUntil([&] {
            page = qobject_cast<MembershipSupportFormPage *>(router->currentPage());
            return page && page->state().controller().journalReady() && !page->state().controller().loading();
        });
        runUntilSettled();
        return page;
    }

    // Gives the first visible button of that name, or null when none is on screen. Tests use the
    // null to assert absence, so a hidden button counts as absent.
    static QPushButton *named(QWidget *root, const QString &name)
    {
        for (QPushButton *button : root->findChildren<QPushButton *>(name)) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }

    // Compares the whole label text, so a label that merely contains the words does not match.
    static bool shows(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    // Searches the whole window and not just the page, so that dialogs and pickers placed outside
    // the page's own tree are found. The default null name matches a W of any name.
    template<class W> W *shownChild(const QString &name = {})
    {
        for (W *widget : router->view()->window()->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // The button of the open dialog with this label.
    void answerDialog(const QString &name, const QString &label)
    {
        NuvoAlertDialog *dialog = nullptr;
        runUntil([&] { return (dialog = shownChild<NuvoAlertDialog>(name)) != nullptr; });
        // Actions that are not push buttons cast to null and are passed over. The loop is left
        // right after the click, since the answer may close the dialog and take its remaining
        // actions with it.
        for (QWidget *action : dialog->actions()) {
            auto *button = qobject_cast<QPushButton *>(action);
            if (button && button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                runUntilSettled();
                return;
            }
        }
        // Reached when the dialog opened without such a button. The test is marked as failed but
        // runs on.
        ADD_FAILURE() << "no action " << label.toStdString();
    }

    // Goes through the picker as a user does. The picker appears before its orders have loaded, so
    // the wait for the sheet is followed by one for the row, named for example
    // "support-order-o-2".
    void pickOrder(MembershipSupportFormPage *page, const QString &orderId)
    {
        QTest::mouseClick(named(page, QStringLiteral("support-form-choose-order")), Qt::LeftButton);
        MembershipSupportOrderPicker *picker = nullptr;
        runUntil([&] { return shownChild<MembershipSupportOrderPicker>() != nullptr; });
        runUntil([&] {
            picker = shownChild<MembershipSupportOrderPicker>();
            return picker && picker->findChild<MembershipNavigationRow *>(QStringLiteral("support-order-") + orderId);
        });
        auto *row = picker->findChild<MembershipNavigationRow *>(QStringLiteral("support-order-") + orderId);
        // Activating the row directly works even if it is scrolled out of sight, where a mouse
        // click would miss.
        row->activate();
        runUntilSettled();
    }

    // Holds one unfinished push per open(). Being declared last, it is destroyed before the
    // container and the network fixture.
    std::vector<QCoro::Task<QVariant>> pushed;
};

TEST_F(MembershipSupportFormPageTest, AnEmptyQuestionCannotBeSentAndSaysWhy)
{
    MembershipSupportFormPage *page = open(QStringLiteral("/membership/help"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(shows(page, QStringLiteral("请输入问题说明")));
    EXPECT_FALSE(named(page, QStringLiteral("support-form-submit"))->isEnabled());
    EXPECT_TRUE(shows(page, QStringLiteral("仅在当前账号、问题内容与支持接收能力均已确认后才能提交。当前草稿不会标为已受理。")));
    EXPECT_TRUE(page->findChild<MembershipContactCard *>());
    EXPECT_EQ(named(page, QStringLiteral("support-form-choose-order"))->text(), QStringLiteral("选择我的关联订单"));
    // Neither a subscription topic nor an App Store order is chosen yet, and either one brings
    // this row. The click below tries the topic; the order picker test covers the order.
    EXPECT_FALSE(page->findChild<MembershipNavigationRow *>(QStringLiteral("support-form-subscription-row")));
    QTest::mouseClick(named(page, QStringLiteral("support-topic-subscription_management")), Qt::LeftButton);
    runUntilSettled();
    EXPECT_TRUE(page->findChild<MembershipNavigationRow *>(QStringLiteral("support-form-subscription-row")))
        << "Apple 订阅管理说明 for subscription questions";
}

TEST_F(MembershipSupportFormPageTest, TheOrderPickerLinksAnOrderAndAsksBeforeReplacingIt)
{
    MembershipSupportFormPage *page = open(QStringLiteral("/membership/help"));
    pickOrder(page, QStringLiteral("o-1"));
    // Picking only names the order. The form reads it back by id, and the texts checked next
    // belong to a verified order.
    runUntil([&] { return page->state().controller().orderVerified(); });
    runUntilSettled();
    EXPECT_EQ(named(page, QStringLiteral("support-form-choose-order"))->text(), QStringLiteral("更换关联订单"));
    EXPECT_TRUE(shows(page, QStringLiteral("微信支付 · 手动续购")));

    pickOrder(page, QStringLiteral("o-1"));
    EXPECT_FALSE(shownChild<NuvoAlertDialog>(QStringLiteral("support-form-order-change-dialog"))) << "the same order asks nothing";

    pickOrder(page, QStringLiteral("o-2"));
    answerDialog(QStringLiteral("support-form-order-change-dialog"), QStringLiteral("保留原单"));
    // Keeping the old order must leave nothing of o-2 behind, so that picking it again asks once
    // more.
    EXPECT_EQ(page->state().controller().orderId(), QStringLiteral("o-1"));
    pickOrder(page, QStringLiteral("o-2"));
    answerDialog(QStringLiteral("support-form-order-change-dialog"), QStringLiteral("更换订单"));
    // The id alone is not enough to wait for: the row below depends on the new order's channel,
    // which is known once loading is over. No topic was clicked here, so the row can only come
    // from the order.
    runUntil([&] { return page->state().controller().orderId() == QStringLiteral("o-2") && !page->state().controller().loading(); });
    runUntilSettled();
    EXPECT_TRUE(page->findChild<MembershipNavigationRow *>(QStringLiteral("support-form-subscription-row")))
        << "an App Store order";
}

// An order given in the location is fixed: a row shows it in place of the choose button. open()
// has already waited for loading, so the order must be verified at once.
TEST_F(MembershipSupportFormPageTest, AFormAboutAnOrderOffersNoPicker)
{
    MembershipSupportFormPage *page = open(QStringLiteral("/membership/help?order_id=o-1"));
    EXPECT_FALSE(named(page, QStringLiteral("support-form-choose-order")));
    EXPECT_TRUE(page->state().controller().orderVerified());
    EXPECT_TRUE(page->findChild<MembershipNavigationRow *>(QStringLiteral("support-form-order-row")));
}

// Every way of dropping the form asks about an unsent draft first: its own back, a location gone to from
// elsewhere (a clicked notification) and a tab switch. "继续编辑" keeps page and draft, "放弃本次草稿" empties the
// draft and lets the navigation through.
TEST_F(MembershipSupportFormPageTest, LeavingAnUnsentDraftAsksFirst)
{
    // Each case pairs a way to leave with the path it must end on. Only the bar's back works
    // through the page; the other two act on the router, so the question has to come from a guard
    // the router consults.
    const struct {
        const char *name;
        std::function<void(MembershipSupportFormPage *)> leave;
        const char *landing;
    } cases[] = {
        { "the bar's back", [](MembershipSupportFormPage *page) { page->leave(); }, "/home" },
        { "a location from elsewhere", [this](MembershipSupportFormPage *) { router->go(QStringLiteral("/messages")); },
            "/messages" },
        { "a tab switch", [this](MembershipSupportFormPage *) { router->goBranch(4, false); }, "/mine" },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // Every round starts from /home, which is also why the bar's back is expected to land
        // there.
        router->go(QStringLiteral("/home"));
        runUntilSettled();
        MembershipSupportFormPage *page = open(QStringLiteral("/membership/help"));
        ASSERT_TRUE(page);
        // Turns null when the page is destroyed, which is how the end of a discard is noticed. The
        // raw pointer must not be used after that.
        const QPointer<MembershipSupportFormPage> guard(page);
        page->messageField()->insertPlainText(QStringLiteral("还没写完"));
        runUntilSettled();

        each.leave(page);
        NuvoAlertDialog *asking = nullptr;
        runUntil([&] { return (asking = shownChild<NuvoAlertDialog>(QStringLiteral("support-form-leave-dialog"))) != nullptr; });
        // Keeping the draft is the primary action, discarding it the other one.
        ASSERT_EQ(asking->actions().size(), 2);
        EXPECT_EQ(qobject_cast<QPushButton *>(asking->actions().first())->text(), QStringLiteral("放弃本次草稿"));
        EXPECT_EQ(qobject_cast<QPushButton *>(asking->actions().last())->text(), QStringLiteral("继续编辑"));
        answerDialog(QStringLiteral("support-form-leave-dialog"), QStringLiteral("继续编辑"));
        // The very same page object has to be current: a new form at the same location would have
        // lost the draft.
        ASSERT_EQ(router->currentPage(), page);
        EXPECT_EQ(page->state().controller().message(), QStringLiteral("还没写完"));

        // The second attempt shows that declining once did not switch the question off.
        each.leave(page);
        answerDialog(QStringLiteral("support-form-leave-dialog"), QStringLiteral("放弃本次草稿"));
        runUntil([&] { return !guard; });
        // Only the path is compared, so a query in the location would not matter.
        EXPECT_EQ(QUrl(router->currentLocation()).path(), QString::fromLatin1(each.landing));
    }
}

// Once a submission is pending, the text belongs to that command. It can no longer be edited, and
// leaving loses nothing, so no question is asked.
TEST_F(MembershipSupportFormPageTest, APendingCommandLocksTheDraftAndLeavesWithoutAsking)
{
    MembershipSupportFormPage *page = open(QStringLiteral("/membership/help"));
    const QPointer<MembershipSupportFormPage> guard(page);
    page->messageField()->insertPlainText(QStringLiteral("重复扣款"));
    runUntilSettled();
    QTest::mouseClick(named(page, QStringLiteral("support-form-submit")), Qt::LeftButton);
    // The count rises while the server is still answering, so the wait also covers the
    // controller's handling of that answer.
    runUntil([&] { return posts == 1 && !page->state().controller().submitting(); });
    // The receipt opened on top; back to the form.
    router->pop();
    runUntil([&] { return router->currentPage() == guard.data(); });
    // Waits for the topic button as well as the notice, because the checks below dereference it.
    runUntil([&] { return shows(page, QStringLiteral("这次提交仍需核对")) && named(page, QStringLiteral("support-topic-refund")); });
    EXPECT_TRUE(page->messageField()->isReadOnly());
    EXPECT_FALSE(named(page, QStringLiteral("support-topic-refund"))->isEnabled());
    EXPECT_FALSE(named(page, QStringLiteral("support-form-choose-order"))->isEnabled());
    page->leave();
    runUntil([&] { return router->currentPage() != guard.data(); });
    // Checked only after the form has gone, when a question would already have held it back.
    EXPECT_FALSE(shownChild<NuvoAlertDialog>(QStringLiteral("support-form-leave-dialog")));
}

TEST_F(MembershipSupportFormPageTest, ASupplementShowsItsQuestionOnly)
{
    // Built by the route's own page builder with a request id and no order. The test owns the
    // widget, so it is destroyed before TearDown releases the router and the container.
    std::unique_ptr<QWidget> built(MembershipSupportRoutes::formPage(
        QPointer<AppRouter>(router.get()), *container, std::nullopt, QStringLiteral("sr-1")));
    auto *page = qobject_cast<MembershipSupportFormPage *>(built.get());
    ASSERT_TRUE(page);
    page->resize(440, 844);
    page->show();
    // open() is not used here, so its wait is missing too; the refresh is run to its end to have
    // the request loaded before the checks.
    runTask(page->state().controller().refresh());
    runUntilSettled();
    EXPECT_EQ(page->frame()->appBar()->title(), QStringLiteral("补充原问题"));
    EXPECT_TRUE(shows(page, QStringLiteral("补充说明")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("support-form-request")));
    EXPECT_FALSE(page->findChild<MembershipContactCard *>());
    EXPECT_FALSE(named(page, QStringLiteral("support-topic-refund")));
    EXPECT_FALSE(named(page, QStringLiteral("support-form-choose-order")));
    EXPECT_EQ(named(page, QStringLiteral("support-form-submit"))->text(), QStringLiteral("提交补充"));
}

} // namespace
