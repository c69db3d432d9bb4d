/*
 * Opens one change of one booking against a loopback server and checks what each viewer reads and
 * what each decision sends. The GET handlers answer from two editable records and the POST handler
 * stores each request and returns a replaceable reply, so a test shapes the service by changing
 * fixture fields before the page asks. A decision runs from a tapped button through a confirmation
 * dialog to a POST, and then to a new read of the change. Tests detect that last step by a growing
 * count of reads, and call settle before they touch the page again.
 */
#include "pages/companion/companion_change_detail_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_scaffold.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/companion/companion_change_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"
#include "support/shown_widgets.h"
#include "support/uuid_v4.h"
#include "viewmodels/companion/companion_change_detail_state.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The ids hold a slash on purpose: "c/1" has to travel as "c%2F1", a single path segment. An id
// put into the path unescaped would ask for "changes/c/1" and match no handler here.
const QString kDetailChangePath = QStringLiteral("/api/v1/companion/changes/c%2F1");
const QString kDetailChangesPath = QStringLiteral("/api/v1/companion/bookings/b%2F1/changes");

// The page on its holder against the loopback server, without a router.
class CompanionChangeDetailPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        // The record is read when the request arrives, not when the handler is registered, so a
        // test may edit it after SetUp and the next read carries the edit.
        net.server.on(QStringLiteral("GET"), kDetailChangePath, [this](const RecordedRequest &) { return FakeResponse::envelope(change); });
        net.server.on(QStringLiteral("GET"), kDetailChangesPath,
            [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "items", Json::array() } }); });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/b%2F1"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(booking); });
        // One prefix takes both the confirm and the decisions paths, so a write sent to the wrong
        // one is still recorded and fails on its path in the test.
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            return write;
        });
    }
    void TearDown() override { net.endRequests(); }

    std::unique_ptr<CompanionChangeDetailPage> open()
    {
        auto page = std::make_unique<CompanionChangeDetailPage>(
            std::make_unique<CompanionChangeDetailState>(container, QStringLiteral("b/1"), QStringLiteral("c/1")), nullptr);
        page->resize(440, 844);
        page->show();
        settle(*page);
        return page;
    }
    // Runs events until the page can be used again. A test that taps a second decision calls this
    // first, since the command of the first may still be running.
    static void settle(CompanionChangeDetailPage &page)
    {
        testsupport::runUntil([&] {
            const CompanionChangeDetailView &view = page.state()->state();
            using Body = CompanionChangeDetailView::Body;
            const Body body = page.state()->body();
            // Three conditions hold together: no command runs, the body has left changeRead, and a
            // body at bookingRead counts as settled only once its booking has stopped loading.
            return !view.commandRunning && body != Body::changeRead && (body != Body::bookingRead || !view.booking.isLoading());
        });
    }
    static QStringList texts(QWidget *root) { return testsupport::shownTexts(root); }
    static QPushButton *button(QWidget *root, const QString &name) { return testsupport::shownButton(root, name); }
    // Taps the decision and answers its dialog with the button of that text.
    void decide(CompanionChangeDetailPage &page, const QString &decision, const QString &answer)
    {
        // For "confirm" the button's name equals the dialog's, "companion-change-confirm". The two
        // are told apart by type, as the button is fetched as a QPushButton and the dialog as a
        // NuvoAlertDialog.
        QPushButton *tapped = button(&page, QStringLiteral("companion-change-") + decision);
        ASSERT_TRUE(tapped);
        QTest::mouseClick(tapped, Qt::LeftButton);
        NuvoAlertDialog *dialog = nullptr;
        testsupport::runUntil([&] {
            // A dialog closed before lingers until it is deleted.
            for (NuvoAlertDialog *open : page.findChildren<NuvoAlertDialog *>(QStringLiteral("companion-change-confirm")))
                if (open->isVisible())
                    dialog = open;
            return dialog != nullptr;
        });
        EXPECT_TRUE(texts(dialog).contains(CompanionChangeDetailPage::confirmTitle(decision)));
        // The answer is matched by its text, so "返回" and "确认" must stay exactly as the dialog
        // writes them; with no match nothing is tapped and the dialog stays open.
        for (QWidget *action : dialog->actions())
            if (auto *pushed = qobject_cast<QPushButton *>(action); pushed && pushed->text() == answer)
                QTest::mouseClick(pushed, Qt::LeftButton);
        // The dialog may be deleted while the events run. QPointer then turns null, so both a
        // hidden and a deleted dialog count as closed.
        const QPointer<NuvoAlertDialog> shown(dialog);
        testsupport::runUntil([&] { return !shown || !shown->isVisible(); });
    }
    // Tests compare this count with an earlier value instead of a fixed number, so they do not
    // depend on how many reads opening the page takes.
    [[nodiscard]] int changeReads() const { return net.server.requestCount(QStringLiteral("GET"), kDetailChangePath); }

    // Amounts are in hundredths, so -5000 shows as -¥50.00. One acceptance is a boolean and the
    // other the number 1, and the number must read as agreed too.
    Json change { { "id", "c/1" }, { "booking_id", "b/1" }, { "version", 4 }, { "status", "ready" }, { "reason", "<b>航班</b>改了" },
        { "start_at", "2027-03-05T02:00:00Z" }, { "end_at", "2027-03-05T04:30:00Z" }, { "difference_minor", 0 },
        { "provider_delta_minor", -5000 }, { "buyer_accepted", true }, { "provider_accepted", 1 },
        { "allowed_actions", Json::array({ "accept", "reject", "confirm", "pay" }) } };
    Json booking { { "id", "b/1" }, { "version", 2 }, { "viewer_role", "buyer" }, { "product_title", "外滩半日漫步" } };
    // Returned for every POST. A test that needs a refusal replaces it before it taps.
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> writes;
    // Declared before the container, whose initializer calls client() on it; reverse destruction
    // then takes the container down first.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// A change of another booking, or a viewer who is neither party, shows one line; each party sees its own costs and
// decisions, the times in Beijing time whatever the machine's zone, the reason as it was typed.
TEST_F(CompanionChangeDetailPageTest, EachViewerSeesWhatBelongsToIt)
{
    // The allowed actions are the same in each row, so the buttons differ by role and booking
    // alone. The staff member gets accept but no confirm or pay, although the change lists them,
    // and "b/2" hides everything from a buyer because the page was opened for "b/1".
    const struct {
        const char *what;
        const char *changeBooking;
        const char *role;
        const char16_t *line;
        const char16_t *absent;
        bool confirm;
        bool accept;
    } cases[] = {
        { "another booking's change", "b/2", "buyer", u"变更记录不存在或不属于当前订单", u"本次变更安排", false, false },
        { "a delegate", "b/1", "delegate", u"当前身份不可查看该变更记录", u"本次变更安排", false, false },
        { "no role", "b/1", "", u"当前身份不可查看该变更记录", u"本次变更安排", false, false },
        { "the buyer", "b/1", "buyer", u"本次费用无变化", u"本段约定报酬变化 -¥50.00", true, true },
        { "the staff member", "b/1", "provider", u"本段约定报酬变化 -¥50.00", u"本次费用无变化", false, true },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        change["booking_id"] = row.changeBooking;
        booking["viewer_role"] = row.role;
        const auto page = open();
        const QStringList shown = texts(page.get());
        EXPECT_TRUE(shown.contains(QString::fromUtf16(row.line))) << shown.join(u'|').toStdString();
        EXPECT_FALSE(shown.contains(QString::fromUtf16(row.absent)));
        EXPECT_EQ(button(page.get(), QStringLiteral("companion-change-confirm")) != nullptr, row.confirm);
        EXPECT_EQ(button(page.get(), QStringLiteral("companion-change-pay")) != nullptr, row.confirm);
        EXPECT_EQ(button(page.get(), QStringLiteral("companion-change-accept")) != nullptr, row.accept);
        if (row.accept) {
            // 02:00 UTC plus eight hours is 10:00 in Beijing, and 02:00 to 04:30 makes the 150
            // minutes of the next check.
            EXPECT_TRUE(shown.contains(QStringLiteral("开始时间 2027-03-05 10:00（北京时间）")));
            EXPECT_TRUE(shown.contains(QStringLiteral("服务时长 150分钟")));
            EXPECT_TRUE(shown.contains(QStringLiteral("变更原因：<b>航班</b>改了")));
            EXPECT_TRUE(shown.contains(QStringLiteral("服务人员：已同意")));
            EXPECT_TRUE(shown.contains(QStringLiteral("变更编号 c/1")));
        }
        // The rows share both ids, so the reads kept under them are dropped here; otherwise the
        // next row could be drawn from this row's booking and role.
        container.invalidate(companionChangeDetailProvider(QStringLiteral("c/1")));
        container.invalidate(companionBookingProvider(QStringLiteral("b/1")));
    }
}

// A confirm that costs nothing more asks first: "返回" sends and reloads nothing, "确认" posts the version alone
// to the confirm path and reads the change again. An acceptance posts its decision to the decisions path.
TEST_F(CompanionChangeDetailPageTest, ADecisionIsConfirmedThenSent)
{
    const auto page = open();
    int reads = changeReads();
    decide(*page, QStringLiteral("confirm"), QStringLiteral("返回"));
    // Gives a wrongly sent request time to arrive, without which the empty list and the unchanged
    // count would prove little.
    testsupport::runUntilIdle();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(changeReads(), reads);

    decide(*page, QStringLiteral("confirm"), QStringLiteral("确认"));
    testsupport::runUntil([&] { return changeReads() > reads; });
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/changes/c%2F1/confirm"));
    // Compares the whole body, so an extra field fails as well. The version is the 4 of the
    // change, not the 2 of the booking.
    EXPECT_EQ(*writes[0].json, (Json { { "expected_version", 4 } }));
    EXPECT_TRUE(testsupport::isUuidV4(writes[0].header("Idempotency-Key")));
    settle(*page);

    reads = changeReads();
    decide(*page, QStringLiteral("accept"), QStringLiteral("确认"));
    // Waits for the second write too, because the lines below index it. The served change is not
    // altered by a write, so the expected version is still 4.
    testsupport::runUntil([&] { return changeReads() > reads && writes.size() == 2; });
    EXPECT_EQ(writes[1].path, QStringLiteral("/api/v1/companion/changes/c%2F1/decisions"));
    EXPECT_EQ(*writes[1].json, (Json { { "expected_version", 4 }, { "decision", "accept" } }));
}

// A confirm or a pay of a change that costs more points to the phone app: nothing is sent, the change is read again.
TEST_F(CompanionChangeDetailPageTest, AChangeThatCostsMoreIsPaidInThePhoneApp)
{
    // Set before the page opens so that its first read has it: 4000 hundredths is the ¥40.00
    // checked below.
    change["difference_minor"] = 4000;
    const auto page = open();
    EXPECT_TRUE(texts(page.get()).contains(QStringLiteral("需要补付 ¥40.00")));
    for (const char *decision : { "confirm", "pay" }) {
        SCOPED_TRACE(decision);
        const int reads = changeReads();
        QTest::mouseClick(button(page.get(), QStringLiteral("companion-change-") + QLatin1String(decision)), Qt::LeftButton);
        // The new read shows that the tap has been handled; only then does the lack of a dialog
        // mean that none was opened for it.
        testsupport::runUntil([&] { return changeReads() > reads; });
        EXPECT_FALSE(page->findChild<NuvoAlertDialog *>(QStringLiteral("companion-change-confirm")));
        settle(*page);
    }
    EXPECT_TRUE(writes.isEmpty());
}

// A refused decision shows the service's message in the banner and reads the change again.
TEST_F(CompanionChangeDetailPageTest, ARefusedDecisionShowsInTheBanner)
{
    // The HTTP status is 200 and the refusal lies in the body's code, so this covers a failure the
    // transport does not report.
    write = FakeResponse::json(200, Json { { "code", 40904 }, { "message", "变更已更新，请刷新后重试" }, { "data", nullptr } });
    const auto page = open();
    const int reads = changeReads();
    decide(*page, QStringLiteral("reject"), QStringLiteral("确认"));
    // The banner and the new read are awaited together, as the test relies on no order between
    // them.
    testsupport::runUntil([&] { return changeReads() > reads && page->scaffold()->bannerShown(); });
    EXPECT_EQ(page->scaffold()->bannerText(), QStringLiteral("变更已更新，请刷新后重试"));
}

} // namespace
