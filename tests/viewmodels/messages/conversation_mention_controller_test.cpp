/*
 * Drives the mention controller through whole text values, as an input field would, and checks the
 * three things it derives from them: the query under the caret, the entities for inserted
 * mentions, and the payload to send. A query must be active before a member can be selected.
 * Selecting replaces the query and records an entity, and each later text change is compared with
 * the earlier text to move or drop entities. Offsets and lengths count QString units and include
 * the "@".
 */
#include "viewmodels/messages/conversation_mention_controller.h"

#include "models/chat/chat_group_member.h"

#include <gtest/gtest.h>

namespace {

ChatGroupMember mentionMember(qint64 userId, const QString &imUserId, const QString &nickname)
{
    ChatGroupMember member;
    member.userId = userId;
    member.imUserId = imUserId;
    member.nickname = nickname;
    return member;
}

// Sets the full text with a collapsed caret, so the controller has to work out what changed from
// the old and new values.
void typeAt(ConversationMentionController &controller, const QString &text, int caret)
{
    controller.setValue(ImTextEditingValue::collapsed(text, caret));
}

} // namespace

TEST(ConversationMentionControllerTest, ActiveQueryNeedsAMarkAfterABoundary)
{
    struct Case {
        QString text;
        int caret;
        std::optional<ConversationMentionQuery> expected;
    };
    // The expected query holds the position of the mark, the caret, and the text between them. In
    // "hi @ab" the mark is at 3, so caret 6 gives "ab" and caret 5 gives just "a": text after the
    // caret is not part of the query. The full-width mark counts like "@", and tabs and line
    // breaks are boundaries like a space.
    const QList<Case> cases {
        { QStringLiteral("@"), 1, ConversationMentionQuery { 0, 1, QString() } },
        { QStringLiteral("hi @ab"), 6, ConversationMentionQuery { 3, 6, QStringLiteral("ab") } },
        { QStringLiteral("hi @ab"), 5, ConversationMentionQuery { 3, 5, QStringLiteral("a") } },
        { QStringLiteral("line\n@张"), 7, ConversationMentionQuery { 5, 7, QStringLiteral("张") } },
        { QStringLiteral("\t＠小明"), 4, ConversationMentionQuery { 1, 4, QStringLiteral("小明") } },
        { QStringLiteral("mail a@b.com"), 12, std::nullopt }, // inside a word, as in an e-mail address
        { QStringLiteral("9@x"), 3, std::nullopt },
        { QStringLiteral("@ab cd"), 6, std::nullopt }, // a space ends the query
        { QStringLiteral("no mark"), 7, std::nullopt },
        { QStringLiteral("@ab"), 0, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " caret " + std::to_string(c.caret));
        ConversationMentionController controller;
        typeAt(controller, c.text, c.caret);
        EXPECT_EQ(controller.activeQuery(), c.expected);
    }
    ConversationMentionController selecting;
    // A selected range from 1 to 3 opens no query, although a caret at 3 in the same text would.
    selecting.setValue(ImTextEditingValue { QStringLiteral("@ab"), 1, 3, std::nullopt });
    EXPECT_FALSE(selecting.activeQuery().has_value());
}

TEST(ConversationMentionControllerTest, SelectingInsertsTheNameWithOneSpaceOnlyWhereNeeded)
{
    ConversationMentionController atEnd;
    typeAt(atEnd, QStringLiteral("hi @xi"), 6);
    // The padded id and nickname are trimmed before they are used. "@xi" at 3 to 6 becomes "@小明"
    // plus a space, so the caret lands at 3 + 3 + 1 = 7, while the entity keeps length 3 because
    // the space is not part of it.
    ASSERT_TRUE(atEnd.selectMention(mentionMember(7, QStringLiteral(" im7 "), QStringLiteral(" 小明 "))));
    EXPECT_EQ(atEnd.text(), QStringLiteral("hi @小明 "));
    EXPECT_EQ(atEnd.value().selectionExtent, 7);
    ASSERT_EQ(atEnd.mentions().size(), 1);
    EXPECT_EQ(atEnd.mentions().first(), (ImMentionEntity { 7, QStringLiteral("im7"), QStringLiteral("小明"), 3, 3 }));
    // The caret right after the inserted mention (and its space is a boundary) opens no new query.
    EXPECT_FALSE(atEnd.activeQuery().has_value());

    ConversationMentionController beforeSpace;
    // The space already after the caret is reused, so none is added and the caret stops at 4,
    // right behind "@Amy".
    typeAt(beforeSpace, QStringLiteral("@x and"), 2);
    ASSERT_TRUE(beforeSpace.selectMention(mentionMember(8, QStringLiteral("im8"), QStringLiteral("Amy"))));
    EXPECT_EQ(beforeSpace.text(), QStringLiteral("@Amy and"));
    EXPECT_EQ(beforeSpace.value().selectionExtent, 4);

    ConversationMentionController beforeWord;
    // With the caret at 2 the query covers "@x" alone. The rest, "yz", stays, and a space is
    // inserted so that it does not run into the name.
    typeAt(beforeWord, QStringLiteral("@xyz"), 2);
    ASSERT_TRUE(beforeWord.selectMention(mentionMember(8, QStringLiteral("im8"), QStringLiteral("Amy"))));
    EXPECT_EQ(beforeWord.text(), QStringLiteral("@Amy yz"));
}

TEST(ConversationMentionControllerTest, SelectionRefusesUnusableMembersAndMissingQueries)
{
    ConversationMentionController controller;
    typeAt(controller, QStringLiteral("@a"), 2);
    // A member needs a positive user id, a chat user id and a nickname that are not blank after
    // trimming. Each refusal leaves the text and the open query as they were.
    EXPECT_FALSE(controller.selectMention(mentionMember(0, QStringLiteral("im"), QStringLiteral("A"))));
    EXPECT_FALSE(controller.selectMention(mentionMember(3, QStringLiteral("  "), QStringLiteral("A"))));
    EXPECT_FALSE(controller.selectMention(mentionMember(3, QStringLiteral("im"), QStringLiteral(" "))));
    EXPECT_EQ(controller.text(), QStringLiteral("@a"));
    typeAt(controller, QStringLiteral("plain"), 5);
    EXPECT_FALSE(controller.selectMention(mentionMember(3, QStringLiteral("im"), QStringLiteral("A"))));
    EXPECT_TRUE(controller.mentions().isEmpty());
}

TEST(ConversationMentionControllerTest, EditsMoveKeepOrDropEntities)
{
    ConversationMentionController controller;
    typeAt(controller, QStringLiteral("@a"), 2);
    ASSERT_TRUE(controller.selectMention(mentionMember(1, QStringLiteral("u1"), QStringLiteral("Ann"))));
    // The caret is the old length plus the two characters of "@b": 5 + 2 = 7. The space left
    // behind "@Ann" is the boundary that lets the second query open.
    typeAt(controller, controller.text() + QStringLiteral("@b"), int(controller.text().size()) + 2);
    ASSERT_TRUE(controller.selectMention(mentionMember(2, QStringLiteral("u2"), QStringLiteral("Bob"))));
    ASSERT_EQ(controller.text(), QStringLiteral("@Ann @Bob "));
    ASSERT_EQ(controller.mentions().size(), 2);

    // Text typed before a mention moves it; the highlight follows.
    typeAt(controller, QStringLiteral("Hi @Ann @Bob "), 3);
    // Three characters inserted at the front shift both entities by three, from 0 to 3 and from 5
    // to 8.
    ASSERT_EQ(controller.mentions().size(), 2);
    EXPECT_EQ(controller.mentions().at(0).offset, 3);
    EXPECT_EQ(controller.mentions().at(1).offset, 8);
    EXPECT_EQ(controller.highlightedMentions().size(), 2);

    // Deleting the last character of a mention drops its entity and leaves plain text; the other stays.
    typeAt(controller, QStringLiteral("Hi @An @Bob "), 6);
    ASSERT_EQ(controller.mentions().size(), 1);
    EXPECT_EQ(controller.mentions().first().displayName, QStringLiteral("Bob"));
    // One character removed ahead of Bob moves his entity from 8 to 7.
    EXPECT_EQ(controller.mentions().first().offset, 7);

    // A selection-only change keeps everything; clearing the text removes every entity.
    controller.setValue(ImTextEditingValue { controller.text(), 0, 2, std::nullopt });
    EXPECT_EQ(controller.mentions().size(), 1);
    controller.clear();
    EXPECT_TRUE(controller.mentions().isEmpty());
}

TEST(ConversationMentionControllerTest, PayloadTrimsAndKeepsOnlyMentionsInsideTheText)
{
    ConversationMentionController controller;
    typeAt(controller, QStringLiteral("  @a"), 4);
    ASSERT_TRUE(controller.selectMention(mentionMember(1, QStringLiteral("u1"), QStringLiteral("Ann"))));
    // Ends the text with an ideographic space and a newline, which the payload must trim as well
    // as plain spaces.
    typeAt(controller, controller.text() + QStringLiteral("好\u3000\n"), int(controller.text().size()) + 3);
    const ConversationMentionPayload payload = controller.payload();
    EXPECT_EQ(payload.text, QStringLiteral("@Ann 好"));
    ASSERT_EQ(payload.mentions.size(), 1);
    // The two leading spaces are cut, so the offset has to move from 2 to 0 with them; the length
    // stays at 4.
    EXPECT_EQ(payload.mentions.first().offset, 0);
    EXPECT_EQ(payload.mentions.first().length, 4);

    // A mention whose text no longer reads "@" and its name is not sent.
    ImMentionEntity stale { 1, QStringLiteral("u1"), QStringLiteral("Ann"), 0, 4 };
    // The same length with another letter fails, and so does a text shorter than the entity's
    // span. A negative offset must be refused before the text is read at that position.
    EXPECT_FALSE(ConversationMentionController::matchesMention(QStringLiteral("@Anx"), stale));
    EXPECT_FALSE(ConversationMentionController::matchesMention(QStringLiteral("@An"), stale));
    stale.offset = -1;
    EXPECT_FALSE(ConversationMentionController::matchesMention(QStringLiteral("@Ann"), stale));
}
