/*
 * Tests the membership entry on the mine screen in two layers: the text functions on their own,
 * then the whole widget against a scripted server. The text tests drive a store whose loads the
 * test answers by hand, so a read can be caught before, during and after its answer. In the widget
 * tests a provider container joins the fake network client, a fake clock and a signed-in session.
 * The view model is built on that container and the status store is read from it, so a refresh of
 * the store reaches the card. Server answers are registered before the read that needs them.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "async/completer.h"
#include "components/membership/membership_compact_card.h"
#include "components/membership/membership_mine_entries.h"
#include "components/mine/mine_setting_row.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/membership_store_providers.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_account_label_provider.h"
#include "viewmodels/membership/membership_mine_entries_state.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Intervals in the status test are offsets from this instant, not from the real date.
const Instant kEntriesServerTime = *Instant::parseIso(QStringLiteral("2024-05-01T08:00:00Z"));

// Builds the answer of one read. An active status has an interval from 1 hour before to 24 hours
// after the server time; a future one starts at 48 hours, so the two would stay separate even with
// both flags set.
MembershipStatus entriesStatus(bool active, bool future)
{
    MembershipStatus status;
    status.entitlementRevision = QStringLiteral("rev");
    status.serverTime = kEntriesServerTime;
    status.activeNow = active;
    if (active)
        status.currentContiguousInterval = MembershipInterval { kEntriesServerTime - 1h, kEntriesServerTime + 24h };
    if (future)
        status.futureIntervals.append({ kEntriesServerTime + 48h, kEntriesServerTime + 72h });
    return status;
}

TEST(MembershipMineEntriesStatusTest, SaysWhatTheStoreKnowsOfTheMembership)
{
    // How far the store is taken before its text is asked for: none leaves it unread, reading
    // leaves the first load unanswered, and the two answerThen steps spoil a good answer, by
    // marking it stale or by a second read that fails.
    enum class Step { none, answer, answerThenStale, answerThenFail, reading };
    struct Case {
        const char *name;
        bool signedIn;
        Step step;
        bool active = false;
        bool future = false;
        const char16_t *text;
    };
    // The signed-out row loads an active status, so being signed out has to win over what the
    // store holds. In the last two rows an active answer did arrive, yet the text falls back to
    // waiting for sync, since an outdated answer is not shown as current.
    const std::vector<Case> cases = {
        { "signed out", false, Step::answer, true, false, u"登录后查看会员" },
        { "nothing read yet", true, Step::none, false, false, u"会员状态待同步" },
        { "first read running", true, Step::reading, false, false, u"会员状态同步中…" },
        { "active", true, Step::answer, true, false, u"会员已开通" },
        { "one interval ahead", true, Step::answer, false, true, u"会员待生效" },
        { "nothing held", true, Step::answer, false, false, u"当前无有效会员" },
        { "stale after the boundary", true, Step::answerThenStale, true, false, u"会员状态待同步" },
        { "the read after it failed", true, Step::answerThenFail, true, false, u"会员状态待同步" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        // One completer per load call, newest at the back. A deque leaves its elements in place
        // when it grows at the end, so the second load does not move the first completer.
        std::deque<Completer<MembershipStatus>> loads;
        CurrentUserMembershipStore store([] { return true; },
            [&loads] {
                loads.emplace_back();
                return loads.back().future();
            },
            clock);
        if (c.step != Step::none) {
            auto first = store.refresh();
            if (c.step != Step::reading) {
                // refresh() has called the loader before it returns, so the completer is already
                // there. It is answered before runTask waits, because nothing else would finish
                // the load.
                loads.back().complete(entriesStatus(c.active, c.future));
                runTask(std::move(first));
            }
        }
        if (c.step == Step::answerThenStale)
            store.membership().markStale();
        if (c.step == Step::answerThenFail) {
            auto again = store.refresh();
            // Checked between the start of the second read and its failure: a running read
            // outranks the active answer from the first.
            EXPECT_EQ(MembershipMineEntriesState::statusText(true, store), u"会员状态同步中…");
            // The failure has to come out of the refresh task as well as show in the text, so a
            // caller can tell that the read failed.
            loads.back().fail(ApiException(ApiExceptionType::server, QStringLiteral("服务繁忙")));
            EXPECT_THROW(runTask(std::move(again)), ApiException);
        }
        EXPECT_EQ(MembershipMineEntriesState::statusText(c.signedIn, store), QString::fromUtf16(c.text));
    }
}

// The CoBo id is named only when the profile belongs to the signed-in user: the user id is text
// and the profile id a number, so "7" matches 7 but not 8. With a user id missing or empty there
// is no label at all, even while a profile is loading. The CoBo id is trimmed first, which turns "
// cobo7 " into "cobo7" and leaves nothing of three spaces, so that row reads as unavailable.
TEST(MembershipAccountLabelTest, NamesTheAccountOnlyFromItsOwnProfile)
{
    struct Case {
        const char *name;
        std::optional<QString> userId;
        bool loading;
        std::optional<qint64> profileId;
        QString coboId;
        std::optional<QString> label;
    };
    const std::vector<Case> cases = {
        { "signed out", std::nullopt, false, 7, QStringLiteral("cobo7"), std::nullopt },
        { "empty user id", QString(), true, std::nullopt, {}, std::nullopt },
        { "profile loading", QStringLiteral("7"), true, std::nullopt, {}, QStringLiteral("正在读取 CoBo 号…") },
        { "own profile", QStringLiteral("7"), false, 7, QStringLiteral("  cobo7 "), QStringLiteral("CoBo 号 cobo7") },
        { "only spaces", QStringLiteral("7"), false, 7, QStringLiteral("   "), QStringLiteral("CoBo 号暂不可用") },
        { "another account", QStringLiteral("7"), false, 8, QStringLiteral("cobo8"), QStringLiteral("CoBo 号暂不可用") },
        { "profile failed", QStringLiteral("7"), false, std::nullopt, {}, QStringLiteral("CoBo 号暂不可用") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(membershipAccountLabel(c.userId, c.loading, c.profileId, c.coboId), c.label);
    }
}

const QString kEntriesCapabilitiesPath = QStringLiteral("/api/v1/membership/module-capabilities");
const QString kEntriesStatusPath = QStringLiteral("/api/v1/me/membership-status");

// The container is declared last and so destroyed first, while the clock it was given by pointer
// and the network fixture still exist.
class MembershipMineEntriesTest : public ::testing::Test {
protected:
    NetworkClientFixture net;
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        // The overrides go in at construction, before a provider is read, so what is built later
        // uses the fake client and clock.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
        });
        // The session is set before a view model exists, since without a signed-in user the status
        // text would be the login prompt.
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
    }

    // Registers the module switches. Purchasing stays on in every answer, so the tests differ just
    // in whether the module is open and whether benefits are.
    void serveModule(bool open, bool benefits)
    {
        net.server.on(QStringLiteral("GET"), kEntriesCapabilitiesPath,
            FakeResponse::envelope(Json { { "module_enabled", open }, { "purchase_enabled", true },
                { "benefits_enabled", benefits }, { "config_revision", "c" },
                { "evaluated_at", "2024-05-01T08:00:00Z" }, { "max_age_seconds", 60 } }));
    }

    // Registers the status answer; calling it again changes what later reads receive. A delay
    // keeps the read in flight so that its progress text can be checked.
    void serveStatus(bool active, int delayMs = 0)
    {
        Json status { { "entitlement_revision", active ? "r-active" : "r-none" },
            { "server_time", "2024-05-01T08:00:00Z" }, { "active_now", active }, { "purchase_eligible", false },
            { "purchase_reason", "display_only" }, { "display_environment", "production" },
            { "future_intervals", Json::array() }, { "sources", Json::array() } };
        // An inactive answer leaves the key out rather than sending null. The active span, April
        // 2024 to April 2025, surrounds the server time of 1 May 2024.
        if (active)
            status["current_contiguous_interval"]
                = Json { { "start", "2024-04-01T00:00:00Z" }, { "end", "2025-04-01T00:00:00Z" } };
        net.server.on(QStringLiteral("GET"), kEntriesStatusPath, FakeResponse::envelope(status).withDelay(delayMs));
    }

    std::shared_ptr<CurrentUserMembershipStore> store()
    {
        return container->read(currentUserMembershipStoreProvider.notifier());
    }

    void saveShot(QWidget &widget, const QString &name)
    {
        // Pictures are written only when the variable names a directory; otherwise the widget is
        // not even grabbed.
        if (qEnvironmentVariableIsEmpty("MAROVANE_SHOTS_DIR"))
            return;
        widget.grab().save(QDir(qEnvironmentVariable("MAROVANE_SHOTS_DIR")).filePath(name));
    }
};

// The status served is an active membership, and still no card may be built: the module switch
// decides first.
TEST_F(MembershipMineEntriesTest, AClosedModuleShowsNoCardWhateverTheStatus)
{
    serveModule(false, true);
    serveStatus(true);
    auto viewModel = std::make_shared<MembershipMineEntriesState>(*container);
    QWidget host;
    auto *entries = new MembershipMineEntries(viewModel, &host);
    host.show();
    runTask(store()->refreshVisible());
    runUntilSettled();
    // A card is also missing before an answer comes, so the checks below mean something only once
    // the switches were asked for.
    EXPECT_TRUE(std::any_of(net.server.requests().begin(), net.server.requests().end(),
        [](const auto &request) { return request.path == kEntriesCapabilitiesPath; }));
    EXPECT_FALSE(viewModel->state().visible);
    EXPECT_EQ(entries->card(), nullptr);
    EXPECT_FALSE(entries->isVisible());
}

TEST_F(MembershipMineEntriesTest, TheCardFollowsTheStatusReadAndOpensTheMembershipPages)
{
    serveModule(true, true);
    serveStatus(false);
    auto viewModel = std::make_shared<MembershipMineEntriesState>(*container);
    QWidget host;
    host.resize(390, 200);
    auto *entries = new MembershipMineEntries(viewModel, &host);
    entries->resize(390, 160);
    host.show();
    // The card needs the module switches alone: it appears before a status was read, with the
    // waiting text.
    runUntil([&] { return entries->card() != nullptr; });
    EXPECT_EQ(viewModel->state().statusText, QStringLiteral("会员状态待同步")) << "nothing read yet";

    runTask(store()->refreshVisible());
    EXPECT_EQ(viewModel->state().statusText, QStringLiteral("当前无有效会员"));

    serveStatus(true, 300);
    auto refreshing = store()->refreshVisible();
    // The event loop has not run since the refresh began, so the answer is still out. The progress
    // text replaces the earlier result at once, and runTask then lets the answer in.
    EXPECT_EQ(viewModel->state().statusText, QStringLiteral("会员状态同步中…"));
    runTask(std::move(refreshing));
    EXPECT_EQ(viewModel->state().statusText, QStringLiteral("会员已开通"));

    MembershipCompactCard *card = entries->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->summaryRow()->options().title, QStringLiteral("MaroVane 会员"));
    EXPECT_TRUE(card->summaryRow()->subtitleLabel()->text().contains(QStringLiteral("会员已开通")));
    // The module answer has purchase_enabled true, but the status answer has purchase_eligible
    // false with the reason display_only. The card then offers a look at the benefits.
    EXPECT_EQ(card->trailingText(), QStringLiteral("查看权益")) << "purchases are display-only";
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("mine-membership-summary")) != nullptr, true);
    // Asserted rather than expected, because the lines below index both shortcuts.
    ASSERT_EQ(card->shortcuts().size(), 2);
    EXPECT_EQ(card->shortcuts()[0]->text(), QStringLiteral("头像装扮"));
    EXPECT_EQ(card->shortcuts()[1]->text(), QStringLiteral("主页主题"));
    saveShot(host, QStringLiteral("membership-mine-entries.png"));

    QStringList opened;
    QObject::connect(entries, &MembershipMineEntries::openRequested, [&opened](const QString &path) { opened << path; });
    // The shortcuts are clicked in the reverse of their display order, so the recorded list shows
    // that each control carries its own path and that one click makes one request.
    card->shortcuts()[1]->click();
    card->shortcuts()[0]->click();
    QTest::mouseClick(card->summaryRow(), Qt::LeftButton);
    EXPECT_EQ(opened,
        (QStringList { QStringLiteral("/membership/themes"), QStringLiteral("/membership/appearance"),
            QStringLiteral("/membership") }));
}

// Only the switches are served. With benefits off the card is still built, so the test waits for
// it first; it could not ask for the shortcuts without a card.
TEST_F(MembershipMineEntriesTest, BenefitShortcutsWaitForTheirSwitch)
{
    serveModule(true, false);
    auto viewModel = std::make_shared<MembershipMineEntriesState>(*container);
    QWidget host;
    auto *entries = new MembershipMineEntries(viewModel, &host);
    host.show();
    runUntil([&] { return entries->card() != nullptr; });
    EXPECT_TRUE(entries->card()->shortcuts().isEmpty());
}

} // namespace
