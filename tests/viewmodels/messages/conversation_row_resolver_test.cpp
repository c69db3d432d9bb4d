#include "viewmodels/messages/conversation_row_resolver.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

ImConversation resolverConversation(int i, const QString &last = QStringLiteral("你好"))
{
    ImConversation conversation;
    conversation.key = i % 4 == 0 ? ImConversationKey::group(QStringLiteral("g%1").arg(i))
                                  : ImConversationKey::c2c(QStringLiteral("u%1").arg(i));
    conversation.title = QStringLiteral("会话 %1").arg(i);
    conversation.lastMessageText = last;
    conversation.unreadCount = i % 3;
    return conversation;
}

QList<ImConversation> resolverList(int count)
{
    QList<ImConversation> list;
    for (int i = 0; i < count; ++i)
        list.append(resolverConversation(i));
    return list;
}

ConversationRowSources resolverSources()
{
    ConversationRowSources sources;
    FriendSummary friendSummary;
    friendSummary.userId = 2;
    friendSummary.imUserId = QStringLiteral("u2");
    friendSummary.nickname = QStringLiteral("小林");
    sources.friendsByChatId.insert(friendSummary.imUserId, friendSummary);
    sources.friendRemarks.insert(QStringLiteral("u5"), QStringLiteral("老同学"));
    return sources;
}

struct ResolverCase {
    const char *name;
    std::function<void(QList<ImConversation> &)> change;
    qsizetype outOfPlace;
    // The conversations (by number) the list's owner names as changed; a list that does not bear that out (the
    // reversed one) is walked the whole way.
    QList<int> named;
};

// Every row equals a fresh resolve of its conversation, in the list's order, and a conversation that did not change
// keeps the very row it had.
TEST(ConversationRowResolverTest, KeepsTheRowsOfUnchangedConversationsWhateverTheListDid)
{
    const QList<ResolverCase> cases {
        { "nothing changes", [](QList<ImConversation> &) {}, 0, {} },
        { "one conversation is lifted to the top",
            [](QList<ImConversation> &list) {
                ImConversation lifted = list.takeAt(7);
                lifted.lastMessageText = QStringLiteral("新消息");
                list.insert(0, lifted);
            },
            1, { 7 } },
        { "one unread count changes in place", [](QList<ImConversation> &list) { list[4].unreadCount += 5; }, 1, { 4 } },
        { "one conversation leaves", [](QList<ImConversation> &list) { list.removeAt(3); }, 0, { 3 } },
        { "the last conversation leaves", [](QList<ImConversation> &list) { list.removeLast(); }, 0, { 9 } },
        { "a new conversation arrives in the middle",
            [](QList<ImConversation> &list) { list.insert(5, resolverConversation(40)); }, 1, { 40 } },
        { "a conversation moves down unchanged",
            [](QList<ImConversation> &list) { list.move(1, 8); }, 1, { 1 } },
        { "two neighbours swap", [](QList<ImConversation> &list) { list.swapItemsAt(2, 3); }, 1, { 3 } },
        { "the list is reversed",
            [](QList<ImConversation> &list) { std::reverse(list.begin(), list.end()); }, 9, { 0 } },
        { "the list empties", [](QList<ImConversation> &list) { list.clear(); }, 0, {} },
        { "a conversation arrives and another leaves",
            [](QList<ImConversation> &list) {
                list.removeAt(6);
                list.insert(0, resolverConversation(41));
            },
            1, { 41, 6 } },
    };
    const ConversationRowSources sources = resolverSources();
    for (const auto &[testCase, named] : [&cases] {
             QList<std::pair<ResolverCase, bool>> runs;
             for (const ResolverCase &testCase : cases)
                 runs << std::pair { testCase, false } << std::pair { testCase, true };
             return runs;
         }()) {
        SCOPED_TRACE(testCase.name);
        SCOPED_TRACE(named ? "changes named" : "changes found by the walk");
        ConversationRowResolver resolver;
        resolver.setSources(sources);
        QList<ImConversation> list = resolverList(10);
        const QList<ConversationRow> before = resolver.resolve(list);
        QHash<ImConversationKey, ConversationRow> previous;
        for (const ConversationRow &row : before)
            previous.insert(row->conversation.key, row);
        const QList<ImConversation> original = list;

        testCase.change(list);
        QList<ImConversationKey> keys;
        for (const int number : testCase.named)
            keys.append(resolverConversation(number).key);
        const QList<ConversationRow> after = named ? resolver.resolve(list, keys) : resolver.resolve(list);

        ASSERT_EQ(after.size(), list.size());
        if (!named)
            EXPECT_EQ(resolver.lastOutOfPlaceCount(), testCase.outOfPlace);
        for (qsizetype i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            ConversationRowContent expected = ConversationRowRules::resolve(list.at(i), sources);
            expected.revision = after.at(i)->revision;
            EXPECT_EQ(*after.at(i), expected);
            const bool unchanged = original.contains(list.at(i));
            EXPECT_EQ(after.at(i) == previous.value(list.at(i).key), unchanged);
        }
    }
}

TEST(ConversationRowResolverTest, NewSourcesResolveEveryRowAgain)
{
    ConversationRowResolver resolver;
    resolver.setSources({});
    const QList<ImConversation> list = resolverList(6);
    const QList<ConversationRow> before = resolver.resolve(list);
    EXPECT_EQ(before.at(2)->title, QStringLiteral("会话 2"));

    resolver.setSources(resolverSources());
    const QList<ConversationRow> after = resolver.resolve(list);

    EXPECT_EQ(after.at(2)->title, QStringLiteral("小林"));
    EXPECT_EQ(after.at(5)->title, QStringLiteral("老同学"));
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_NE(after.at(i), before.at(i));
}

// Rows are resolved when their look is asked for, with the sources of the resolve that made them; the key and the
// conversation are known before.
TEST(ConversationRowResolverTest, RowsResolveWhenAskedForWithTheirOwnSources)
{
    ConversationRowResolver resolver;
    resolver.setSources(resolverSources());
    const QList<ImConversation> list = resolverList(6);
    const QList<ConversationRow> rows = resolver.resolve(list);
    for (const ConversationRow &row : rows) {
        EXPECT_EQ(row.keyValue(), row.conversation().key.value());
        EXPECT_FALSE(row.isResolved());
    }
    resolver.setSources({});

    EXPECT_EQ(rows.at(5)->title, QStringLiteral("老同学"));
    EXPECT_TRUE(rows.at(5).isResolved());
    EXPECT_FALSE(rows.at(2).isResolved());
    EXPECT_EQ(rows.at(2)->title, QStringLiteral("小林"));
    EXPECT_EQ(rows.at(2)->revision, rows.at(2).revision());
}

// A conversation that left and comes back unchanged gets its kept row again instead of a new one.
TEST(ConversationRowResolverTest, AConversationThatComesBackKeepsItsRow)
{
    ConversationRowResolver resolver;
    resolver.setSources(resolverSources());
    QList<ImConversation> list = resolverList(5);
    const QList<ConversationRow> first = resolver.resolve(list);
    const ImConversation hidden = list.takeAt(2);
    (void)resolver.resolve(list);

    list.insert(0, hidden);
    const QList<ConversationRow> back = resolver.resolve(list);

    EXPECT_EQ(back.at(0), first.at(2));
    EXPECT_EQ(back.at(1), first.at(0));
}

} // namespace
