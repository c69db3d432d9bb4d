#include "components/companion/companion_cancellation_section.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_booking.h"
#include "components/common/nuvo_alert_dialog.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"
#include "support/shown_widgets.h"
#include "support/uuid_v4.h"
#include "viewmodels/companion/companion_cancellation_state.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kSectionRequests = QStringLiteral("/api/v1/companion/bookings/d%2F1/cancellation-requests");

Json sectionBooking(const char *role, const char *status = "IN_SERVICE", const char *source = "direct_demand_v1")
{
    return Json { { "id", "d/1" }, { "version", 7 }, { "status", status }, { "viewer_role", role }, { "source_kind", source } };
}

Json sectionRequest(const char *id, const char *status, Json actions = Json::array(), qint64 version = 1)
{
    return Json { { "id", id }, { "booking_id", "d/1" }, { "status", status }, { "version", version }, { "reason", "<b>累了</b>" },
        { "requested_at", "2025-03-01T06:05:00Z" }, { "allowed_actions", std::move(actions) } };
}

FakeResponse sectionFailure(int status, qint64 code)
{
    return FakeResponse::json(status, Json { { "code", code }, { "message", "不行" }, { "data", nullptr } });
}

// The block on its own holder against the loopback server, as a booking page would place it.
class CompanionCancellationSectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        net.server.on(QStringLiteral("GET"), kSectionRequests, [this](const RecordedRequest &) {
            FakeResponse answer = FakeResponse::envelope(Json { { "items", requests }, { "next_cursor", nullptr } });
            answer.delayMs = readDelay;
            return answer;
        });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/d%2F1"), [this](const RecordedRequest &) {
            FakeResponse answer = FakeResponse::envelope(booking);
            answer.delayMs = readDelay;
            return answer;
        });
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            return write;
        });
    }
    void TearDown() override { net.endRequests(); }

    // A block on a fresh read of the requests.
    std::unique_ptr<CompanionCancellationSection> open()
    {
        const int before = net.server.requestCount(QStringLiteral("GET"), kSectionRequests);
        container.invalidate(companionCancellationRequestsProvider(QStringLiteral("d/1")));
        auto section = std::make_unique<CompanionCancellationSection>(
            std::make_unique<CompanionCancellationState>(container, CompanionBooking::fromJson(booking)));
        section->resize(440, 600);
        section->show();
        testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("GET"), kSectionRequests) > before; });
        settle(*section);
        return section;
    }
    // The reads and writes over, and the rows they made shown.
    void settle(CompanionCancellationSection &section)
    {
        testsupport::runUntilIdle([&] {
            const CompanionCancellationView &view = section.state()->state();
            return !view.requests.isLoading() && !view.busy();
        });
    }
    static QStringList texts(QWidget *root) { return testsupport::shownTexts(root); }
    static QPushButton *button(QWidget *root, const QString &name) { return testsupport::shownButton(root, name); }
    void typeAndRequest(CompanionCancellationSection &section, const QString &reason)
    {
        if (!reason.isNull())
            section.reasonField()->setPlainText(reason);
        QTest::mouseClick(section.requestButton(), Qt::LeftButton);
        settle(section);
    }
    std::shared_ptr<CompanionCommands> commands() { return container.read(companionCommandsProvider.notifier()); }

    Json booking = sectionBooking("buyer");
    Json requests = Json::array();
    int readDelay = 0;
    FakeResponse write = FakeResponse::envelope(sectionRequest("new", "pending"));
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// What each viewer sees: nothing outside a direct demand's two parties; the buyer's form while it may ask; the
// staff member's buttons only on a pending request of a booking in service whose version allows them.
TEST_F(CompanionCancellationSectionTest, EachViewerSeesItsOwnSide)
{
    const Json both = Json::array({ "accept", "reject" });
    const struct {
        const char *what;
        Json booking;
        Json requests;
        bool panel;
        bool form;
        bool buttons;
        const char16_t *status;
    } cases[] = {
        { "a catalogue booking", sectionBooking("buyer", "IN_SERVICE", "catalog_v1"), Json::array(), false, false, false, nullptr },
        { "a delegate", sectionBooking("delegate"), Json::array({ sectionRequest("c1", "pending", both) }), false, false, false, nullptr },
        { "the buyer with no request", sectionBooking("buyer"), Json::array(), true, true, false, nullptr },
        { "the buyer of a booking no longer in service", sectionBooking("buyer", "COMPLETED"), Json::array(), false, false, false, nullptr },
        { "the buyer while one waits", sectionBooking("buyer"), Json::array({ sectionRequest("c1", "pending") }), true, false, false,
            u"等待接单人员处理，服务继续" },
        { "the buyer after a refusal", sectionBooking("buyer"), Json::array({ sectionRequest("c1", "rejected") }), true, true, false,
            u"接单人员未同意取消，服务继续" },
        { "the staff member on a pending one", sectionBooking("provider"), Json::array({ sectionRequest("c1", "pending", both) }), true,
            false, true, u"等待接单人员处理，服务继续" },
        { "the staff member after the service", sectionBooking("provider", "COMPLETED"),
            Json::array({ sectionRequest("c1", "rejected", both) }), true, false, false, u"本次取消申请未获同意" },
        { "a pending one of version 0", sectionBooking("provider"), Json::array({ sectionRequest("c1", "pending", both, 0) }), true,
            false, false, nullptr },
        { "an unknown status", sectionBooking("provider"), Json::array({ sectionRequest("c1", "odd") }), true, false, false,
            u"取消申请状态待确认，请刷新查看" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        booking = row.booking;
        requests = row.requests;
        const auto section = open();
        EXPECT_EQ(section->objectName(), QStringLiteral("cancellations-d/1"));
        const QStringList shown = texts(section.get());
        EXPECT_EQ(shown.contains(CompanionCancellationView::kTitle), row.panel) << shown.join(u'|').toStdString();
        EXPECT_EQ(button(section.get(), QStringLiteral("companion-cancellation-request")) != nullptr, row.form);
        EXPECT_EQ(shown.contains(CompanionCancellationView::kNote), row.form);
        EXPECT_EQ(button(section.get(), QStringLiteral("companion-cancellation-accept-c1")) != nullptr, row.buttons);
        EXPECT_EQ(button(section.get(), QStringLiteral("companion-cancellation-reject-c1")) != nullptr, row.buttons);
        if (row.status)
            EXPECT_TRUE(shown.contains(QString::fromUtf16(row.status))) << shown.join(u'|').toStdString();
        if (row.panel) {
            // The reason as it was typed, markup included; the time in Beijing time whatever the machine's zone.
            EXPECT_TRUE(requests.empty() || shown.contains(QStringLiteral("<b>累了</b>")));
            EXPECT_TRUE(requests.empty() || shown.contains(QStringLiteral("申请时间 2025-03-01 14:05（北京时间）")));
        }
    }
}

// Placed in a page, a block that shows nothing takes no room; it comes back when the booking it is handed applies.
TEST_F(CompanionCancellationSectionTest, InItsPageAnEmptyBlockTakesNoRoom)
{
    booking = sectionBooking("buyer", "COMPLETED");
    QWidget host;
    auto *section = new CompanionCancellationSection(
        std::make_unique<CompanionCancellationState>(container, CompanionBooking::fromJson(booking)), &host);
    host.show();
    settle(*section);
    EXPECT_FALSE(section->isVisibleTo(&host));
    section->setBooking(CompanionBooking::fromJson(sectionBooking("buyer")));
    settle(*section);
    EXPECT_TRUE(section->isVisibleTo(&host));
    EXPECT_TRUE(button(section, QStringLiteral("companion-cancellation-request")));
}

// An accepted request shows the server's settlement; the staff member's pay only to the staff member; a list that
// names another booking asks for a reload instead.
TEST_F(CompanionCancellationSectionTest, TheSettlementAndAForeignList)
{
    Json accepted = sectionRequest("c1", "accepted");
    accepted["service_started_at"] = "2025-03-01T06:05:00Z";
    accepted["payable_minor"] = 12850;
    accepted["provider_income_minor"] = 10000;
    Json unpaid = sectionRequest("c2", "accepted");
    unpaid["requested_at"] = nullptr;
    requests = Json::array({ accepted, unpaid });
    for (const char *role : { "buyer", "provider" }) {
        SCOPED_TRACE(role);
        booking = sectionBooking(role, "CANCELLED");
        const auto section = open();
        const QStringList shown = texts(section.get());
        EXPECT_TRUE(shown.contains(QStringLiteral("实际开始 2025-03-01 14:05（北京时间）")));
        EXPECT_TRUE(shown.contains(QStringLiteral("实际服务费 ¥128.50")));
        EXPECT_EQ(shown.count(QStringLiteral("实际服务费 ¥128.50")), 1);
        EXPECT_EQ(shown.count(CompanionCancellationView::kSettlementNote), 2);
        EXPECT_TRUE(shown.contains(QStringLiteral("申请时间 待确认")));
        EXPECT_EQ(shown.contains(QStringLiteral("本段服务报酬 ¥100.00")), QLatin1String(role) == QLatin1String("provider"));
    }

    Json stray = sectionRequest("c3", "pending");
    stray["booking_id"] = "d/2";
    requests = Json::array({ stray });
    booking = sectionBooking("buyer");
    container.invalidate(companionCancellationRequestsProvider(QStringLiteral("d/1")));
    const auto section = open();
    const QStringList shown = texts(section.get());
    EXPECT_TRUE(shown.contains(CompanionCancellationView::kForeign));
    EXPECT_FALSE(shown.contains(CompanionCancellationView::kTitle));
    const int before = net.server.requestCount(QStringLiteral("GET"), kSectionRequests);
    QTest::mouseClick(button(section.get(), QStringLiteral("companion-cancellation-reload")), Qt::LeftButton);
    testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("GET"), kSectionRequests) > before; });
}

// A reason of nothing but spaces is refused under the field; a request sends the booking's version and the trimmed
// reason under its own key, then clears the field and reads the list again.
TEST_F(CompanionCancellationSectionTest, TheBuyerAsksWithAReason)
{
    const auto section = open();
    typeAndRequest(*section, QStringLiteral("   "));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_TRUE(texts(section.get()).contains(CompanionCancellationView::kReasonRequired));

    const int reads = net.server.requestCount(QStringLiteral("GET"), kSectionRequests);
    typeAndRequest(*section, QStringLiteral("  孩子累了 "));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, kSectionRequests);
    EXPECT_EQ(*writes[0].json, (Json { { "expected_version", 7 }, { "reason", "孩子累了" } }));
    EXPECT_TRUE(testsupport::isUuidV4(writes[0].header("Idempotency-Key")));
    EXPECT_FALSE(texts(section.get()).contains(CompanionCancellationView::kReasonRequired));
    testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("GET"), kSectionRequests) > reads; });
    EXPECT_TRUE(section->reasonField()->toPlainText().isEmpty());
    EXPECT_FALSE(section->state()->state().keptBody);
}

// After a failure whose outcome is unknown the body is kept, the reason locked, and the next tap sends the same body
// under the same key; a failure with a known outcome lets the body go and reads again.
TEST_F(CompanionCancellationSectionTest, AnUnknownOutcomeKeepsTheBodyAndItsKey)
{
    const struct {
        const char *what;
        FakeResponse failure;
        bool kept;
    } cases[] = {
        { "a server failure", sectionFailure(500, 50000), true },
        { "a conflict that may have gone through", sectionFailure(200, 40902), true },
        { "a stale version", sectionFailure(200, 40901), false },
        { "the last code of a refusal", sectionFailure(200, 49999), false },
    };
    QByteArray keptKey;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        writes.clear();
        write = row.failure;
        const auto section = open();
        typeAndRequest(*section, QStringLiteral("下雨了"));
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(section->state()->state().keptBody.has_value(), row.kept);
        EXPECT_EQ(section->reasonField()->isEnabled(), !row.kept);
        commands()->dismissError();
        if (!row.kept) {
            EXPECT_EQ(section->reasonField()->toPlainText(), QStringLiteral("下雨了"));
            continue;
        }
        // Locked: the kept body is sent again whatever the field holds meanwhile.
        section->reasonField()->setPlainText(QStringLiteral("改了"));
        write = FakeResponse::envelope(sectionRequest("new", "pending"));
        typeAndRequest(*section, QString());
        ASSERT_EQ(writes.size(), 2);
        EXPECT_EQ(*writes[1].json, *writes[0].json);
        EXPECT_EQ(writes[1].header("Idempotency-Key"), writes[0].header("Idempotency-Key"));
        keptKey = writes[1].header("Idempotency-Key");
        EXPECT_FALSE(section->state()->state().keptBody);
    }
    // A new intent after the kept one went through: a new key.
    writes.clear();
    write = FakeResponse::envelope(sectionRequest("new", "pending"));
    const auto section = open();
    typeAndRequest(*section, QStringLiteral("下雨了"));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_NE(writes[0].header("Idempotency-Key"), keptKey);
}

// The staff member's decision: confirmed in the dialog, sent with the request's version, then every list reloads;
// a "返回" sends nothing, and so does a request that changed while the dialog was open. Nothing is offered while
// a companion command runs.
TEST_F(CompanionCancellationSectionTest, TheStaffMemberDecidesAfterConfirming)
{
    booking = sectionBooking("provider");
    requests = Json::array({ sectionRequest("c/1", "pending", Json::array({ "accept", "reject" }), 3) });
    const auto section = open();
    CompanionCancellationState *state = section->state();
    const auto answer = [](bool yes) {
        return [yes](QString) -> QCoro::Task<bool> { co_return yes; };
    };

    testsupport::runTask(state->decide(QStringLiteral("c/1"), QStringLiteral("reject"), answer(false)));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(state->state().deciding);

    // Changed under the open dialog: the list read again holds another version.
    testsupport::runTask(state->decide(QStringLiteral("c/1"), QStringLiteral("reject"), [this](QString) -> QCoro::Task<bool> {
        requests[0]["version"] = 4;
        container.invalidate(companionCancellationRequestsProvider(QStringLiteral("d/1")));
        testsupport::runUntil([&] { return !container.read(companionCancellationRequestsProvider(QStringLiteral("d/1"))).isLoading(); });
        co_return true;
    }));
    EXPECT_TRUE(writes.isEmpty());
    settle(*section);

    QPushButton *accept = button(section.get(), QStringLiteral("companion-cancellation-accept-c/1"));
    ASSERT_TRUE(accept);
    QTest::mouseClick(accept, Qt::LeftButton);
    NuvoAlertDialog *dialog = nullptr;
    testsupport::runUntil([&] {
        dialog = section->findChild<NuvoAlertDialog *>(QStringLiteral("companion-cancellation-confirm"));
        return dialog && dialog->isVisible();
    });
    EXPECT_TRUE(texts(dialog).contains(CompanionCancellationSection::kAcceptTitle));
    EXPECT_TRUE(state->state().deciding);
    // Disabled while the dialog is open.
    testsupport::runUntil([&] {
        QPushButton *shown = button(section.get(), QStringLiteral("companion-cancellation-accept-c/1"));
        return shown && !shown->isEnabled();
    });
    QPushButton *confirm = nullptr;
    for (QWidget *action : dialog->actions())
        if (auto *pushed = qobject_cast<QPushButton *>(action); pushed && pushed->text() == QStringLiteral("同意并结束服务"))
            confirm = pushed;
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    testsupport::runUntil([&] { return !writes.isEmpty() && !state->state().deciding; });
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/cancellation-requests/c%2F1/decisions"));
    EXPECT_EQ(*writes[0].json, (Json { { "expected_version", 4 }, { "decision", "accept" } }));

    EXPECT_TRUE(testsupport::isUuidV4(writes[0].header("Idempotency-Key")));
}

// While its request runs the block is busy: the field and the button are disabled and a second tap sends nothing.
TEST_F(CompanionCancellationSectionTest, ARunningRequestKeepsTheBlockBusy)
{
    write.delayMs = 200;
    const auto section = open();
    section->reasonField()->setPlainText(QStringLiteral("下雨了"));
    QTest::mouseClick(section->requestButton(), Qt::LeftButton);
    testsupport::runUntil([&] { return section->state()->state().requesting; });
    EXPECT_TRUE(section->state()->state().busy());
    EXPECT_FALSE(section->requestButton()->isEnabled());
    EXPECT_FALSE(section->reasonField()->isEnabled());
    testsupport::runTask(section->state()->request(QStringLiteral("再来")));
    testsupport::runUntil([&] { return !section->state()->state().busy(); });
    EXPECT_EQ(writes.size(), 1);
}

// A reload of the requests and of the booking (the page's poll) keeps the list and the form on screen: the reason
// being typed keeps its text and the focus, and the next keys land in it.
TEST_F(CompanionCancellationSectionTest, AReloadLeavesTheReasonBeingTypedInTheUsersHands)
{
    requests = Json::array({ sectionRequest("r1", "rejected") });
    const auto section = open();
    QPlainTextEdit *reason = section->reasonField();
    reason->setFocus();
    QTest::keyClicks(reason, QStringLiteral("rain"));
    readDelay = 300;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        container.invalidate(companionCancellationRequestsProvider(QStringLiteral("d/1")));
        container.invalidate(companionBookingProvider(QStringLiteral("d/1")));
        testsupport::runUntil([&] {
            const CompanionCancellationView &view = section->state()->state();
            return view.requests.isLoading() && view.bookingLoading;
        });
        EXPECT_TRUE(reason->isVisibleTo(section.get()));
        EXPECT_TRUE(reason->isEnabled());
        EXPECT_EQ(section->focusWidget(), reason);
        EXPECT_TRUE(texts(section.get()).contains(QStringLiteral("<b>累了</b>")));
        settle(*section);
        EXPECT_EQ(section->focusWidget(), reason);
    }
    QTest::keyClicks(reason, QStringLiteral("y"));
    EXPECT_EQ(reason->toPlainText(), QStringLiteral("rainy"));
}

} // namespace
