/*
 * Checks how a group page steps through its pins, goes to a pinned message, and unpins from the
 * list or all at once. A test sets the fake server's pin answers, refreshes, calls the page's
 * pins() and then reads back state, toasts, scroll signals and recorded requests. Calls that must
 * overlap are started with fireAndForget and held open by a Completer, so the test decides when
 * the answer arrives; the others run to their end through runTask. Scroll signals are compared
 * only after the event loop has been drained or run until a condition holds.
 */
#include "viewmodels/messages/conversation_page_pins_fixture.h"

#include "api/client/api_exception.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "models/im/im_message_merge.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Adds a record of the page's scroll and menu signals to the group fixture. It passes no role on,
// so the viewer is always the fixture's default owner.
struct PinBanner : PinnedGroupConversation {
    QStringList scrolledTo; // identities the timeline was asked to bring into view
    int menuDismissals = 0;

    // The base constructor has already opened and loaded the page when these connections are made,
    // so signals emitted during loading are not in the records. Using the page as context ends the
    // connections together with it.
    PinBanner()
    {
        QObject::connect(page.get(), &ConversationPageState::scrollToMessageRequested, page.get(),
            [this](const QString &identity) { scrolledTo << identity; });
        QObject::connect(page.get(), &ConversationPageState::messageMenuDismissRequested, page.get(),
            [this] { ++menuDismissals; });
    }

    // Searches the messages loaded at the time of the call and gives an empty string when the id
    // is not among them. An expected identity therefore has to be taken after the message has
    // arrived, as with g-9 below.
    [[nodiscard]] QString identityOf(const QString &id) const
    {
        for (const ImMessage &message : page->history().state().messages) {
            if (message.id == id)
                return imMessageIdentity(message);
        }
        return {};
    }

    [[nodiscard]] int sequenceLoads() const { return client->callCount(QStringLiteral("loadGroupMessagesBySequence")); }
};

TEST(ConversationPagePinBannerTest, SteppingWrapsAndJumpsToEachLoadedPinWithoutARequest)
{
    PinBanner f;
    f.pins = pinStateJson(1,
        Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-2", "g-2", 3), pinJson("p-3", "g-3", 4) }));
    f.refreshPins();
    EXPECT_EQ(f.page->pins().displayedPinPosition(), 0);
    // Each tap first moves on and then scrolls to the pin it reached. From index 0 over three pins
    // that gives 1, 2 and then 0 by wrapping, hence the scroll order g-2, g-3, g-1 rather than g-1
    // first.
    for (const int expected : { 1, 2, 0 }) {
        f.page->pins().cyclePinnedMessage();
        EXPECT_EQ(f.page->pins().state().pinIndex, expected);
    }
    drainEvents();
    EXPECT_EQ(f.scrolledTo, (QStringList { f.identityOf("g-2"), f.identityOf("g-3"), f.identityOf("g-1") }));
    EXPECT_EQ(f.sequenceLoads(), 0);
    EXPECT_EQ(f.menuDismissals, 3);

    // A refresh left two pins while the stored index points past them: the last shows, the next tap goes on
    // from the stored index.
    f.page->pins().update([](ConversationPinsState &fields) { fields.pinIndex = 5; });
    f.pins = pinStateJson(2, Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-2", "g-2", 3) }));
    f.refreshPins();
    // A refresh may move the index to follow the shown pin, so the out-of-range 5 is set again
    // after it. With two pins the displayed one is then the last, p-2.
    f.page->pins().update([](ConversationPinsState &fields) { fields.pinIndex = 5; });
    EXPECT_EQ(f.page->pins().displayedPinnedMessage()->id, QStringLiteral("p-2"));
    // 5 + 1 wraps over two pins to 0, which is also where a step from the last pin lands.
    f.page->pins().cyclePinnedMessage();
    EXPECT_EQ(f.page->pins().state().pinIndex, 0);

    // With one pin each tap goes to it again.
    f.pins = pinStateJson(3, Json::array({ pinJson("p-2", "g-2", 3) }));
    f.refreshPins();
    f.scrolledTo.clear();
    f.page->pins().cyclePinnedMessage();
    f.page->pins().cyclePinnedMessage();
    drainEvents();
    EXPECT_EQ(f.page->pins().state().pinIndex, 0);
    // The index stays at 0, yet both taps must emit the signal: a tap is a request to scroll, not
    // merely a change of index.
    EXPECT_EQ(f.scrolledTo, (QStringList { f.identityOf("g-2"), f.identityOf("g-2") }));
}

TEST(ConversationPagePinBannerTest, FetchesAPinnedMessageThatIsNotLoadedOnceAndThenGoesToIt)
{
    PinBanner f;
    QList<QList<qint64>> asked;
    // Keeps the first load unanswered, so that the second click falls while the pin is still being
    // located.
    Completer<QList<ImMessage>> answer;
    f.client->onLoadGroupMessagesBySequence
        = [&asked, &answer](ImConversationKey, QList<qint64> sequences) -> QCoro::Task<QList<ImMessage>> {
        // Recorded before the coroutine suspends, so the test can see the request while its answer
        // is still held back.
        asked << sequences;
        auto held = answer.future();
        co_return co_await std::move(held);
    };
    const GroupPinnedMessage pin = GroupPinnedMessage::fromJson(pinJson("p-9", "g-9", 10));
    fireAndForget(f.page->pins().locatePinnedMessage(pin));
    fireAndForget(f.page->pins().locatePinnedMessage(pin)); // a second click on the same row
    runUntil([&asked] { return asked.size() == 1; });
    // Waiting for one request says nothing about a second one. Running until settled gives the
    // second click time to send its own, which the next check would then find.
    testsupport::runUntilSettled();
    EXPECT_EQ(asked, (QList<QList<qint64>> { { 10 } }));
    EXPECT_TRUE(f.scrolledTo.isEmpty());

    // Two messages starting from 8 are g-8 and g-9 with sequences 9 and 10, so the pin's sequence
    // 10 matches g-9. Both join the four already loaded, which makes the six expected below.
    answer.complete(PinnedGroupConversation::groupMessages(f.page->conversation(), 2, 8));
    runUntil([&f] { return !f.scrolledTo.isEmpty(); });
    EXPECT_EQ(f.scrolledTo, QStringList { f.identityOf("g-9") });
    EXPECT_EQ(f.page->history().state().messages.size(), 6);
    // The pin's id has to leave this set when the load ends, since it marks a search still under
    // way.
    EXPECT_TRUE(f.page->pins().state().locatingPinIds.isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());

    // Once loaded, the same pin is gone to without a request.
    testsupport::runTask(f.page->pins().locatePinnedMessage(pin));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(f.scrolledTo.size(), 2);
}

TEST(ConversationPagePinBannerTest, SaysWhyAPinnedMessageCannotBeShown)
{
    // One pin that cannot be reached, the answer to its load, and the toast expected. `asks` is
    // false where the pin itself rules out a lookup, and `load` is then left empty because no
    // request may be made.
    struct Case {
        const char *name;
        Json pin;
        std::function<QCoro::Task<QList<ImMessage>>(ImConversationKey, QList<qint64>)> load;
        QString toast;
        bool asks;
    };
    const QString gone = QStringLiteral("该置顶消息已不可查看");
    const Case cases[] = {
        { "no sequence", pinJson("p-9", "g-9", std::nullopt), {}, gone, false },
        { "sequence 0", pinJson("p-9", "g-9", 0), {}, gone, false },
        { "empty message id", pinJson("p-9", "", 10), {}, gone, false },
        { "not among the answer",
            pinJson("p-9", "g-9", 10),
            [](ImConversationKey key, QList<qint64>) -> QCoro::Task<QList<ImMessage>> {
                // The answer holds g-20 with sequence 21, so it is not empty but lacks g-9. The
                // page must go by the message id and must not add the stray message to its
                // history.
                co_return PinnedGroupConversation::groupMessages(key, 1, 20);
            },
            gone, true },
        { "a chat failure",
            pinJson("p-9", "g-9", 10),
            [](ImConversationKey, QList<qint64>) -> QCoro::Task<QList<ImMessage>> {
                // The co_return after the throw is never reached, but it makes the lambda a
                // coroutine. The exception is then delivered through the awaited task; without it
                // the call itself would throw.
                throw ImClientException(QStringLiteral("拉取消息失败（错误码：6013）"), 6013, ImFailureKind::Unknown);
                co_return {};
            },
            QStringLiteral("拉取消息失败（错误码：6013）"), true },
        { "a REST failure",
            pinJson("p-9", "g-9", 10),
            [](ImConversationKey, QList<qint64>) -> QCoro::Task<QList<ImMessage>> {
                throw ApiException(ApiExceptionType::server, QStringLiteral("服务暂时不可用"));
                co_return {};
            },
            QStringLiteral("服务暂时不可用"), true },
        { "anything else",
            pinJson("p-9", "g-9", 10),
            [](ImConversationKey, QList<qint64>) -> QCoro::Task<QList<ImMessage>> {
                // Unlike the two exceptions above, whose message is shown as it is, the text of
                // any other exception stays out of the toast and a general sentence takes its
                // place.
                throw std::runtime_error("boom");
                co_return {};
            },
            QStringLiteral("置顶消息加载失败，请稍后重试"), true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        PinBanner f;
        f.client->onLoadGroupMessagesBySequence = row.load;
        testsupport::runTask(f.page->pins().locatePinnedMessage(GroupPinnedMessage::fromJson(row.pin)));
        EXPECT_EQ(f.toasts, QStringList { row.toast });
        EXPECT_EQ(f.sequenceLoads(), row.asks ? 1 : 0);
        // Still the four messages loaded at the start, also in the row whose answer did contain a
        // message.
        EXPECT_EQ(f.page->history().state().messages.size(), 4);
        EXPECT_TRUE(f.page->pins().state().locatingPinIds.isEmpty());
    }
}

TEST(ConversationPagePinBannerTest, TheListOpensOnceAndItsUnpinKeepsThePreviewsShown)
{
    PinBanner f;
    f.pins = pinStateJson(4, Json::array({ pinJson("p-1", "g-1", 2, "页面摘要"), pinJson("p-2", "g-2", 3) }));
    f.refreshPins();
    Completer<std::optional<GroupPinnedListChoice>> choice;
    QList<bool> opened; // whether the viewer could manage, per opening
    f.page->pins().setPinPresenters(
        [&choice, &opened](
            GroupMessagePinState pins, bool mayManage) -> QCoro::Task<std::optional<GroupPinnedListChoice>> {
            EXPECT_EQ(pins.items.size(), 2);
            opened << mayManage;
            // The list stays open until the test completes `choice`, so the second call below
            // meets an opening still in progress.
            auto held = choice.future();
            co_return co_await std::move(held);
        },
        {});
    fireAndForget(f.page->pins().openPinnedMessageList());
    fireAndForget(f.page->pins().openPinnedMessageList());
    drainEvents();
    EXPECT_EQ(opened, QList<bool> { true });

    // The server's preview for p-1 differs from the one on the page, which lets the check further
    // down tell which of the two was kept.
    f.onWrite = [](const RecordedRequest &) {
        return FakeResponse::envelope(pinStateJson(5, Json::array({ pinJson("p-1", "g-1", 2, "服务端摘要") })));
    };
    // The second item is p-2. Completing the choice closes the list and lets the waiting
    // openPinnedMessageList go on to the unpin.
    choice.complete(
        GroupPinnedListChoice { GroupPinnedListChoice::Action::Unpin, f.page->pins().state().pinState->items[1] });
    // The flow was started with fireAndForget and leaves no task to wait on, so its toast serves
    // as the sign that it has finished.
    runUntil([&f] { return !f.toasts.isEmpty(); });
    const QList<RecordedRequest> deletes = f.pinRequests(QStringLiteral("DELETE"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].path, kPinsPath + QStringLiteral("/p-2"));
    EXPECT_EQ(deletes[0].header("If-Match"), QByteArray("\"4\""));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("已取消置顶") });
    EXPECT_EQ(f.shownPinIds(), QStringList { QStringLiteral("p-1") });
    EXPECT_EQ(f.page->pins().state().pinState->items[0].previewText, QStringLiteral("页面摘要"));
    EXPECT_FALSE(f.page->pins().state().openingPinnedList);
    EXPECT_FALSE(f.page->pins().state().unpinningAll);

    // A pin a refresh removed while the list was open: nothing is sent, nothing is said.
    testsupport::runTask(f.page->pins().unpinPinnedEntry(GroupPinnedMessage::fromJson(pinJson("p-2", "g-2", 3))));
    EXPECT_EQ(f.pinRequests(QStringLiteral("DELETE")).size(), 1);
    EXPECT_EQ(f.toasts.size(), 1);
}

TEST(ConversationPagePinBannerTest, UnpinningAllAsksFirstAndSendsTheVersionConfirmed)
{
    PinBanner f;
    f.pins = pinStateJson(4, Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-2", "g-2", 3) }));
    f.refreshPins();
    QStringList asked;
    bool answer = false;
    // The presenter reads `answer` by reference at each call, so the same one declines the first
    // time and agrees the second time.
    f.page->pins().setPinPresenters({}, [&asked, &answer](QString title, QString message) -> QCoro::Task<bool> {
        asked << title << message;
        co_return answer;
    });
    testsupport::runTask(f.page->pins().confirmAndUnpinAll());
    EXPECT_EQ(asked, (QStringList { QStringLiteral("取消全部置顶？"), QStringLiteral("将取消当前 2 条置顶消息。") }));
    EXPECT_TRUE(f.pinRequests(QStringLiteral("DELETE")).isEmpty()) << "declined";

    answer = true;
    f.onWrite = [](const RecordedRequest &) { return FakeResponse::envelope(pinStateJson(5, Json::array())); };
    testsupport::runTask(f.page->pins().confirmAndUnpinAll());
    const QList<RecordedRequest> deletes = f.pinRequests(QStringLiteral("DELETE"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].path, kPinsPath);
    EXPECT_EQ(deletes[0].header("If-Match"), QByteArray("\"4\""));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("已取消全部置顶") });
    // An empty pin list gives no displayed pin at all, whatever index is stored.
    EXPECT_EQ(f.page->pins().displayedPinnedMessage(), std::nullopt);
    EXPECT_FALSE(f.page->pins().state().confirmingUnpinAll);
}

TEST(ConversationPagePinBannerTest, MembersSeeTheListButCannotUnpin)
{
    // Uses the base fixture directly because the role has to be chosen here.
    PinnedGroupConversation f("member");
    f.pins = pinStateJson(4, Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-2", "g-2", 3) }));
    f.refreshPins();
    bool asked = false;
    std::optional<bool> mayManage;
    f.page->pins().setPinPresenters(
        [&mayManage](GroupMessagePinState, bool manage) -> QCoro::Task<std::optional<GroupPinnedListChoice>> {
            mayManage = manage;
            // Returns "unpin all" even though the viewer may not manage pins. The refusal must
            // therefore come from the page itself and not depend on the list hiding the action.
            co_return GroupPinnedListChoice { GroupPinnedListChoice::Action::UnpinAll, {} };
        },
        [&asked](QString, QString) -> QCoro::Task<bool> {
            asked = true;
            co_return true;
        });
    testsupport::runTask(f.page->pins().openPinnedMessageList());
    // Gives a confirmation started late the time to show up before the test states that none was
    // asked for.
    testsupport::runUntilSettled();
    EXPECT_EQ(mayManage, false);
    EXPECT_FALSE(asked);
    testsupport::runTask(f.page->pins().unpinPinnedEntry(f.page->pins().state().pinState->items[0]));
    EXPECT_TRUE(f.pinRequests(QStringLiteral("DELETE")).isEmpty());
}

} // namespace
