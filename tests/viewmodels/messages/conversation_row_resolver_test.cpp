/*
 * Checks that conversation rows are rebuilt only when needed and still match what a complete
 * resolve would give. The first half changes a whole list and resolves it again, with or without
 * the changed keys named, comparing rows by content and by whether the earlier row was kept. The
 * second half applies live updates to the kept rows and compares them with a fresh resolver run
 * over the merged list. It also replays the reported steps, which have to lead from the old rows
 * to the new. In both halves a resolver needs its sources before it resolves, and a full resolve
 * comes before the changes.
 */
#include "viewmodels/messages/conversation_row_resolver.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The number alone fixes the key, so a test can name a conversation by number even after it left
// the list. Multiples of four are groups: 4 gives g4 with 1 unread, 7 gives u7 with 1 unread, and
// 9 gives u9 with none.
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

// Covers two ways a title is overridden: u2 takes a friend's nickname and u5 a remark. The other
// conversations of these lists match neither entry.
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
    // How many rows the walk should find out of place. Lifting one row counts 1, removing one
    // counts 0, and reversing ten counts 9. It is compared only in the runs where no changes are
    // named.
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
                // The text changes along with the position, so this row must be new, while the
                // rows it passes keep theirs.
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
                // Removal comes first, so index 6 still means conversation 6; inserting at the top
                // beforehand would shift it to 7.
                list.removeAt(6);
                list.insert(0, resolverConversation(41));
            },
            1, { 41, 6 } },
    };
    const ConversationRowSources sources = resolverSources();
    // Runs each case twice, first letting the resolver find the changes and then naming them, and
    // expects the same rows both times. The lambda returns its list by value, and the loop keeps
    // that list alive.
    for (const auto &[testCase, named] : [&cases] {
             QList<std::pair<ResolverCase, bool>> runs;
             for (const ResolverCase &testCase : cases)
                 runs << std::pair { testCase, false } << std::pair { testCase, true };
             return runs;
         }()) {
        SCOPED_TRACE(testCase.name);
        SCOPED_TRACE(named ? "changes named" : "changes found by the walk");
        // A new resolver for each run, so rows kept from one case cannot hide a mistake in the
        // next.
        ConversationRowResolver resolver;
        resolver.setSources(sources);
        QList<ImConversation> list = resolverList(10);
        const QList<ConversationRow> before = resolver.resolve(list);
        QHash<ImConversationKey, ConversationRow> previous;
        for (const ConversationRow &row : before)
            previous.insert(row->conversation.key, row);
        // Copied before the change, as the check below needs to know which conversations were
        // already there with the same content.
        const QList<ImConversation> original = list;

        testCase.change(list);
        QList<ImConversationKey> keys;
        // Rebuilds the key from the number rather than looking in the list, which no longer holds
        // a conversation that left, such as 3 or 9.
        for (const int number : testCase.named)
            keys.append(resolverConversation(number).key);
        const QList<ConversationRow> after = named ? resolver.resolve(list, keys) : resolver.resolve(list);

        ASSERT_EQ(after.size(), list.size());
        if (!named)
            EXPECT_EQ(resolver.lastOutOfPlaceCount(), testCase.outOfPlace);
        for (qsizetype i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            ConversationRowContent expected = ConversationRowRules::resolve(list.at(i), sources);
            // A resolve from the rules knows nothing of the resolver's revision, so it is taken
            // from the row under test; the remaining content must match by itself.
            expected.revision = after.at(i)->revision;
            EXPECT_EQ(*after.at(i), expected);
            // Compares whole conversations, not keys. In the unread case g4 goes from 1 to 6, is
            // no longer found in the original list, and so must have a new row. A conversation
            // that merely moved is found and must keep its row.
            const bool unchanged = original.contains(list.at(i));
            EXPECT_EQ(after.at(i) == previous.value(list.at(i).key), unchanged);
        }
    }
}

TEST(ConversationRowResolverTest, NewSourcesResolveEveryRowAgain)
{
    ConversationRowResolver resolver;
    // Without sources a row falls back on the conversation's own title.
    resolver.setSources({});
    const QList<ImConversation> list = resolverList(6);
    const QList<ConversationRow> before = resolver.resolve(list);
    EXPECT_EQ(before.at(2)->title, QStringLiteral("会话 2"));

    resolver.setSources(resolverSources());
    const QList<ConversationRow> after = resolver.resolve(list);

    EXPECT_EQ(after.at(2)->title, QStringLiteral("小林"));
    EXPECT_EQ(after.at(5)->title, QStringLiteral("老同学"));
    // The list is the same, yet even rows whose title no source touches must be replaced, because
    // their old versions were made with the earlier sources.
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
    // Reads through the handle with a dot, which leaves the row unresolved; the arrow used further
    // down is what resolves it.
    for (const ConversationRow &row : rows) {
        EXPECT_EQ(row.keyValue(), row.conversation().key.value());
        EXPECT_FALSE(row.isResolved());
    }
    // Replaces the sources before any row's look was read. The rows must still use the ones they
    // were made with, or the titles below would be the plain ones.
    resolver.setSources({});

    EXPECT_EQ(rows.at(5)->title, QStringLiteral("老同学"));
    EXPECT_TRUE(rows.at(5).isResolved());
    // Has to be checked before the next line, whose arrow access resolves row 2. It shows that
    // reading row 5 resolved that row alone.
    EXPECT_FALSE(rows.at(2).isResolved());
    EXPECT_EQ(rows.at(2)->title, QStringLiteral("小林"));
    // The handle's revision and the one in the resolved content have to agree.
    EXPECT_EQ(rows.at(2)->revision, rows.at(2).revision());
}

// A conversation that left and comes back unchanged gets its kept row again instead of a new one.
TEST(ConversationRowResolverTest, AConversationThatComesBackKeepsItsRow)
{
    ConversationRowResolver resolver;
    resolver.setSources(resolverSources());
    QList<ImConversation> list = resolverList(5);
    const QList<ConversationRow> first = resolver.resolve(list);
    // Takes u2 out; the resolve that follows makes the resolver see a list without it, so this is
    // a real departure and not just a move.
    const ImConversation hidden = list.takeAt(2);
    (void)resolver.resolve(list);

    list.insert(0, hidden);
    const QList<ConversationRow> back = resolver.resolve(list);

    // The returning row is the one first seen at index 2, and the former top row, now at index 1,
    // is kept as well.
    EXPECT_EQ(back.at(0), first.at(2));
    EXPECT_EQ(back.at(1), first.at(0));
}

// A conversation of the live update table: `minute` is its sort time, so equal minutes tie.
ImConversation liveConversation(const char *id, int minute, bool pinned = false, const char *last = "你好")
{
    ImConversation conversation;
    const QString target = QString::fromUtf8(id);
    // An id beginning with "g" becomes a group, so "gp" and "g1" are groups while "p1" is a
    // one-to-one chat.
    conversation.key = target.startsWith(QLatin1Char('g')) ? ImConversationKey::group(target) : ImConversationKey::c2c(target);
    conversation.title = target;
    conversation.lastMessageText = QString::fromUtf8(last);
    // Minute 30 lies 1,800,000 ms after the base. The minute is widened to 64 bits before the
    // multiplication.
    conversation.updatedAt = Instant::fromMillis(qint64(1'700'000'000'000) + qint64(minute) * 60'000);
    conversation.sortAt = conversation.updatedAt;
    conversation.isPinned = pinned;
    return conversation;
}

// Reduces rows to their keys, so that a failed comparison prints the order and not whole rows.
QStringList liveKeys(const ConversationRowList &rows)
{
    QStringList keys;
    for (const ConversationRow &row : rows)
        keys << row.keyValue();
    return keys;
}

// The same reduction for plain conversations, which lets a list be compared with the rows made
// from it.
QStringList liveKeysOf(const QList<ImConversation> &list)
{
    QStringList keys;
    for (const ImConversation &conversation : list)
        keys << conversation.key.value();
    return keys;
}

// One live update and how the resolver should report it. The test merges the upserts before taking
// out the removed keys, so a key in both lists ends up gone.
struct LiveUpdateCase {
    const char *name;
    QList<ImConversation> upserted;
    QList<ImConversationKey> removed;
    bool reordered = false; // more changes than are followed step by step
};

// Before: two pinned rows, then rows whose times tie in threes (minutes 30, 20 and 10).
QList<ImConversation> liveListBefore()
{
    // Sorted by the conversation list's own function, so the starting order, ties included, is one
    // the list could really have.
    return sortImConversations({ liveConversation("p1", 5, true), liveConversation("gp", 1, true),
        liveConversation("a", 30), liveConversation("b", 30), liveConversation("g1", 30), liveConversation("c", 20),
        liveConversation("d", 20), liveConversation("g2", 20), liveConversation("e", 10), liveConversation("f", 10),
        liveConversation("g3", 10) });
}

// The ties matter most here: a row that moves into a time others already have must land where the
// stable merge puts it, above or below them. The table also holds updates that should change
// nothing, such as removing an unlisted key or upserting an equal entry.
QList<LiveUpdateCase> liveUpdateCases()
{
    QList<LiveUpdateCase> cases {
        { "a message lifts a row to the top", { liveConversation("e", 40, false, "新消息") }, {} },
        { "a row moves up into rows of its time", { liveConversation("f", 20) }, {} },
        { "a row moves down into rows of its time", { liveConversation("a", 10) }, {} },
        { "a row moves below every other", { liveConversation("b", 0) }, {} },
        { "an unread count changes in place", { [] {
              // Unread count is not a parameter of the builder, so an immediately called lambda
              // sets it.
              ImConversation read = liveConversation("d", 20);
              read.unreadCount = 4;
              return read;
          }() },
            {} },
        { "a row is pinned", { liveConversation("g2", 20, true) }, {} },
        { "a pinned row is unpinned", { liveConversation("p1", 5) }, {} },
        { "a conversation arrives among rows of its time", { liveConversation("n", 20) }, {} },
        { "a conversation leaves", {}, { ImConversationKey::c2c(QStringLiteral("c")) } },
        { "a pinned conversation leaves", {}, { ImConversationKey::group(QStringLiteral("gp")) } },
        { "a key that is not listed leaves", {}, { ImConversationKey::c2c(QStringLiteral("zz")) } },
        { "an entry equal to the listed one", { liveConversation("c", 20) }, {} },
        { "a few at once, one named twice",
            { liveConversation("e", 25), liveConversation("n", 10), liveConversation("e", 35, false, "第二条") },
            { ImConversationKey::c2c(QStringLiteral("b")) } },
        { "rows moving up and down into one time, and arrivals there",
            { liveConversation("a", 20), liveConversation("e", 20), liveConversation("b", 20), liveConversation("f", 20),
                liveConversation("m", 20), liveConversation("n", 20) },
            {} },
    };
    // A reconnection's burst: most rows change, some twice, some leave, some arrive.
    LiveUpdateCase burst { "a burst with duplicates", {}, {}, true };
    const char *ids[] = { "a", "b", "g1", "c", "d", "g2", "e", "f", "g3", "p1" };
    // Spreads the ten known rows over the minutes 10, 20 and 30 in turn: a gets 10, b 20, g1 30, c
    // 10 again. Passing false also unpins p1.
    for (int i = 0; i < 10; ++i)
        burst.upserted << liveConversation(ids[i], 10 + i % 3 * 10, false, "重连");
    // Adds new0 to new5, the even ones at minute 15 and the odd ones at 30, where they tie with
    // rows moved there above.
    for (int i = 0; i < 6; ++i)
        burst.upserted << liveConversation(QByteArray("new").append(char('0' + i)).constData(), 15 + i % 2 * 15);
    // Second entries for c and new1 in the same update, so the burst has to cope with one key
    // carrying two different times.
    burst.upserted << liveConversation("c", 50) << liveConversation("new1", 5, true);
    // d was upserted above and is removed as well, while gp is only removed.
    burst.removed << ImConversationKey::c2c(QStringLiteral("d")) << ImConversationKey::group(QStringLiteral("gp"));
    cases << burst;
    return cases;
}

// A live update applied to the kept rows lands every row where a whole resolve of the list the conversation list
// makes of it (its stable merge, rows of one pin and time included) puts it, keeps the rows of the conversations it
// did not touch, and its steps lead from the rows before to the rows after; a second update on top still does.
TEST(ConversationRowResolverTest, ALiveUpdateLandsEveryRowWhereAWholeResolveOfTheMergedListPutsIt)
{
    const ConversationRowSources sources = resolverSources();
    for (const LiveUpdateCase &testCase : liveUpdateCases()) {
        SCOPED_TRACE(testCase.name);
        const QList<ImConversation> before = liveListBefore();
        ConversationRowResolver resolver;
        resolver.setSources(sources);
        (void)resolver.resolve(before);
        // Held across both updates and compared at the very end, to show that applying a change
        // does not alter a row list handed out earlier.
        const ConversationRowList rowsBefore = resolver.rows();

        QList<ImConversation> list = before;
        // The second update lifts f to minute 60. It runs on rows that apply() produced, not
        // resolve(), so bookkeeping left wrong by the first update would show here.
        const QList<ConversationListChange> changes { { testCase.upserted, testCase.removed },
            { { liveConversation("f", 60, false, "再来一条") }, {} } };
        for (qsizetype n = 0; n < changes.size(); ++n) {
            SCOPED_TRACE(n == 0 ? "the update" : "a second update on top");
            const ConversationListChange &change = changes.at(n);
            const QList<ImConversation> previous = list;
            const ConversationRowList previousRows = resolver.rows();
            // The expected list comes from the conversation list's own merge and removal, so the
            // resolver is measured against the real ordering rules.
            list = removeImConversations(mergeImConversations(list, change.upserted), change.removed);
            const std::optional<ConversationRowUpdate> update = resolver.apply(change);
            ASSERT_TRUE(update.has_value());

            // The reference: a resolver without history that sees just the merged list, and so
            // cannot inherit an error from earlier updates.
            ConversationRowResolver whole;
            whole.setSources(sources);
            (void)whole.resolve(list);
            EXPECT_EQ(liveKeys(resolver.rows()), liveKeys(whole.rows()));
            ASSERT_EQ(resolver.rows().size(), list.size());
            for (qsizetype i = 0; i < list.size(); ++i) {
                SCOPED_TRACE(qPrintable(list.at(i).key.value()));
                const ConversationRow &row = resolver.rows().at(i);
                EXPECT_EQ(row.conversation(), list.at(i));
                EXPECT_EQ(row->title, whole.rows().at(i)->title);
                // Untouched means equal in full, so an upsert identical to the listed entry counts
                // too and must keep its row. The index found in the previous list also fits the
                // previous rows, as both have the same order.
                if (previous.contains(list.at(i)))
                    EXPECT_EQ(row, previousRows.at(previous.indexOf(list.at(i)))) << "an untouched row is kept";
                // The lookup by key must lead to the same row as the position does, or the two
                // views of the rows have drifted apart.
                const ConversationRow *shown = resolver.shownRow(list.at(i).key);
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(*shown, row);
            }
            EXPECT_TRUE(resolver.rows().isOrdered());
            // Includes a key that was not listed to begin with, for which the lookup must give
            // null as well.
            for (const ImConversationKey &key : change.removed)
                EXPECT_EQ(resolver.shownRow(key), nullptr);

            // The steps: each one's rows are the previous one's with that one row taken out and put in.
            const ConversationRowSteps &steps = update->steps;
            // Asks for shared storage, not just equal rows: the steps must refer to the very lists
            // the resolver held before and after.
            EXPECT_TRUE(steps.before.isSharedWith(previousRows));
            EXPECT_TRUE(steps.after.isSharedWith(resolver.rows()));
            const bool reordered = testCase.reordered && n == 0;
            EXPECT_EQ(steps.reordered, reordered);
            // A plain copy on which the steps are carried out one by one, as a view following them
            // would do.
            QList<ConversationRow> replay = previousRows.toList();
            for (const ConversationRowStep &step : steps.steps) {
                // A negative `from` means nothing is taken out, as for an arrival, and a negative
                // `to` means nothing is put in, as for a departure. `to` counts in the list after
                // the removal: moving e from 8 to 2 takes it out below g2 and puts it just under
                // the two pinned rows.
                if (step.from >= 0) {
                    // Stops the test before removeAt() would get an index beyond the end.
                    ASSERT_LT(step.from, replay.size());
                    replay.removeAt(step.from);
                }
                if (step.to >= 0)
                    replay.insert(step.to, step.row.row);
                EXPECT_EQ(liveKeys(ConversationRowList(replay)), liveKeys(step.after));
            }
            // When the update is reported as reordered, the steps are not required to reach the
            // final rows, and just the lists before and after count.
            if (!reordered)
                EXPECT_EQ(liveKeys(ConversationRowList(replay)), liveKeys(resolver.rows()));
        }
        EXPECT_EQ(liveKeys(rowsBefore), liveKeysOf(before)) << "the rows before are left as they were";
    }
}

} // namespace
