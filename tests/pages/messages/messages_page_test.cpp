/*
 * Drives the chats tab, the routed messages page and the tab bar through chat events, typed text,
 * row taps and key presses, then checks the rows, toasts, pushes and pixels that result.
 * Conversations, friends and server replies are filled in first, because opening the tab starts
 * the fixture and runs the first load. After that, changes travel from the fake client or a
 * provider to the tab's state snapshot and on to the list model. Results arrive over the event
 * loop, so most tests wait with runUntil before they compare. Snapshot rows hold conversations
 * only, while model rows start with the notice rows.
 */
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/friends/message_create_menu.h"
#include "support/fake_clock.h"
#include "support/input_method_typing.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/chats_tab.h"
#include "pages/messages/conversation_search_field.h"
#include "pages/messages/message_tab_bar.h"
#include "pages/messages/messages_page.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/conversation_pins.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "support/fake_clock.h"
#include "utils/route_navigator.h"
#include "viewmodels/messages/chats_tab_state.h"
#include "viewmodels/messages/im_conversation_fixture.h"

#include <QAction>
#include <QImage>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace imconversationtest;
using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::runUntil;

// Stands in for the router: a push is only noted down, in call order, and no page is built. The
// pushed value is dropped, so tests can check locations but not what was passed along.
class PushRecorder final : public RouteNavigator {
public:
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        pushes << location;
        // Completes at once with an invalid QVariant, so code awaiting the push carries on without
        // a page having to close.
        co_return QVariant();
    }
    QStringList pushes;
};

// The imUserId ties a friend to a conversation: a friend with "a" gives its name to the row
// "c2c:a", whatever the numeric id is.
Json friendJson(qint64 id, const char *imUserId, const char *nickname, std::optional<qint64> creatorId = std::nullopt)
{
    Json item { { "friend_user_id", id }, { "im_user_id", imUserId }, { "nickname", nickname }, { "avatar_url", "" } };
    // Without a creator the field is left out of the object altogether, not sent as null.
    if (creatorId)
        item["creator_id"] = *creatorId;
    return item;
}

// Gives an empty string when no toast is up, so a comparison with an expected text fails plainly
// instead of reading through a null pointer.
QString currentToast()
{
    NuvoToastMessage *toast = NuvoToast::current();
    return toast ? toast->message() : QString();
}

// The chats tab over the real conversation list, the fake chat client and the loopback API, signed in as "1".
class ChatsTabTest : public ::testing::Test {
protected:
    // By default the user belongs to no group. A test that needs groups registers the same path
    // again before open(), and that later reply is the one served.
    void SetUp() override
    {
        f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath,
            FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false }, { "next_cursor", nullptr } }));
    }

    // Everything the first load should see must be set before this call. The fixture starts and
    // loads before the tab exists, so the tab is built on a running container; the size is set
    // before showing so that the rows are laid out at phone width.
    void open()
    {
        f.start();
        f.load();
        host.resize(390, 800);
        // The host is the tab's parent and deletes it. The navigator is handed over as a callback,
        // so the tab asks for it when it needs one.
        tab = new ChatsTab(
            f.container(), new ChatsTabState(f.container()), [this] { return &navigator; }, &clock, &host);
        tab->resize(host.size());
        host.show();
        settle();
    }
    void settle()
    {
        testsupport::runUntilSettled();
        drainEvents();
    }
    // Reads the state's snapshot, not the model, so the notice rows are left out: entry n here is
    // model row n + kNoticeRows.
    [[nodiscard]] QStringList shownKeys() const
    {
        QStringList keys;
        for (const ConversationRow &row : tab->state().snapshot().rows)
            keys << row->conversation.key.value();
        return keys;
    }
    // A row that is not shown yields an empty title, which lets a runUntil condition ask for a
    // title before the row exists.
    [[nodiscard]] QString title(const QString &key) const
    {
        const ConversationRowContent *row = tab->state().row(key);
        return row ? row->title : QString();
    }

    // Members are destroyed in reverse order, so the host and its tab go first, then the
    // navigator, the clock and the container they use. Keep the fixture declared ahead of the
    // widgets.
    ConversationListFixture f;
    // 90 minutes after the same base time that the conversations count from, so a message at
    // minute 30 is exactly one hour old.
    testsupport::FakeClock clock { Instant::fromMillis(qint64(1'700'000'000'000) + 90 * 60'000) };
    PushRecorder navigator;
    QWidget host;
    ChatsTab *tab = nullptr;
};

// Pinning outranks time: b is pinned at minute 20 and stands above g at 40 and a at 30.
TEST_F(ChatsTabTest, ShowsTheDisplayedConversationsInOrderAfterTheNoticeRows)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20, true), group(QStringLiteral("g"), 40) };
    f.friends = Json::array({ friendJson(11, "a", "阿明") });
    open();
    // The name comes from the friend list, which may arrive after the conversations, so the test
    // waits for the title before it looks at the model.
    runUntil([&] { return title(QStringLiteral("c2c:a")) == QStringLiteral("阿明"); });
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("c2c:b"), QStringLiteral("group:g"), QStringLiteral("c2c:a") }));
    ChatsListModel &model = tab->model();
    ASSERT_EQ(model.rowCount(), ChatsListModel::kNoticeRows + 3);
    EXPECT_EQ(model.kindAt(0), ChatsListModel::Kind::announcement);
    EXPECT_EQ(model.kindAt(1), ChatsListModel::Kind::system);
    // Two notice rows come first, so model row 2 is the first conversation (b) and row 4 the third
    // (a).
    EXPECT_EQ(model.index(2).data(ChatsListModel::KeyRole).toString(), QStringLiteral("c2c:b"));
    EXPECT_TRUE(model.index(2).data(ChatsListModel::PinnedRole).toBool());
    EXPECT_EQ(model.index(4).data(ChatsListModel::TitleRole).toString(), QStringLiteral("阿明"));
    // 30 minutes after the fixed epoch, seen an hour later the same day.
    EXPECT_EQ(model.index(4).data(ChatsListModel::TimeRole).toString(), QStringLiteral("06:43"));
    EXPECT_FALSE(tab->connectionBar()->isVisible()) << "connected: no progress bar";

    // A new message lifts its conversation: one move, no reset.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Minute 50 beats g at 40 but not the pin on b, so a goes from the third place to the second,
    // which is index 1 in the awaited keys.
    f.im.client->emitEvent(ImConversationUpdated { { c2c(QStringLiteral("a"), 50) } });
    runUntil([&] { return shownKeys().value(1) == QStringLiteral("c2c:a"); });
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

// A live update names the conversations it changed, and only their rows are made anew; a pin changed in the same
// turn still reaches the list, every row as a fresh resolve would show it.
TEST_F(ChatsTabTest, LiveUpdatesTouchTheirRowsAndNeverHideAChangeMadeBeside)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20), c2c(QStringLiteral("c"), 10),
        group(QStringLiteral("g"), 5) };
    open();
    runUntil([&] { return shownKeys().size() == 4; });
    // Kept for comparing row handles later: an equal handle means the row was carried over, a
    // different one that it was made again. The order here is a, b, c, g.
    const ConversationRowList before = tab->state().snapshot().rows;

    f.im.client->emitEvent(ImConversationUpdated { { c2c(QStringLiteral("c"), 50) } });
    runUntil([&] { return shownKeys().value(0) == QStringLiteral("c2c:c"); });
    const ConversationRowList lifted = tab->state().snapshot().rows;
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("c2c:c"), QStringLiteral("c2c:a"), QStringLiteral("c2c:b"),
                               QStringLiteral("group:g") }));
    // The order went from a, b, c, g to c, a, b, g. So the new first row is compared with old
    // index 2, and a, now second, with old index 0.
    EXPECT_NE(lifted.at(0), before.at(2));
    EXPECT_EQ(lifted.at(1), before.at(0)) << "an unchanged conversation keeps its row";
    EXPECT_EQ(lifted.at(3), before.at(3));

    // The pin and the event are issued with no event loop run between them. The event names only
    // a, so a list that followed nothing but the event's keys would leave g at the bottom; the pin
    // must put it on top, followed by a at 60, c at 50 and b at 20.
    f.container().read(conversationPinsProvider.notifier())->offer(ImConversationKey::group(QStringLiteral("g")), true, 1);
    f.im.client->emitEvent(ImConversationUpdated { { c2c(QStringLiteral("a"), 60) } });
    runUntil([&] { return shownKeys().value(0) == QStringLiteral("group:g"); });
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("group:g"), QStringLiteral("c2c:a"), QStringLiteral("c2c:c"),
                               QStringLiteral("c2c:b") }));
    ChatsListModel &model = tab->model();
    // The model keeps its own view of the rows, so each one is compared with the snapshot entry it
    // should stand for, shifted by the notice rows.
    for (int row = ChatsListModel::kNoticeRows; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const ConversationRowContent *content = model.conversationAt(row);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->conversation, tab->state().snapshot().rows.at(row - ChatsListModel::kNoticeRows)->conversation);
        // Only g was pinned and it is now first, so the role must be true on the first
        // conversation row and false on the others.
        EXPECT_EQ(model.index(row).data(ChatsListModel::PinnedRole).toBool(), row == ChatsListModel::kNoticeRows);
    }
}

// Live updates that arrive before the tab draws again (a socket read of several events) are followed one after the
// other: one step each, and the rows end as the displayed list orders them, with and without a search.
TEST_F(ChatsTabTest, UpdatesOfOneTurnAreFollowedOneAfterTheOther)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20), c2c(QStringLiteral("c"), 10),
        group(QStringLiteral("g"), 5) };
    open();
    runUntil([&] { return shownKeys().size() == 4; });
    ChatsListModel &model = tab->model();
    // The spies are attached after the first load, so that filling the list does not count as a
    // move or a reset.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);
    // The order the provider gives for the whole list, taken as the reference for rows reached
    // step by step. It knows nothing of the search text, so it is compared only before one is
    // typed.
    const auto displayedKeys = [&] { return keysOf(f.container().read(displayedImConversationsProvider).value()); };

    // From a, b, c, g, the first event gives c, a, b, g and the second g, c, a, b. Deleting a then
    // leaves g, c, b, which makes two moves and one removal.
    f.im.client->emitEvent(ImConversationUpdated { { c2c(QStringLiteral("c"), 40) } });
    f.im.client->emitEvent(ImConversationUpdated { { group(QStringLiteral("g"), 50) } });
    f.im.client->emitEvent(ImConversationsDeleted { { ImConversationKey::c2c(QStringLiteral("a")) } });
    // The deletion was sent last, so three rows left means that the two updates before it have
    // been followed as well.
    runUntil([&] { return shownKeys().size() == 3; });
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("group:g"), QStringLiteral("c2c:c"), QStringLiteral("c2c:b") }));
    EXPECT_EQ(shownKeys(), displayedKeys());
    EXPECT_EQ(moved.count(), 2);
    // A reset or a layout change would also end in the right order, but would make the view
    // rebuild or remap its rows, so neither may occur.
    EXPECT_EQ(reset.count() + relaid.count(), 0);

    // The rows not touched below match this text and stay, so the two updates that follow decide
    // alone who leaves and who enters.
    testsupport::commitWithInputMethod(tab->searchField(), QStringLiteral("你好"));
    // By time b would now stand second, at minute 60, but its new text no longer matches and takes
    // it out of the rows.
    ImConversation asked = c2c(QStringLiteral("b"), 60);
    asked.lastMessageText = QStringLiteral("在吗");
    f.im.client->emitEvent(ImConversationUpdated { { asked } });
    // A conversation the list has never held: it matches the search and is the newest, so it
    // enters at the top.
    f.im.client->emitEvent(ImConversationUpdated { { c2c(QStringLiteral("n"), 70) } });
    runUntil([&] { return shownKeys().value(0) == QStringLiteral("c2c:n"); });
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("c2c:n"), QStringLiteral("group:g"), QStringLiteral("c2c:c") }));
    EXPECT_EQ(reset.count(), 0);
    // After rows have moved, left and entered under a search, the model must still agree with the
    // snapshot place by place.
    for (int row = ChatsListModel::kNoticeRows; row < model.rowCount(); ++row)
        EXPECT_EQ(model.index(row).data(ChatsListModel::KeyRole).toString(), shownKeys().at(row - ChatsListModel::kNoticeRows));
}

// While a search text is typed, a live update takes a row in or out of the matching rows without filtering the list
// again, and a pin kept on this device holds through an update that the chat service reports unpinned.
TEST_F(ChatsTabTest, LiveUpdatesFollowTheSearchAndTheLocalPins)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20), group(QStringLiteral("g"), 10) };
    f.conversations[1].lastMessageText = QStringLiteral("明天开会");
    open();
    runUntil([&] { return shownKeys().size() == 3; });
    // Chinese text is committed as an input method would do it, not as single key presses. The
    // rows are compared straight afterwards, so filtering by the field's text has to happen at
    // once.
    testsupport::commitWithInputMethod(tab->searchField(), QStringLiteral("开会"));
    ASSERT_EQ(shownKeys(), QStringList { QStringLiteral("c2c:b") });

    // At first a was hidden by the search. Its new text matches, and at minute 40 it belongs above
    // b at 20.
    ImConversation asked = c2c(QStringLiteral("a"), 40);
    asked.lastMessageText = QStringLiteral("几点开会？");
    f.im.client->emitEvent(ImConversationUpdated { { asked } });
    runUntil([&] { return shownKeys().size() == 2; });
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("c2c:a"), QStringLiteral("c2c:b") }));
    // Set steps show that the rows were changed one by one; a list filtered anew could show the
    // same keys, so the order alone would not prove it.
    EXPECT_TRUE(tab->state().snapshot().rowSteps.has_value());
    ASSERT_NE(tab->state().row(QStringLiteral("c2c:a")), nullptr);
    EXPECT_EQ(tab->state().row(QStringLiteral("group:g")), nullptr) << "a row the search hides is not shown";

    // The opposite case: b becomes the newest conversation at minute 50, yet leaves because its
    // last message no longer matches.
    ImConversation answered = c2c(QStringLiteral("b"), 50);
    answered.lastMessageText = QStringLiteral("好的");
    f.im.client->emitEvent(ImConversationUpdated { { answered } });
    runUntil([&] { return shownKeys() == QStringList { QStringLiteral("c2c:a") }; });
    EXPECT_EQ(tab->state().row(QStringLiteral("c2c:b")), nullptr);
    ChatsListModel &model = tab->model();
    ASSERT_EQ(model.rowCount(), ChatsListModel::kNoticeRows + 1);
    EXPECT_EQ(model.index(ChatsListModel::kNoticeRows).data(ChatsListModel::KeyRole).toString(), QStringLiteral("c2c:a"));

    // Clearing brings back the hidden rows with what happened to them meanwhile: b is first with
    // minute 50, received while it was being filtered out, then a at 40 and g at 10.
    tab->searchField()->clearAction()->trigger();
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("c2c:b"), QStringLiteral("c2c:a"), QStringLiteral("group:g") }));
    f.container().read(conversationPinsProvider.notifier())->offer(ImConversationKey::group(QStringLiteral("g")), true, 1);
    runUntil([&] { return shownKeys().value(0) == QStringLiteral("group:g"); });
    // This conversation is built without a pin, as the chat service would report it. Were the
    // report taken as it stands, g at minute 15 would fall to the last place.
    f.im.client->emitEvent(ImConversationUpdated { { group(QStringLiteral("g"), 15) } });
    // g is already first, so the order cannot tell whether the update has arrived. The test waits
    // for the new sort time instead, or the checks below could pass too early.
    runUntil([&] { return tab->state().row(QStringLiteral("group:g"))
                          && tab->state().row(QStringLiteral("group:g"))->conversation.sortAt == minutesAfterEpoch(15); });
    EXPECT_EQ(shownKeys(), QStringList({ QStringLiteral("group:g"), QStringLiteral("c2c:b"), QStringLiteral("c2c:a") }));
    EXPECT_TRUE(tab->state().snapshot().rowSteps.has_value());
    EXPECT_TRUE(model.index(ChatsListModel::kNoticeRows).data(ChatsListModel::PinnedRole).toBool());
}

// A search matches a friend's name or the last message. A blank text counts as no search at all,
// for the rows and for the clear button alike.
TEST_F(ChatsTabTest, SearchFiltersByNamesAndMessagesAndShowsTheRightEmptyView)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20) };
    f.conversations[1].lastMessageText = QStringLiteral("明天开会");
    f.friends = Json::array({ friendJson(11, "a", "Alice") });
    open();
    runUntil([&] { return title(QStringLiteral("c2c:a")) == QStringLiteral("Alice"); });
    ConversationSearchField *field = tab->searchField();
    EXPECT_FALSE(field->isClearShown());
    QTest::keyClicks(field, QStringLiteral(" "));
    EXPECT_FALSE(field->isClearShown()) << "blank text: no clear button";
    EXPECT_EQ(shownKeys().size(), 2) << "spaces filter nothing";
    field->clear();
    // Capitals typed against "Alice": names are matched without regard to case.
    QTest::keyClicks(field, QStringLiteral("ALI"));
    EXPECT_TRUE(field->isClearShown());
    EXPECT_EQ(shownKeys(), QStringList { QStringLiteral("c2c:a") });
    field->clear();
    testsupport::commitWithInputMethod(field, QStringLiteral("开会"));
    EXPECT_EQ(shownKeys(), QStringList { QStringLiteral("c2c:b") });
    testsupport::commitWithInputMethod(field, QStringLiteral("吗"));
    EXPECT_EQ(tab->state().snapshot().section, ChatsSection::searchEmpty);
    // The placeholder takes the first row below the two notice rows, where a conversation would
    // otherwise stand.
    EXPECT_EQ(tab->model().kindAt(2), ChatsListModel::Kind::searchEmpty);
    field->clearAction()->trigger();
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->isClearShown());
    EXPECT_EQ(shownKeys().size(), 2);
}

// With no conversations at all, the plain empty view wins over the one for a search without
// results. The placeholder is a single row, hence kNoticeRows + 1.
TEST_F(ChatsTabTest, NoConversationsShowsTheEmptyViewEvenWhileSearching)
{
    open();
    QTest::keyClicks(tab->searchField(), QStringLiteral("x"));
    EXPECT_EQ(tab->state().snapshot().section, ChatsSection::empty);
    EXPECT_EQ(tab->model().rowCount(), ChatsListModel::kNoticeRows + 1);
}

TEST_F(ChatsTabTest, AFirstLoadFailureShowsTheErrorViewAndRetryReloads)
{
    // The hook is set before open(), since the first load runs inside it.
    f.im.client->onLoadConversations = []() -> QCoro::Task<QList<ImConversation>> {
        throw ImClientException(QStringLiteral("服务繁忙"), 500, ImFailureKind::Configuration);
        // Not reached, but its co_return makes the lambda a coroutine. The exception is therefore
        // stored in the task and surfaces where the load is awaited, not at the call.
        co_return QList<ImConversation> {};
    };
    open();
    runUntil([&] { return tab->state().snapshot().section == ChatsSection::error; });
    // The client's own message is appended to a fixed prefix, and the same whole text must reach
    // the model's error row.
    EXPECT_EQ(tab->state().snapshot().errorText, QStringLiteral("会话列表加载失败：服务繁忙"));
    EXPECT_EQ(tab->model().index(2).data(ChatsListModel::ErrorTextRole).toString(), QStringLiteral("会话列表加载失败：服务繁忙"));

    f.conversations = { c2c(QStringLiteral("a"), 1) };
    // Replaces the failing hook before the retry. It reads the conversations when it is called, so
    // the list assigned just above is what the retry gets.
    f.im.client->onLoadConversations = [this]() -> QCoro::Task<QList<ImConversation>> {
        QList<ImConversation> listed = f.conversations;
        co_return listed;
    };
    runTask(tab->state().retry());
    runUntil([&] { return shownKeys() == QStringList { QStringLiteral("c2c:a") }; });
}

TEST_F(ChatsTabTest, NoticeRowsShowTheSummaryCountsAndOpenTheNotificationCenter)
{
    // 100 and 0 are picked for the two ends of the badge text: a count above 99 is cut to "99+",
    // and zero gives an empty text.
    f.im.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/message-center/summary"),
        FakeResponse::envelope(Json { { "system_message_unread_count", 0 }, { "announcement_unread_count", 100 },
            { "incoming_friend_request_count", 0 }, { "group_notification_count", 0 } }));
    open();
    runUntil([&] { return tab->state().snapshot().noticeCounts.has_value(); });
    ChatsListModel &model = tab->model();
    EXPECT_EQ(ConversationRowRules::badgeText(model.index(0).data(ChatsListModel::UnreadRole).toLongLong()),
        QStringLiteral("99+"));
    EXPECT_EQ(ConversationRowRules::badgeText(model.index(1).data(ChatsListModel::UnreadRole).toLongLong()), QString());
    // The first push is let through before the second row is tapped, so the recorded order is that
    // of the taps.
    tab->listView()->activateRow(0, QPoint(100, 10));
    drainEvents();
    tab->listView()->activateRow(1, QPoint(100, 10));
    drainEvents();
    EXPECT_EQ(navigator.pushes,
        QStringList({ QStringLiteral("/notifications?tab=announcements"), QStringLiteral("/notifications?tab=notifications") }));
}

TEST_F(ChatsTabTest, OpeningAC2cRowPushesItsRouteWithTheFriendsNicknameNotTheRemark)
{
    f.conversations = { c2c(QStringLiteral("a"), 30) };
    f.friends = Json::array({ friendJson(11, "a", "阿明") });
    open();
    // The nickname comes from the friend list, which loads on its own.
    runUntil([&] { return f.container().read(friendsProvider).hasValue(); });
    // The remark is offered only after the friend list has come in and settled, so both names are
    // known when the row is opened.
    settle();
    f.container().read(friendConversationRemarksProvider.notifier())->offer(QStringLiteral("a"), QStringLiteral("备注名"), 11, 1);
    // The row must already show the remark; otherwise the nickname in the route would prove
    // nothing about which of the two was chosen.
    runUntil([&] { return title(QStringLiteral("c2c:a")) == QStringLiteral("备注名"); });
    tab->listView()->activateRow(2, QPoint(200, 20));
    drainEvents();
    // The title is percent-encoded UTF-8, so 阿明 travels as %E9%98%BF%E6%98%8E.
    EXPECT_EQ(navigator.pushes, QStringList { QStringLiteral("/conversations/c2c/a?title=") + QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("阿明"))) });
}

// The conversation is listed, but the group list served by SetUp is empty, so g is not one of the
// user's groups and opening it is refused.
TEST_F(ChatsTabTest, OpeningAGroupTheUserLeftToastsAndStays)
{
    f.conversations = { group(QStringLiteral("g"), 30) };
    open();
    runTask(tab->state().openConversation(QStringLiteral("group:g")));
    EXPECT_TRUE(navigator.pushes.isEmpty());
    EXPECT_EQ(currentToast(), QStringLiteral("该群聊已不在你的有效群列表中"));
}

TEST_F(ChatsTabTest, DeletingRemovesTheRowAndAFailureToastsAndKeepsIt)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20) };
    open();
    f.im.client->onRemoveConversationFromList = [](ImConversationKey) -> QCoro::Task<void> {
        throw ImClientException(QStringLiteral("删除太频繁"), 7, ImFailureKind::Transient);
        co_return;
    };
    // The row's action is opened first to show both outcomes: a failed deletion leaves it open for
    // another try, a successful one clears the open key along with the row.
    tab->state().openRow(QStringLiteral("c2c:a"));
    EXPECT_FALSE(runTask(tab->state().removeConversation(QStringLiteral("c2c:a"))));
    EXPECT_EQ(currentToast(), QStringLiteral("删除太频繁"));
    EXPECT_EQ(tab->state().snapshot().openRowKey, QStringLiteral("c2c:a"));

    f.im.client->onRemoveConversationFromList = [](ImConversationKey) -> QCoro::Task<void> { co_return; };
    EXPECT_TRUE(runTask(tab->state().removeConversation(QStringLiteral("c2c:a"))));
    settle();
    EXPECT_EQ(shownKeys(), QStringList { QStringLiteral("c2c:b") });
    EXPECT_FALSE(tab->state().snapshot().openRowKey.has_value());
}

// The server says "旧名" throughout. The provider_group_id "g" links group 7 to the conversation
// "group:g", so its name becomes the row's title.
TEST_F(ChatsTabTest, ASummaryRefetchedAfterAMembershipChangeNamesTheGroupUntilARefresh)
{
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath,
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 7 }, { "name", "旧名" },
                                                      { "provider_group_id", "g" }, { "avatar_url", "https://a/7.png" } } }) },
            { "has_more", false }, { "next_cursor", nullptr } }));
    f.conversations = { group(QStringLiteral("g"), 30) };
    open();
    runUntil([&] { return title(QStringLiteral("group:g")) == QStringLiteral("旧名"); });

    ChatGroupSummary refreshed;
    refreshed.id = 7;
    refreshed.name = QStringLiteral("新名");
    refreshed.avatarUrl = QStringLiteral("https://a/7.png");
    refreshed.providerGroupId = QStringLiteral("g");
    // The cached summary takes precedence over the loaded group list, without another request to
    // the server.
    f.container().read(chatGroupMembershipProfileRefreshesProvider.notifier())->cache(refreshed);
    runUntil([&] { return title(QStringLiteral("group:g")) == QStringLiteral("新名"); });

    // A refresh empties the cached summaries. As the server's answer has not changed, the old name
    // returning shows that the cached one was dropped and not merged.
    runTask(tab->state().refresh());
    runUntil([&] { return title(QStringLiteral("group:g")) == QStringLiteral("旧名"); });
    EXPECT_TRUE(f.container().read(chatGroupMembershipProfileRefreshesProvider).isEmpty());
}

// A pull to refresh reads the group profiles again: a group renamed elsewhere shows its new name.
TEST_F(ChatsTabTest, ARefreshReadsTheGroupProfilesAgain)
{
    const auto groupNamed = [](const char *name) {
        return FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 7 }, { "name", name },
                                                  { "provider_group_id", "g" }, { "avatar_url", "https://a/7.png" } } }) },
            { "has_more", false }, { "next_cursor", nullptr } });
    };
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath, groupNamed("旧名"));
    f.conversations = { group(QStringLiteral("g"), 30) };
    open();
    runUntil([&] { return title(QStringLiteral("group:g")) == QStringLiteral("旧名"); });

    // The reply changes after the first load. No event announces the new name, so the title can
    // change only if the refresh asks for the groups again.
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath, groupNamed("读书会"));
    runTask(tab->state().refresh());
    runUntil([&] { return title(QStringLiteral("group:g")) == QStringLiteral("读书会"); });
}

// The refresh keys reach the tab while its search field is being typed in.
TEST_F(ChatsTabTest, F5RefreshesWhileTheSearchFieldHasTheFocus)
{
    open();
    host.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the window is awaited before
    // the field is focused.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    tab->searchField()->setFocus();
    ASSERT_TRUE(tab->searchField()->hasFocus());
    QSignalSpy refreshing(&tab->state(), &ChatsTabState::refreshingChanged);
    QTest::keyClick(tab->searchField(), Qt::Key_F5);
    // One refresh signals twice, true at its start and false at its end, so two signals mean it
    // has run through.
    runUntil([&] { return refreshing.count() >= 2; });
    EXPECT_TRUE(refreshing.at(0).at(0).toBool());
    EXPECT_FALSE(tab->state().isRefreshing());
}

// The state holds a single open key, so opening b in model row 3 replaces a from row 2 without a
// closing step.
TEST_F(ChatsTabTest, OnlyOneRowIsOpenAndARefreshClosesIt)
{
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20) };
    open();
    tab->listView()->openRowAction(2);
    EXPECT_EQ(tab->state().snapshot().openRowKey, QStringLiteral("c2c:a"));
    tab->listView()->openRowAction(3);
    EXPECT_EQ(tab->state().snapshot().openRowKey, QStringLiteral("c2c:b"));
    // A click on the open row closes it and opens nothing.
    drainEvents();
    tab->listView()->activateRow(3, QPoint(150, 20));
    EXPECT_FALSE(tab->state().snapshot().openRowKey.has_value());
    EXPECT_TRUE(navigator.pushes.isEmpty());

    // A row is opened again first, since the click above left none open and the refresh would have
    // nothing to close.
    tab->state().openRow(QStringLiteral("c2c:a"));
    runTask(tab->state().refresh());
    EXPECT_FALSE(tab->state().snapshot().openRowKey.has_value());
}

TEST(MessagesPageRouteTest, TheShellsMessagesBranchShowsThePageWithItsTabsAndCreateMenu)
{
    // Outside the tab's test class there is no SetUp, so this test registers the empty group list
    // itself before it starts the fixture.
    ConversationListFixture f;
    f.conversations = { c2c(QStringLiteral("a"), 30) };
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath,
        FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false }, { "next_cursor", nullptr } }));
    f.start();
    f.load();
    const std::shared_ptr<AppRouter> router = f.container().read(routerRefProvider);
    // The page's routes have to be known before the router starts and is sent to "/messages".
    MessagesPage::registerPages(*router, f.container());
    router->view()->resize(390, 844);
    router->view()->show();
    router->start();
    router->go(QStringLiteral("/messages"));
    runUntil([&] { return qobject_cast<MessagesPage *>(router->currentPage()) != nullptr; });
    auto *page = qobject_cast<MessagesPage *>(router->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(router->shell()->currentBranchIndex(), MessagesPage::kPrimaryTab);
    // The shell slides to the messages branch; the page takes the swipes once it is in view.
    runUntil([&] { return page->isVisible(); });
    ASSERT_NE(page->chatsTab(), nullptr);
    // A tab is built only when it is selected, so the friends tab does not exist yet.
    EXPECT_EQ(page->friendsTab(), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("messages_app_bar")), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("messages_create_action")), nullptr);
    EXPECT_FALSE(page->createMenu()->offersScan());

    // The swipe hand-off: past "聊天" to the right and past "好友" to the left go to the shell.
    EXPECT_FALSE(page->canConsumeInnerTabSwipe(PrimaryTabSwipeDirection::right));
    EXPECT_TRUE(page->canConsumeInnerTabSwipe(PrimaryTabSwipeDirection::left));
    // The shell's controller must give the page's own answer for branch 3, the messages branch;
    // otherwise the shell would slide away on a swipe meant for the inner tabs.
    EXPECT_TRUE(router->shell()->swipeController().innerTabConsumes(3, PrimaryTabSwipeDirection::left));
    page->selectTab(MessagesPage::kFriendsIndex);
    drainEvents();
    EXPECT_EQ(page->chatsTab(), nullptr) << "moving away drops the chats tab";
    ASSERT_NE(page->friendsTab(), nullptr);
    EXPECT_FALSE(page->canConsumeInnerTabSwipe(PrimaryTabSwipeDirection::left));
    EXPECT_TRUE(page->canConsumeInnerTabSwipe(PrimaryTabSwipeDirection::right));
    // The friends tab is the last inner one, so this swipe is not taken by the page and moves the
    // shell from branch 3 to branch 4.
    router->shell()->requestPrimaryTabSwipe(3, PrimaryTabSwipeDirection::left);
    runUntil([&] { return router->shell()->currentBranchIndex() == 4; });

    // The create menu's selection pushes through the guarded navigation.
    router->go(QStringLiteral("/messages"));
    runUntil([&] { return router->shell()->currentBranchIndex() == 3; });
    // The page pointer from before the branch change is used again here, so the test relies on the
    // shell keeping a branch's page while another one is in view.
    page->handleCreateAction(MessageCreateAction::addFriend);
    runUntil([&] { return router->currentLocation() == QStringLiteral("/friends/add"); });
}

} // namespace

namespace {

// The selected tab with the keyboard focus, as drawn: its highlight lies whole inside the bar, its underline sits
// below the label's lowest ink with clear space between, and the highlight reaches below the underline.
TEST(MessageTabBarTest, TheSelectedLabelStandsClearOfItsUnderlineInsideItsHighlight)
{
    QWidget window;
    auto *bar = new MessageTabBar(&window);
    // No layout manages the bar, so it is given its preferred size by hand and the window is
    // fitted to it.
    bar->resize(bar->sizeHint());
    window.resize(bar->size());
    window.show();
    window.activateWindow();
    // The Tab reason makes this count as keyboard focus, the state whose highlight is measured
    // below.
    bar->setFocus(Qt::TabFocusReason);
    testsupport::runUntil([bar] { return bar->hasFocus(); });
    // Widget coordinates are used as pixel positions from here on, which holds while the grab has
    // a device pixel ratio of 1.
    const QImage image = bar->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const MessageTabBar::LabelGeometry geometry = bar->labelGeometry(index);
        EXPECT_TRUE(bar->rect().contains(geometry.highlight));
        EXPECT_TRUE(geometry.highlight.contains(geometry.indicator));
        EXPECT_GE(geometry.highlight.bottom() - geometry.indicator.bottom(), 2);
    }
    // Rows of the selected label's ink: dark pixels on the light band.
    const QRect label = bar->tabRect(0);
    const auto inkIn = [&](int y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            // Lightness runs from 0 to 255, and a pixel counts as ink when it is more than 80
            // darker than the corner pixel. On a background of 250 that means below 170, so faint
            // smoothing at glyph edges is ignored.
            if (image.pixelColor(x, y).lightness() < background.lightness() - 80)
                return true;
        }
        return false;
    };
    const int underlineTop = bar->labelGeometry(0).indicator.top();
    // The underline itself must count as ink. If it did not, the threshold would not suit these
    // colours and the count of clear rows would say nothing.
    ASSERT_TRUE(inkIn(underlineTop));
    // Used only for the failure message; -1 means no ink was found above the underline.
    int lowestGlyphRow = -1;
    for (int y = 0; y < underlineTop; ++y) {
        if (inkIn(y))
            lowestGlyphRow = y;
    }
    // The last rows above the underline that still carry ink belong to the glyphs; some clear rows separate them.
    int clearRows = 0;
    // Counts upwards from the underline and stops at the first row with ink. With the underline at
    // row 34 and glyphs down to row 30, rows 33 to 31 are clear and give 3; glyphs down to row 32
    // would give 1 and fail.
    for (int y = underlineTop - 1; y >= 0 && !inkIn(y); --y)
        ++clearRows;
    EXPECT_GE(clearRows, 2) << "glyphs reach row " << lowestGlyphRow << ", the underline starts at " << underlineTop;
}

} // namespace
