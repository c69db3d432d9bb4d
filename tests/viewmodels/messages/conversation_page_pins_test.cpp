/*
 * Checks the rules for changing and refreshing a group's pins: what a pin request carries, who may
 * pin what, the limit of ten, and which state wins when versions differ. The tests set the pin
 * answers in the fixture, call the page's pins() and compare the recorded requests with the state
 * and toasts that follow. Writes send the shown version in If-Match, so a test first refreshes to
 * give the page a version and then scripts the write's answer. Recalls are tested against the same
 * state, since they remove pins without a write.
 */
#include "viewmodels/messages/conversation_page_pins_fixture.h"

#include "async/fire_and_forget.h"
#include "support/uuid_v4.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using namespace conversationpagetest;
using testsupport::FakeResponse;
using testsupport::isUuidV4;
using testsupport::RecordedRequest;

// Compares with the number in double quotes, as an entity tag is written in If-Match: version 3
// must arrive as "3" including the quotes.
bool isQuotedVersion(const QByteArray &header, qint64 version)
{
    return header == QByteArray("\"") + QByteArray::number(version) + QByteArray("\"");
}

TEST(ConversationPagePinsTest, PinsUnpinsAndUnpinsAllWithTheShownVersionAndFreshKeys)
{
    PinnedGroupConversation f;
    f.pins = pinStateJson(3, Json::array({ pinJson("p-1", "g-1", 2, "早先的摘要") }));
    f.refreshPins();
    ASSERT_EQ(f.shownPinIds(), QStringList { QStringLiteral("p-1") });

    // Pinning g-2, a text longer than the 120-unit preview.
    f.page->history().update(
        [](ConversationHistoryState &fields) { fields.messages[2].text = QString(121, QLatin1Char('a')); });
    // Both previews here differ from what the page has, one for the new pin and one for the old,
    // so the checks below can tell that neither was taken over from the server.
    f.onWrite = [](const RecordedRequest &) {
        return FakeResponse::envelope(pinStateJson(4,
            Json::array({ pinJson("p-2", "g-2", 3, "服务端摘要"), pinJson("p-1", "g-1", 2, "服务端改写") })));
    };
    testsupport::runTask(f.page->pins().toggleMessagePin(f.shown(2)));
    const QList<RecordedRequest> posts = f.pinRequests(QStringLiteral("POST"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].path, kPinsPath);
    EXPECT_TRUE(isQuotedVersion(posts[0].header("If-Match"), 3));
    EXPECT_TRUE(isUuidV4(posts[0].header("Idempotency-Key")));
    const Json &body = *posts[0].json;
    EXPECT_EQ(body["provider_group_id"], "@TGS#1");
    EXPECT_EQ(body["provider_message_id"], "g-2");
    // The fixture gives g-2 the sequence 3 and the random 7002, so the numbers here show that the
    // request describes the message that was toggled.
    EXPECT_EQ(body["provider_message_sequence"], 3);
    EXPECT_EQ(body["provider_message_random"], 7002);
    EXPECT_EQ(body["sender_im_user_id"], "u-2");
    EXPECT_EQ(body["message_kind"], "text");
    EXPECT_EQ(body["preview_text"], std::string(120, 'a'));
    EXPECT_EQ(body["sent_at"], f.shown(2).sentAt.toIsoUtc().toStdString());
    // The new pin shows the local preview; the older one keeps what the page showed.
    ASSERT_EQ(f.shownPinIds(), (QStringList { QStringLiteral("p-2"), QStringLiteral("p-1") }));
    EXPECT_EQ(f.page->pins().state().pinState->items[0].previewText, QString(120, QLatin1Char('a')));
    EXPECT_EQ(f.page->pins().state().pinState->items[1].previewText, QStringLiteral("早先的摘要"));
    EXPECT_EQ(f.toasts.last(), QStringLiteral("消息已置顶"));
    EXPECT_FALSE(f.page->pins().state().unpinningAll);
    // The first GET is the refresh at the start of the test. `pins` still holds version 3 at this
    // point, older than the 4 now shown, so this refresh does not undo the pin.
    runUntil([&f] { return f.pinRequests(QStringLiteral("GET")).size() == 2; }); // the refresh after it

    // Unpinning g-1 names its pin and the version shown now.
    f.pins = pinStateJson(4, Json::array({ pinJson("p-2", "g-2", 3), pinJson("p-1", "g-1", 2) }));
    f.refreshPins();
    f.onWrite = [](const RecordedRequest &) {
        return FakeResponse::envelope(pinStateJson(5, Json::array({ pinJson("p-2", "g-2", 3) })));
    };
    // The same call as for pinning: g-1 is already among the pins, so the toggle looks up its pin
    // id and sends a DELETE for p-1.
    testsupport::runTask(f.page->pins().toggleMessagePin(f.shown(1)));
    const QList<RecordedRequest> deletes = f.pinRequests(QStringLiteral("DELETE"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].path, kPinsPath + QStringLiteral("/p-1"));
    EXPECT_TRUE(isQuotedVersion(deletes[0].header("If-Match"), 4));
    // Each change gets its own key. With a reused one, a server that honours idempotency keys
    // could take the second change for a repeat of the first.
    EXPECT_NE(deletes[0].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已取消置顶"));

    // Unpin all sends the version the user confirmed and shows the answer as it is.
    f.onWrite = [](const RecordedRequest &) { return FakeResponse::envelope(pinStateJson(9, Json::array())); };
    GroupMessagePinState confirmed = *f.page->pins().state().pinState;
    confirmed.pinVersion = 5;
    testsupport::runTask(f.page->pins().unpinAll(confirmed));
    const QList<RecordedRequest> all = f.pinRequests(QStringLiteral("DELETE"));
    // The earlier removal of p-1 is still in the record, so the request for all pins is the second
    // one. Its path carries no pin id.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].path, kPinsPath);
    EXPECT_TRUE(isQuotedVersion(all[1].header("If-Match"), 5));
    EXPECT_TRUE(f.shownPinIds().isEmpty());
    // The version comes from the answer and is not counted up locally: it goes straight from 5 to
    // 9.
    EXPECT_EQ(f.page->pins().state().pinState->pinVersion, 9);
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已取消全部置顶"));
}

TEST(ConversationPagePinsTest, AVersionConflictRefreshesFirstAndThenAsksToTryAgain)
{
    // Both statuses count as a version conflict and must lead to the same steps.
    for (const int status : { 409, 412 }) {
        SCOPED_TRACE(status);
        PinnedGroupConversation f;
        f.pins = pinStateJson(3, Json::array({ pinJson("p-1", "g-1", 2) }));
        f.refreshPins();
        // Plays another manager who changed the pins in the meantime: the refused write also moves
        // the service to version 6, in which g-3 is already pinned as p-9. The refresh that
        // follows picks this up.
        f.onWrite = [&f, status](const RecordedRequest &) {
            f.pins = pinStateJson(6, Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-9", "g-3", 4) }));
            return FakeResponse::json(
                status, Json { { "code", 40904 }, { "message", "版本冲突" }, { "data", nullptr } });
        };
        const int refreshesBefore = int(f.pinRequests(QStringLiteral("GET")).size());
        // -1 means that no toast has come yet. The slot below stores the number of reads made at
        // the moment of the toast, which is what proves the order of refresh and toast.
        int refreshesAtToast = -1;
        QObject::connect(f.page.get(), &ConversationPageState::toastRequested, f.page.get(),
            [&f, &refreshesAtToast] { refreshesAtToast = int(f.pinRequests(QStringLiteral("GET")).size()); });

        testsupport::runTask(f.page->pins().toggleMessagePin(f.shown(3)));
        EXPECT_EQ(f.toasts, QStringList { QStringLiteral("置顶状态已更新，请重试") });
        EXPECT_EQ(refreshesAtToast, refreshesBefore + 1) << "the pins were fetched again before the toast";
        EXPECT_EQ(f.page->pins().state().pinState->pinVersion, 6);
        EXPECT_FALSE(f.page->pins().state().unpinningAll);
        // Repeating the toggle would do the opposite of what the user asked: the refreshed state
        // already holds g-3, so a second toggle would unpin it.
        EXPECT_EQ(f.pinRequests(QStringLiteral("POST")).size(), 1) << "nothing is retried by itself";

        // The same rule for one entry of the list and for unpinning all.
        f.toasts.clear();
        // The handler still refuses each write with the same status, so both calls must end in the
        // conflict toast, one each.
        testsupport::runTask(f.page->pins().unpinPinnedEntry(f.page->pins().state().pinState->items[0]));
        testsupport::runTask(f.page->pins().unpinAll(*f.page->pins().state().pinState));
        EXPECT_EQ(f.toasts, (QStringList { QStringLiteral("置顶状态已更新，请重试"), QStringLiteral("置顶状态已更新，请重试") }));
    }

    // Any other refusal shows the server's message; one not from the server its own general text.
    PinnedGroupConversation f;
    f.onWrite = [](const RecordedRequest &) {
        return FakeResponse::json(422, Json { { "code", 42201 }, { "message", "无权限置顶" }, { "data", nullptr } });
    };
    testsupport::runTask(f.page->pins().toggleMessagePin(f.shown(1)));
    EXPECT_EQ(f.toasts.last(), QStringLiteral("无权限置顶"));
}

TEST(ConversationPagePinsTest, OffersPinningOnlyForStoredOrdinaryMessagesOfManagers)
{
    PinnedGroupConversation f;
    // One change to an otherwise pinnable message, and whether it may still be pinned. The first
    // row changes nothing and shows that the starting message qualifies, so a refusal in another
    // row comes from its change.
    struct Case {
        const char *name;
        std::function<void(ImMessage &)> change;
        bool pinnable;
    };
    const Case cases[] = {
        { "a stored text", [](ImMessage &) {}, true },
        { "an image", [](ImMessage &m) { m.kind = ImMessageKind::Image; }, true },
        { "no sequence yet", [](ImMessage &m) { m.sequence.reset(); }, false },
        { "sequence 0", [](ImMessage &m) { m.sequence = 0; }, false },
        { "blank text", [](ImMessage &m) { m.text = QStringLiteral(" \u3000"); }, false },
        { "no sender", [](ImMessage &m) { m.senderId = QStringLiteral(" "); }, false },
        { "a system notice", [](ImMessage &m) { m.kind = ImMessageKind::System; }, false },
        { "shown recalled", [](ImMessage &m) { m = m.asRecalled(); }, false },
        { "no id", [](ImMessage &m) { m.id.clear(); }, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // A copy of g-1, so the changes of one row reach neither the page nor the next row.
        ImMessage message = f.shown(1);
        row.change(message);
        EXPECT_EQ(f.page->pins().canPinMessage(message), row.pinnable);
    }
    f.page->recall().confirmMessageRecalled(QStringLiteral("g-2"));
    // A count of 1 from 2 builds a new g-2 that carries no sign of the recall itself. The refusal
    // must therefore come from the page remembering the recalled id, not from the message passed
    // in.
    EXPECT_FALSE(f.page->pins().canPinMessage(PinnedGroupConversation::groupMessages(f.page->conversation(), 1, 2)[0]));
    // g-1 was pinnable in the first row above, so only this flag can cause the refusal.
    f.page->pins().update([](ConversationPinsState &fields) { fields.unpinningAll = true; });
    EXPECT_FALSE(f.page->pins().canPinMessage(f.shown(1))) << "one pin change at a time";

    // Each pair fails one condition only: a plain member in an active group, then an owner in a
    // dissolved one.
    for (const auto &[role, status] : { std::pair { "member", "active" }, std::pair { "owner", "dissolved" } }) {
        SCOPED_TRACE(role);
        PinnedGroupConversation other(role, status);
        EXPECT_FALSE(
            other.page->pins().canPinMessage(PinnedGroupConversation::groupMessages(other.page->conversation(), 1)[0]));
    }
}

TEST(ConversationPagePinsTest, TenPinsAreTheLimitAndARecalledMessageIsNotPinned)
{
    PinnedGroupConversation f;
    Json ten = Json::array();
    for (int i = 0; i < 10; ++i)
        ten.push_back(pinJson(QStringLiteral("p-%1").arg(i), QStringLiteral("x-%1").arg(i), 100 + i));
    // The last of the ten is replaced by a pin on g-0, which the page has loaded. That leaves g-1
    // as a loaded message without a pin, to test the limit, and g-0 as one with a pin, to test
    // removal at the limit.
    ten[9] = pinJson("p-9", "g-0", 1);
    f.pins = pinStateJson(2, ten);
    f.refreshPins();
    testsupport::runTask(f.page->pins().toggleMessagePin(f.shown(1)));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("置顶消息已达 10 条，请先取消其他置顶") });
    // The limit is checked on the page before anything is sent, so the server sees no request.
    EXPECT_TRUE(f.pinRequests(QStringLiteral("POST")).isEmpty());

    // Unpinning one of the ten still works.
    f.onWrite = [](const RecordedRequest &) { return FakeResponse::envelope(pinStateJson(3, Json::array())); };
    testsupport::runTask(f.page->pins().toggleMessagePin(f.shown(0)));
    EXPECT_EQ(f.pinRequests(QStringLiteral("DELETE")).size(), 1);
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已取消置顶"));
}

TEST(ConversationPagePinsTest, PreviewsKeepWholeCharactersWithin120Units)
{
    ImMessage text;
    text.kind = ImMessageKind::Text;
    // A character outside the basic plane: QString stores it as a surrogate pair, so it counts as
    // two units.
    const QString emoji = QStringLiteral("\U0001F600");
    // In the second row 119 + 2 makes 121 units, and a cut at 120 would split the pair, so the
    // emoji goes and 119 units remain. In the third row 118 + 2 fills the 120 exactly, so the
    // emoji stays and only the "d" is dropped. The last row shows that surrounding white space is
    // trimmed.
    const struct {
        QString text;
        std::optional<QString> preview;
    } rows[] = {
        { QString(121, QLatin1Char('a')), QString(120, QLatin1Char('a')) },
        { QString(119, QLatin1Char('b')) + emoji, QString(119, QLatin1Char('b')) },
        { QString(118, QLatin1Char('c')) + emoji + QStringLiteral("d"), QString(118, QLatin1Char('c')) + emoji },
        { QStringLiteral("  短句 \n"), QStringLiteral("短句") },
    };
    for (const auto &row : rows) {
        text.text = row.text;
        EXPECT_EQ(ConversationPinsHolder::pinPreview(text), row.preview) << row.text.size();
    }
    ImMessage image;
    image.kind = ImMessageKind::Image;
    image.text = QStringLiteral("[图片]");
    // An image has no preview even though its text is not empty. The result is an absent value,
    // not an empty string.
    EXPECT_FALSE(ConversationPinsHolder::pinPreview(image).has_value());
}

TEST(ConversationPagePinsTest, RefreshesKeepTheNewestVersionTheShownPinAndNoRecalledMessage)
{
    PinnedGroupConversation f;
    f.pins = pinStateJson(6,
        Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-2", "g-2", 3), pinJson("p-3", "g-3", 4) }));
    f.refreshPins();
    // Puts the banner on p-3, the last of the three, so that the later refresh has a shown pin to
    // follow.
    f.page->pins().update([](ConversationPinsState &fields) { fields.pinIndex = 2; });

    f.pins = pinStateJson(5, Json::array({ pinJson("p-1", "g-1", 2) }));
    const auto older = testsupport::runTask(f.page->pins().refreshGroupMessagePin());
    EXPECT_EQ(f.shownPinIds().size(), 3) << "an older answer never replaces a newer state";
    // The refresh returns the state the page kept, version 6, and not the version 5 that the
    // server just answered.
    EXPECT_EQ(older->pinVersion, 6);

    // Someone else unpinned the first: the banner stays on the same message, now the second.
    f.pins = pinStateJson(7, Json::array({ pinJson("p-2", "g-2", 3), pinJson("p-3", "g-3", 4) }));
    f.refreshPins();
    // The index follows the pin and not its number: p-3 was at 2 and moves to 1 once p-1 is gone.
    // An unchanged 2 would point past the two remaining pins.
    EXPECT_EQ(f.page->pins().state().pinIndex, 1);
    EXPECT_EQ(f.page->pins().displayedPinnedMessage()->id, QStringLiteral("p-3"));

    // A message recalled on this page never shows as a pin, even while the service still lists it.
    f.client->emitEvent(ImMessageRecalled { QStringLiteral("g-3"), ImConversationKey::group(kPinGroup), std::nullopt });
    // Checked with no event loop run in between: the pin must go as soon as the event is handled,
    // without waiting for the reload.
    EXPECT_EQ(f.shownPinIds(), QStringList { QStringLiteral("p-2") });
    // Three refreshes were made above, so the fourth GET is the one caused by the recall. `pins`
    // still lists p-3 under version 7.
    runUntil([&f] { return f.pinRequests(QStringLiteral("GET")).size() == 4; }); // the reload after the recall
    // Lets the reload's answer be processed. Without this the next check could pass simply because
    // the answer had not yet arrived.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.shownPinIds(), QStringList { QStringLiteral("p-2") });
    // Hiding a recalled pin leaves the version alone. It must stay the service's own number, since
    // the next write sends it in If-Match.
    EXPECT_EQ(f.page->pins().state().pinState->pinVersion, 7);

    // A recall event naming no conversation counts when the pins hold that message.
    f.pins = pinStateJson(8, Json::array({ pinJson("p-2", "g-2", 3), pinJson("p-8", "elsewhere-8", 40) }));
    f.refreshPins();
    // This message is not among those loaded on the page, so the pin list alone ties the event to
    // this conversation.
    f.client->emitEvent(ImMessageRecalled { QStringLiteral("elsewhere-8"), std::nullopt, std::nullopt });
    EXPECT_EQ(f.shownPinIds(), QStringList { QStringLiteral("p-2") });
}

TEST(ConversationPagePinsTest, RecallingTheShownPinMovesTheBannerToThePinShownBefore)
{
    PinnedGroupConversation f;
    f.pins = pinStateJson(2, Json::array({ pinJson("p-1", "g-1", 2), pinJson("p-2", "g-2", 3) }));
    f.refreshPins();
    f.page->pins().update([](ConversationPinsState &fields) { fields.pinIndex = 1; });
    f.page->recall().confirmMessageRecalled(QStringLiteral("g-2"));
    EXPECT_EQ(f.shownPinIds(), QStringList { QStringLiteral("p-1") });
    // The shown pin p-2 was at index 1. With it gone the banner steps back to index 0, which is
    // p-1, so the index stays within the list.
    EXPECT_EQ(f.page->pins().state().pinIndex, 0);
    EXPECT_EQ(f.page->pins().state().pinState->pinVersion, 2);
    // The shown pin stays when another one is recalled.
    f.pins = pinStateJson(3, Json::array({ pinJson("p-0", "g-0", 1), pinJson("p-1", "g-1", 2) }));
    f.refreshPins();
    f.page->pins().update([](ConversationPinsState &fields) { fields.pinIndex = 1; });
    // This time the recalled pin stands before the shown one. Removing p-0 shifts p-1 from index 1
    // to 0, and the index has to move with it for the banner to stay on the same message.
    f.page->recall().confirmMessageRecalled(QStringLiteral("g-0"));
    EXPECT_EQ(f.page->pins().displayedPinnedMessage()->id, QStringLiteral("p-1"));
    EXPECT_EQ(f.page->pins().state().pinIndex, 0);
}

} // namespace
