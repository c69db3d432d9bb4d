/*
 * Shows the two pages of a claim against a loopback server: the progress page, drawn once for each
 * booking status, and the request page, where a claim is sent and refused. Both GET handlers
 * answer from one shared record, so a test sets status and allowed actions there before it builds
 * a page. The progress test only reads, while the refusal test clicks the claim button, waits for
 * the dialog and checks that one POST was sent.
 */
#include "pages/companion/companion_claim_progress_page.h"
#include "pages/companion/companion_request_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_scaffold.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"
#include "viewmodels/companion/companion_claim_progress_state.h"
#include "viewmodels/companion/companion_request_state.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The pages read from the loopback server and are shown without a router: what they draw, not where they lead.
class CompanionClaimPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        // The open request and the booking share the id "q1" and the same record, read at request
        // time; an edit to the record reaches whichever page reads next.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/open-requests/q1"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(record); });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/q1"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(record); });
        // Counts every write under the prefix, so a claim sent twice would show in the count,
        // whatever its path.
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &) {
            ++writes;
            return write;
        });
    }
    void TearDown() override { net.endRequests(); }

    // Visibility is judged relative to the page, so labels count even when the page itself was
    // never shown, as in the progress test; what the page hides explicitly is left out.
    static QStringList texts(QWidget *page)
    {
        QStringList shown;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisibleTo(page) && !label->text().isEmpty())
                shown.append(label->text());
        return shown;
    }
    // Null stands for both a button that does not exist and one that is hidden, so tests can check
    // with one comparison that it is not offered.
    static QPushButton *button(QWidget *page, const QString &name)
    {
        QPushButton *found = page->findChild<QPushButton *>(name);
        return found && found->isVisibleTo(page) ? found : nullptr;
    }

    Json record { { "id", "q1" }, { "version", 2 }, { "product_title", "外滩半日漫步" }, { "provider_income_minor", 48000 },
        { "start_at", "2027-03-05T02:00:00Z" }, { "end_at", "2027-03-05T05:00:00Z" } };
    FakeResponse write = FakeResponse::envelope(Json::object());
    int writes = 0;
    // Has to come before the container, which takes its client from here while it is being built.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// Each step of a claim as the page draws it; the deadline is Beijing time whatever the machine's zone (this test
// runs under two zones).
TEST_F(CompanionClaimPagesTest, TheProgressPageDrawsEachStep)
{
    // The last two columns say whether the order and withdraw buttons are offered. Withdrawal goes
    // with the held step, whose actions list "withdraw_claim", and the order button with BOOKED.
    const struct {
        const char *status;
        Json actions;
        const char16_t *title;
        const char16_t *line;
        bool order;
        bool withdrawal;
    } cases[] = {
        { "CANDIDATE_HELD", Json::array({ "withdraw_claim" }), u"已抢占，等待用户确认",
            u"请等待用户在 2027-03-04 12:30（北京时间） 前确认，超时将释放占位。", false, true },
        { "AWAITING_PAYMENT", Json::array(), u"用户已确认，等待支付", u"用户已接受此次抢占。支付完成前不能开始服务，请刷新查看进度。",
            false, false },
        { "BOOKED", Json::array(), u"预约已生效", u"请查看订单，按约定时间提供服务", true, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.status);
        record["status"] = row.status;
        record["allowed_actions"] = row.actions;
        // 04:30 UTC is 12:30 in Beijing on the same day, the time in the held row's text. The
        // other rows carry the deadline too, but their expected lines do not mention it.
        record["hold_expires_at"] = "2027-03-04T04:30:00Z";
        // The cases share one id, so the booking kept from the row before is dropped before the
        // next page is built.
        container.invalidate(companionBookingProvider(QStringLiteral("q1")));
        CompanionClaimProgressPage page(std::make_unique<CompanionClaimProgressState>(container, QStringLiteral("q1")), nullptr);
        testsupport::runUntil([&] {
            const AsyncValue<CompanionBooking> &read = page.state()->state().booking;
            // Waiting for the row's own status, not just for any value, keeps a booking left from
            // the previous row from passing as the new read.
            return !read.isLoading() && read.hasValue() && read.value().status == QLatin1String(row.status);
        });
        const QStringList shown = texts(&page);
        EXPECT_TRUE(shown.contains(QString::fromUtf16(row.title))) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf16(row.line))) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.contains(CompanionClaimProgress::kNote));
        EXPECT_EQ(button(&page, QStringLiteral("companion-claim-order")) != nullptr, row.order);
        EXPECT_EQ(button(&page, QStringLiteral("companion-claim-withdraw")) != nullptr, row.withdrawal);
        EXPECT_TRUE(button(&page, QStringLiteral("companion-claim-workbench")));
    }
}

// A claim the service refuses opens "无法接单" with the companion failure text; a request without the claim action
// cannot be claimed at all.
TEST_F(CompanionClaimPagesTest, ARefusedClaimOpensItsDialog)
{
    record["allowed_actions"] = Json::array({ "claim" });
    // The refusal is a 200 reply with an error code in its body. Its message differs from the text
    // expected below, which is the application's own constant.
    write = FakeResponse::json(200, Json { { "code", 50304 }, { "message", "渠道维护中" }, { "data", nullptr } });
    CompanionRequestPage page(std::make_unique<CompanionRequestState>(container, QStringLiteral("q1")), nullptr);
    page.resize(440, 844);
    page.show();
    // The button is enabled once the request has been read with its claim action; a click before
    // that would send nothing.
    testsupport::runUntil([&] { return page.claimButton()->isEnabled(); });
    EXPECT_EQ(page.claimButton()->text(), CompanionRequestView::kClaim);
    QTest::mouseClick(page.claimButton(), Qt::LeftButton);
    NuvoAlertDialog *dialog = nullptr;
    testsupport::runUntil([&] {
        // Looked up again on each pass, since the dialog is created only after the refusal has
        // come back, and it must also be visible.
        dialog = page.findChild<NuvoAlertDialog *>(QStringLiteral("companion-claim-refusal"));
        return dialog && dialog->isVisible();
    });
    const QStringList shown = texts(dialog);
    EXPECT_TRUE(shown.contains(CompanionRequestState::kRefusalTitle));
    // The dialog writes its message as markup of its own, the text escaped in it.
    QLabel *message = dialog->findChild<QLabel *>(QStringLiteral("nuvo-alert-message"));
    ASSERT_TRUE(message);
    // Looks for the text inside the label's markup; an exact comparison would fail on the markup
    // around it.
    EXPECT_TRUE(message->text().contains(QString::fromUtf16(kCompanionChannelUnavailable))) << message->text().toStdString();
    EXPECT_EQ(writes, 1);

    record["allowed_actions"] = Json::array();
    // This reply is built once from the record as it is now, so the allowed actions must be
    // emptied first. The second id gives the page a read of its own, apart from the claimable
    // "q1".
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/open-requests/q2"),
        FakeResponse::envelope(record));
    CompanionRequestPage closed(std::make_unique<CompanionRequestState>(container, QStringLiteral("q2")), nullptr);
    // Waits for the read to end, so that the disabled button below reflects the request and not a
    // page still loading.
    testsupport::runUntil([&] { return !closed.state()->state().request.isLoading(); });
    EXPECT_EQ(closed.claimButton()->text(), CompanionRequestView::kUnavailable);
    EXPECT_FALSE(closed.claimButton()->isEnabled());
}

} // namespace
