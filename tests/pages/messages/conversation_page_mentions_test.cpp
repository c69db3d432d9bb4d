/*
 * Drives group mentions from typed text to the delivered message, then checks that a one-to-one
 * page stays out of it. The fake HTTP server answers the member search, while the messages
 * themselves travel through the fixture's local chat service. Typing feeds the search, the search
 * fills the panel, a click on a row rewrites the composer text, and Return sends it. Searches and
 * sends finish on the event loop, so the group test waits for the state it needs before it goes
 * on.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/messages/conversation_composer_input.h"
#include "components/messages/conversation_mention_panel.h"
#include "components/messages/message_timeline_view.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_mention_search.h"
#include "support/input_method_typing.h"
#include "support/reached.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;
using testsupport::reached;
using testsupport::typeWithInputMethod;

// The 42 is kChatGroupId written out, so this path has to follow if that id changes.
const QString kCandidatesPath = QStringLiteral("/api/v1/chat-groups/42/mention-candidates");

// User 3 stands before user 2, so finding user 2 first later proves that the page reordered the
// answer. The null cursor and has_more false make this the whole list.
Json candidatesJson()
{
    return Json { { "items",
                      Json::array({ Json { { "user_id", 3 }, { "im_user_id", "im-3" }, { "nickname", "三号" } },
                          Json { { "user_id", 2 }, { "im_user_id", "im-2" }, { "nickname", "二号" }, { "role", "admin" } } }) },
        { "next_cursor", nullptr }, { "has_more", false } };
}

// The page makes the member search and feeds its panel: "@" in a group shows the members, a pick inserts the
// mention, and the send carries it to the chat service. A one-to-one page never searches.
TEST(ConversationPageMentionsTest, AnAtInAGroupOffersMembersAndThePickedMentionIsSent)
{
    ConversationPageRouterFixture f;
    // The answer is fixed and ignores the keyword: a search for one name still returns both
    // members, hence a count of 2 after both searches.
    f.net.server.on(QStringLiteral("GET"), kCandidatesPath, FakeResponse::envelope(candidatesJson()));
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/send-authorization"),
        FakeResponse::envelope(Json { { "id", kChatGroupId }, { "provider_group_id", kGroupId.toStdString() },
            { "read_receipts_enabled", true } }));
    // The group has to exist before the peer can write to it, and the message has to be there
    // before the page loads, because it is what ranks im-2 first.
    f.createGroup();
    f.sendToGroup(QStringLiteral("大家好"));
    f.startRouter();
    ConversationPage *page = f.open(f.groupLocation());
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->state().load().state().error);
    ASSERT_TRUE(page->mentionSearch());

    ConversationComposerInput *input = page->composer()->input();
    // The at sign lands at offset 3: two characters, a space, then "@".
    typeWithInputMethod(input, QStringLiteral("你好 @"));
    ASSERT_TRUE(reached([page] { return page->mentionPanel()->isVisible() && page->mentionPanel()->candidateCount() == 2; }));
    EXPECT_EQ(f.net.server.requestCount(QStringLiteral("GET"), kCandidatesPath), 1);
    // im-2 spoke last: first, whatever the order of the answer.
    EXPECT_EQ(page->mentionSearch()->state().candidates.first().userId, 2);

    // Leaving the query hides the panel; coming back with a keyword searches for it.
    QTest::keyClick(input, Qt::Key_Backspace);
    ASSERT_TRUE(reached([page] { return !page->mentionPanel()->isVisible(); }));
    // After the backspace the text is "你好 ", and the query now starts with the full-width sign.
    // The pick below replaces it with the plain "@", so both signs must open a query.
    typeWithInputMethod(input, QStringLiteral("＠三"));
    // Looks for the keyword itself, since the first search went to the same path and a bare
    // request count would not tell the two apart.
    const auto searchedFor = [&f](const QString &keyword) {
        for (const testsupport::RecordedRequest &request : f.net.server.requests()) {
            if (request.path == kCandidatesPath && request.queryValue(QStringLiteral("keyword")) == keyword)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(reached([&] { return searchedFor(QStringLiteral("三")); }));
    // A recorded request says nothing about its answer, and the count was already 2 before; the
    // loading flag shows that the new result is in.
    ASSERT_TRUE(reached([page] { return !page->mentionSearch()->state().loading && page->mentionPanel()->candidateCount() == 2; }));
    EXPECT_EQ(page->mentionSearch()->state().query, QStringLiteral("三"));
    auto *row = page->mentionPanel()->findChild<QWidget *>(QStringLiteral("im_mention_candidate_3"));
    ASSERT_TRUE(row && row->isVisible());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_FALSE(page->mentionPanel()->isVisible());
    // The pick adds a space after the name, so that typing can go on outside the mention.
    EXPECT_EQ(page->mentionController()->text(), QStringLiteral("你好 @三号 "));

    QTest::keyClick(input, Qt::Key_Return);
    // The user's own message, once the service took it (the service's clock may place it before the peer's).
    const auto mine = [page]() -> std::optional<ImMessage> {
        for (const ImMessage &message : page->state().history().state().messages) {
            if (message.isMine && message.deliveryState == ImMessageDeliveryState::Sent)
                return message;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(reached([&] { return mine().has_value(); }));
    const ImMessage sent = *mine();
    // The trailing space is gone from the sent text. It came after the mention, so the offset
    // stays right: "@三号" starts at 3 and is 3 long, the at sign included.
    EXPECT_EQ(sent.text, QStringLiteral("你好 @三号"));
    ASSERT_EQ(sent.mentions.size(), 1);
    EXPECT_EQ(sent.mentions.first().userId, 3);
    EXPECT_EQ(sent.mentions.first().offset, 3);
    EXPECT_EQ(sent.mentions.first().length, 3);
    EXPECT_TRUE(page->mentionController()->mentions().isEmpty());
}

TEST(ConversationPageMentionsTest, AOneToOnePageNeverSearchesMembers)
{
    ConversationPageRouterFixture f;
    f.sendFromPeer(QStringLiteral("在吗"));
    f.startRouter();
    ConversationPage *page = f.open(AppRoutes::c2cConversationPath(QStringLiteral("im-2"), std::nullopt, std::nullopt));
    ASSERT_TRUE(page);
    QTest::keyClicks(page->composer()->input(), QStringLiteral("@"));
    // Lets work queued by the key press run first; otherwise the checks below could pass because
    // nothing had happened yet.
    drainEvents();
    EXPECT_FALSE(page->mentionPanel()->isVisible());
    EXPECT_TRUE(page->mentionSearch()->state().isIdle());
    EXPECT_EQ(f.net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates")), 0);
}

} // namespace
