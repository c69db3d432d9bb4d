// The signed-in user's membership against the local platform: the mine tab's membership card and the member
// decoration of the own profile, for a member and a plain account, and how both follow a change on the server.

#include "e2e/platform/platform_journey.h"

#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_compact_card.h"
#include "components/membership/membership_mine_entries.h"
#include "components/membership/membership_profile_badge.h"
#include "components/membership/membership_profile_surface.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/profile_theme_surface.h"
#include "components/mine/mine_setting_row.h"
#include "main/app_provider_scope.h"
#include "pages/membership/membership_module_gate.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/membership_store_providers.h"
#include "viewmodels/membership/membership_account_label_provider.h"
#include "viewmodels/membership/membership_decoration_state.h"
#include "viewmodels/membership/membership_mine_entries_state.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace {

using namespace e2e;

// The id goes into MembershipDecorationState, so it has to belong to the account a test signs in:
// kMemberId goes with kFirstPhone, kPlainId with kSecondPhone.
constexpr qint64 kMemberId = 10001; // 林小雨, a member of the sample world
constexpr qint64 kPlainId = 10002; // 陈一舟, no membership

// The membership views a mine tab places, over the running app's providers: the membership card and the own
// profile's decoration (framed avatar, badge, theme surface).
class MembershipViewsHost final : public QWidget {
public:
    // Stacks the surface, the entries and a stretch, in that order; showSummary counts on these
    // positions. The container comes from the app's window and is taken by reference, so a host
    // has to go before the app does. As a local of the test body it does, since the fixture is
    // torn down later.
    MembershipViewsHost(ProviderContainer &container, qint64 userId)
    {
        setObjectName(QStringLiteral("membership-views-host"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        // Avatar, badge and surface share this one state, so the three cannot disagree about the
        // user. The entries below get a state of their own over the same container.
        const auto decoration = std::make_shared<MembershipDecorationState>(container, userId);
        auto *header = new QWidget;
        auto *headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(24, 40, 24, 24);
        auto *avatarImage = new QLabel;
        avatarImage->setStyleSheet(QStringLiteral("background: #c9d6df; border-radius: 48px;"));
        avatar = new MembershipAvatarDecoration(decoration, 96, avatarImage, nullptr, true);
        headerLayout->addWidget(avatar, 0, Qt::AlignLeft);
        headerLayout->addWidget(new QLabel(userId == kMemberId ? QStringLiteral("林小雨") : QStringLiteral("陈一舟")));
        badge = new MembershipProfileBadge(decoration);
        headerLayout->addWidget(badge, 0, Qt::AlignLeft);
        surface = new MembershipProfileSurface(decoration, header);
        surface->setMinimumHeight(260);
        layout->addWidget(surface);
        entries = new MembershipMineEntries(std::make_shared<MembershipMineEntriesState>(container), this);
        layout->addWidget(entries);
        layout->addStretch(1);
    }

    // The status card of the membership screens over what the store holds now, below the entries.
    QStringList showSummary(ProviderContainer &container)
    {
        // The card of an earlier call goes first, and its deletion also takes it out of the
        // layout, so the positions used below are the same on each call. On the first call the
        // pointer is null and nothing is deleted.
        delete summary;
        MembershipRefreshTask<MembershipStatus> &task
            = container.read(currentUserMembershipStoreProvider.notifier())->membership();
        const std::shared_ptr<const MembershipStatus> status = task.value();
        // The card gets a copy of the status, or an empty optional when the store holds none,
        // along with the flags as they are now. After a change in the store a test has to call
        // showSummary again. The second argument is true only for a fresh value without an error.
        summary = new MembershipStatusSummary(
            status ? std::optional(*status) : std::nullopt, task.fresh() && !task.error(), task.reading());
        // The surface is at 0 and the entries at 1, so 2 puts the card below them and pushes the
        // stretch on to 3.
        static_cast<QVBoxLayout *>(layout())->insertWidget(2, summary);
        return summary->lines();
    }

    // Plain pointers for the tests to look through. Surface, entries and summary sit in the host's
    // own layout, which makes them its children, so they are deleted with it.
    MembershipAvatarDecoration *avatar = nullptr;
    MembershipProfileBadge *badge = nullptr;
    MembershipProfileSurface *surface = nullptr;
    MembershipMineEntries *entries = nullptr;
    // Null until the first showSummary. Each call replaces the card, so a pointer kept from an
    // earlier one is no longer valid.
    MembershipStatusSummary *summary = nullptr;
};

// The tests act on two sides: refreshAsTheMineTabDoes makes the app read, and
// endMembershipOnTheServer changes the database without telling the app. What follows is observed
// through a MembershipViewsHost and the container's providers. All of it needs start() and a
// sign-in first.
class MembershipPlatformJourneyTest : public PlatformJourneyTest {
protected:
    // Looked up in the current window on each call, so it can be used only while the app is
    // running.
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }

    // What the mine tab does when it is shown or refreshed: the own profile and, beside it, the membership store.
    void refreshAsTheMineTabDoes()
    {
        // The refresh task is run by the test with the journey's time limit. The tests still wait
        // for the card's text afterwards instead of comparing it at once.
        auto refreshing = container().read(mineViewModelProvider.notifier())->refresh();
        testsupport::runTask(std::move(refreshing), kJourneyWait);
    }

    [[nodiscard]] static QString statusLine(const MembershipViewsHost &host)
    {
        // The subtitle is turned from rich to plain text, so that expectations hold the words
        // alone. Without a card the result is a null string, which compares equal to QString().
        MembershipCompactCard *card = host.entries->card();
        return card ? QTextDocumentFragment::fromHtml(card->summaryRow()->subtitleLabel()->text()).toPlainText() : QString();
    }

    [[nodiscard]] static ProfileThemeSurface *theme(const MembershipViewsHost &host) { return host.surface; }

    // The platform process shares the machine with other builds: generous waits.
    void waitFor(const std::function<bool()> &condition) const { testsupport::runUntil(condition, kJourneyWait); }
    // The limit of a single wait, 45 seconds, not of a whole test.
    static constexpr std::chrono::milliseconds kJourneyWait { 45000 };

    // Ends the member's membership on the server a minute ago, as an expiry or a refund would.
    void endMembershipOnTheServer(qint64 userId)
    {
        // The ASSERT checks leave only this function: after a failure here the calling test still
        // goes on to its next line.
        sqlite3 *db = nullptr;
        const QByteArray path = QDir(platform.dataDir()).filePath(QStringLiteral("platform.sqlite")).toUtf8();
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        // The platform has the same database in use. While it holds a lock, SQLite tries again for
        // up to 30 seconds instead of giving up at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 30000);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The interval becomes 30 days ago to one minute ago, so it is over but still runs
        // forwards. 30 days are 2,592,000,000 ms, more than a 32-bit int holds, hence the LL on
        // the first factor.
        const QByteArray sql = QStringLiteral("UPDATE membership_members SET start_at = %1, end_at = %2,"
                                              " revision = revision + 1 WHERE user_id = %3")
                                   .arg(now - 30LL * 24 * 3600 * 1000)
                                   .arg(now - 60 * 1000)
                                   .arg(userId)
                                   .toUtf8();
        char *error = nullptr;
        const int result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
        // The text has to be copied before sqlite3_free releases it. On success the pointer stays
        // null, which sqlite3_free accepts.
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        // An UPDATE that matches no row still returns SQLITE_OK, so only the count shows that the
        // user had a membership row to end. It belongs to the connection and has to be read before
        // the close.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
        // Checked last, because ASSERT_EQ returns at once and would leave the connection open if
        // it stood before the close.
        ASSERT_EQ(result, SQLITE_OK) << message.toStdString();
    }
};

TEST_F(MembershipPlatformJourneyTest, AMemberSeesTheMembershipAndItsDecorationUntilTheServerEndsIt)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    // The host is a top-level widget beside the app's window. It shares the app's container, so a
    // refresh through the view model reaches its views too.
    MembershipViewsHost host(container(), kMemberId);
    host.resize(440, 844);
    host.show();
    refreshAsTheMineTabDoes();

    waitFor([&] { return statusLine(host) == QStringLiteral("会员已开通"); });
    MembershipCompactCard *card = host.entries->card();
    EXPECT_EQ(card->trailingText(), QStringLiteral("查看权益"));
    ASSERT_EQ(card->shortcuts().size(), 2) << "the sample world opens the benefit entries";
    // The badge gets a wait of its own, as the card's text alone does not tell that the decoration
    // has arrived. Frame and theme are read after it.
    waitFor([&] { return host.badge->isShown(); });
    EXPECT_EQ(host.avatar->frameId(), QStringLiteral("member_frame_02"));
    ASSERT_TRUE(theme(host));
    EXPECT_EQ(theme(host)->themeId(), QStringLiteral("member_theme_01"));
    waitFor([&] { return container().read(membershipAccountLabelProvider) == QStringLiteral("CoBo 号 xiaoyu"); });
    const QStringList active = host.showSummary(container());
    // Guards the indexes 0 to 2 below; further lines are allowed here, while the ended membership
    // has to show exactly two.
    ASSERT_GE(active.size(), 3) << active.join(u'|').toStdString();
    EXPECT_EQ(active[0], QStringLiteral("当前会员有效"));
    EXPECT_TRUE(active[1].startsWith(QStringLiteral("当前有效至 ")));
    EXPECT_EQ(active[2], QStringLiteral("来源 微信支付 · 手动续购"));
    screenshot(QStringLiteral("membership-member"), { .widget = &host, .heightInName = true });

    // The membership ends on the server; the next refresh of the mine tab shows it, and the decoration goes.
    endMembershipOnTheServer(kMemberId);
    EXPECT_EQ(statusLine(host), QStringLiteral("会员已开通")) << "nothing is read before the tab refreshes";
    refreshAsTheMineTabDoes();
    waitFor([&] { return statusLine(host) == QStringLiteral("当前无有效会员"); });
    // Both have to hold in the same check: the badge is hidden and the avatar has no frame id any
    // more. The theme, unlike the frame, does not become empty but falls back to a named one.
    waitFor([&] { return !host.badge->isShown() && !host.avatar->frameId(); });
    EXPECT_EQ(theme(host)->themeId(), QStringLiteral("default"));
    const QStringList ended = host.showSummary(container());
    ASSERT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[0], QStringLiteral("会员已到期"));
    // The end was set from this run's clock, so only the fixed start of the line can be compared.
    EXPECT_TRUE(ended[1].startsWith(QStringLiteral("到期时间 ")));
    screenshot(QStringLiteral("membership-ended"), { .widget = &host, .heightInName = true });
}

TEST_F(MembershipPlatformJourneyTest, APlainAccountSeesNoMembershipAndNoDecoration)
{
    start();
    signInToHome(kSecondPhone, kSamplePassword);
    MembershipViewsHost host(container(), kPlainId);
    host.resize(440, 844);
    host.show();
    EXPECT_EQ(statusLine(host), QString()) << "no card before the module's switches are known";
    refreshAsTheMineTabDoes();
    waitFor([&] { return statusLine(host) == QStringLiteral("当前无有效会员"); });
    // The checks below are for things that must not appear, and no wait can end on that. Settling
    // first gives a badge or frame shown by mistake the time to come up.
    testsupport::runUntilSettled();
    EXPECT_FALSE(host.badge->isShown());
    EXPECT_FALSE(host.avatar->frameId());
    EXPECT_EQ(container().read(membershipAccountLabelProvider), QStringLiteral("CoBo 号 yizhou"));
    screenshot(QStringLiteral("membership-plain"), { .widget = &host, .heightInName = true });
}

// The checkout opens behind the module gate; the sample world's module is open, so the gate lets it through.
TEST_F(MembershipPlatformJourneyTest, TheCheckoutOpensThroughTheOpenModulesGate)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    const std::shared_ptr<AppRouter> router = container().read(routerRefProvider);
    router->go(QStringLiteral("/membership/purchase?cycle=monthly"));
    // The cast gives null for any other page, so the wait simply goes on until the gate is the
    // current one.
    waitFor([&] { return qobject_cast<MembershipModuleGate *>(router->currentPage()) != nullptr; });
    auto *gate = qobject_cast<MembershipModuleGate *>(router->currentPage());
    // The gate can be the current page before it has let its content in, so the child is waited
    // for separately.
    waitFor([&] { return gate->child() != nullptr; });
    EXPECT_EQ(gate->servicePage(), nullptr);
    // The gate works in place: the location is not redirected and keeps its query.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/membership/purchase?cycle=monthly"));
}

} // namespace
