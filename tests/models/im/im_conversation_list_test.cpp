#include "models/im/im_conversation_list.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

ImConversation listEntry(const char *id, int minute, bool pinned = false, const char *last = "你好", qint64 unread = 0)
{
    ImConversation conversation;
    const QString target = QString::fromLatin1(id);
    conversation.key = target.startsWith(QLatin1Char('g')) ? ImConversationKey::group(target) : ImConversationKey::c2c(target);
    conversation.title = target;
    conversation.lastMessageText = QString::fromUtf8(last);
    conversation.sortAt = Instant::fromMillis(qint64(1'700'000'000'000) + qint64(minute) * 60'000);
    conversation.isPinned = pinned;
    conversation.unreadCount = unread;
    return conversation;
}

// The list as the plain functions make it, and its unread sum.
struct ListReference {
    QList<ImConversation> entries;

    [[nodiscard]] qint64 unread() const
    {
        qint64 total = 0;
        for (const ImConversation &conversation : entries)
            total += std::max<qint64>(conversation.unreadCount, 0);
        return total;
    }
};

// The list holds exactly the reference's entries in its order, finds each by its key, and adds up its unread counts.
void expectListIs(const ImConversationList &list, const ListReference &reference)
{
    ASSERT_EQ(list.toList(), reference.entries);
    ASSERT_EQ(list.size(), reference.entries.size());
    for (qsizetype i = 0; i < reference.entries.size(); ++i) {
        const ImConversation &entry = reference.entries.at(i);
        EXPECT_EQ(list.indexOf(entry.key), i) << qPrintable(entry.key.value());
        ASSERT_NE(list.find(entry.key), nullptr) << qPrintable(entry.key.value());
        EXPECT_EQ(*list.find(entry.key), entry);
        EXPECT_EQ(list.at(i), entry);
    }
    EXPECT_EQ(list.unreadTotal(), reference.unread());
}

struct ListEditCase {
    const char *name;
    QList<ImConversation> upserted;
    QList<ImConversationKey> removed;
};

// Two pinned entries, then entries whose times tie in threes (minutes 30, 20 and 10).
QList<ImConversation> listBefore()
{
    return { listEntry("p1", 5, true, "置顶", 2), listEntry("gp", 1, true), listEntry("a", 30, false, "你好", 1),
        listEntry("b", 30), listEntry("g1", 30, false, "群消息", 5), listEntry("c", 20), listEntry("d", 20),
        listEntry("g2", 20), listEntry("e", 10, false, "你好", -3), listEntry("f", 10), listEntry("g3", 10) };
}

QList<ListEditCase> listEditCases()
{
    QList<ListEditCase> cases {
        { "a message lifts an entry to the top", { listEntry("e", 40, false, "新消息", 1) }, {} },
        { "an entry moves up into entries of its time", { listEntry("f", 20) }, {} },
        { "an entry moves down into entries of its time", { listEntry("a", 10) }, {} },
        { "an entry moves below every other", { listEntry("b", 0) }, {} },
        { "a read receipt clears an unread count in place", { listEntry("g1", 30, false, "群消息", 0) }, {} },
        { "a draft changes the text in place", { listEntry("d", 20, false, "[草稿] 明天见") }, {} },
        { "an entry is pinned", { listEntry("g2", 20, true) }, {} },
        { "a pinned entry is unpinned", { listEntry("p1", 5, false, "置顶", 2) }, {} },
        { "a conversation arrives among entries of its time", { listEntry("n", 20, false, "你好", 4) }, {} },
        { "a conversation leaves", {}, { ImConversationKey::c2c(QStringLiteral("c")) } },
        { "a pinned conversation leaves", {}, { ImConversationKey::group(QStringLiteral("gp")) } },
        { "a key that is not listed leaves", {}, { ImConversationKey::c2c(QStringLiteral("zz")) } },
        { "an entry without a target id", { listEntry(" ", 50) }, { ImConversationKey::c2c(QStringLiteral(" ")) } },
        { "a few at once, one named twice",
            { listEntry("e", 25), listEntry("n", 10), listEntry("e", 35, false, "第二条") },
            { ImConversationKey::c2c(QStringLiteral("b")) } },
        { "an entry put in and taken out at once", { listEntry("c", 50) }, { ImConversationKey::c2c(QStringLiteral("c")) } },
        { "entries moving up and down into one time, and arrivals there",
            { listEntry("a", 20), listEntry("e", 20), listEntry("b", 20), listEntry("f", 20), listEntry("m", 20),
                listEntry("n", 20) },
            {} },
    };
    // A reconnection's burst: most entries change, some twice, some leave, some arrive.
    ListEditCase burst { "a burst with duplicates", {}, {} };
    const char *ids[] = { "a", "b", "g1", "c", "d", "g2", "e", "f", "g3", "p1" };
    for (int i = 0; i < 10; ++i)
        burst.upserted << listEntry(ids[i], 10 + i % 3 * 10, false, "重连", i);
    for (int i = 0; i < 6; ++i)
        burst.upserted << listEntry(QByteArray("new").append(char('0' + i)).constData(), 15 + i % 2 * 15);
    burst.upserted << listEntry("c", 50) << listEntry("new1", 5, true);
    burst.removed << ImConversationKey::c2c(QStringLiteral("d")) << ImConversationKey::group(QStringLiteral("gp"));
    cases << burst;
    return cases;
}

// An edit lands every entry where mergeImConversations and removeImConversations put it, entries of one pin and time
// included; a second edit on top still does; the list before stays as it was, and the edited one tells exactly the
// change that made it of that list.
TEST(ImConversationListTest, AnEditLandsEveryEntryWhereTheMergeOfTheWholeListPutsIt)
{
    for (const ListEditCase &testCase : listEditCases()) {
        SCOPED_TRACE(testCase.name);
        const ImConversationList before(listBefore());
        ListReference reference { sortImConversations(listBefore()) };
        expectListIs(before, reference);

        ImConversationList list = before;
        const QList<ListEditCase> edits { testCase, { "a second edit on top", { listEntry("f", 60, false, "再来一条") }, {} } };
        for (const ListEditCase &edit : edits) {
            SCOPED_TRACE(edit.name);
            const ImConversationList previous = list;
            const QList<ImConversation> previousEntries = reference.entries;
            list = list.edited(edit.upserted, edit.removed);
            reference.entries = removeImConversations(mergeImConversations(reference.entries, edit.upserted), edit.removed);
            expectListIs(list, reference);

            const std::optional<QList<const ImConversationListChange *>> changes = list.changesFrom(previous);
            ASSERT_TRUE(changes.has_value());
            if (reference.entries == previousEntries) {
                EXPECT_TRUE(list.isSharedWith(previous)) << "an edit that changes nothing keeps the list";
                EXPECT_TRUE(changes->isEmpty());
                continue;
            }
            ASSERT_EQ(changes->size(), 1);
            // The change, applied to the entries before, gives the entries now; it names nothing that stayed.
            const ImConversationListChange &change = *changes->first();
            EXPECT_EQ(removeImConversations(mergeImConversations(previousEntries, change.upserted), change.removed),
                reference.entries);
            for (const ImConversation &entry : change.upserted)
                EXPECT_FALSE(previousEntries.contains(entry)) << qPrintable(entry.key.value());
        }
        // From the list before, the changes of both edits in turn lead to the list now.
        const std::optional<QList<const ImConversationListChange *>> both = list.changesFrom(before);
        ASSERT_TRUE(both.has_value());
        QList<ImConversation> replayed = sortImConversations(listBefore());
        for (const ImConversationListChange *change : *both)
            replayed = removeImConversations(mergeImConversations(replayed, change->upserted), change->removed);
        EXPECT_EQ(replayed, reference.entries);
        expectListIs(before, ListReference { sortImConversations(listBefore()) });
    }
}

// A long run of random live updates and bursts over a list whose times often tie: after every one the list is the
// plain functions' list, found by key and added up, whether it was edited step by step or made anew.
TEST(ImConversationListTest, RandomUpdatesKeepTheListTheMergesList)
{
    QRandomGenerator random(20261225);
    QList<ImConversation> entries;
    for (int i = 0; i < 300; ++i)
        entries << listEntry(QByteArray("u").append(QByteArray::number(i)).constData(), random.bounded(40),
            random.bounded(20) == 0, "你好", random.bounded(3));
    ImConversationList list(entries);
    ListReference reference { mergeImConversations({}, entries) };
    expectListIs(list, reference);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Mostly one conversation; now and then a burst of up to a hundred.
        const int changes = step % 50 == 49 ? 1 + random.bounded(100) : 1 + random.bounded(3);
        QList<ImConversation> upserted;
        QList<ImConversationKey> removed;
        for (int c = 0; c < changes; ++c) {
            const QByteArray id = QByteArray("u").append(QByteArray::number(random.bounded(340)));
            if (random.bounded(10) == 0) {
                removed << ImConversationKey::c2c(QString::fromLatin1(id));
                continue;
            }
            ImConversation entry
                = listEntry(id.constData(), random.bounded(60), random.bounded(15) == 0, "新消息", random.bounded(4));
            if (const ImConversation *shown = list.find(entry.key); shown && random.bounded(3) == 0) {
                entry = *shown; // an unread count or a text changes in place
                entry.unreadCount = random.bounded(4);
            }
            upserted << entry;
        }
        list = list.edited(upserted, removed);
        reference.entries = removeImConversations(mergeImConversations(reference.entries, upserted), removed);
        expectListIs(list, reference);
        if (HasFatalFailure())
            return;
    }
}

TEST(ImConversationListTest, AListMadeOfAPlainOneIsSortedWithOneEntryPerKey)
{
    ImConversation later = listEntry("a", 40, false, "后来的", 3);
    const ImConversationList list({ listEntry("a", 10, false, "你好", 1), listEntry("b", 20), listEntry(" ", 99),
        later, listEntry("p", 0, true) });
    expectListIs(list, ListReference { { listEntry("p", 0, true), later, listEntry("b", 20) } });
    EXPECT_FALSE(list.changesFrom(ImConversationList()).has_value()) << "a list made whole tells no change";
    EXPECT_TRUE(ImConversationList().isEmpty());
    EXPECT_EQ(ImConversationList().unreadTotal(), 0);
    EXPECT_EQ(list.find(ImConversationKey::group(QStringLiteral("a"))), nullptr) << "the key holds the kind";

    const ImConversationList kept = list.without([](const ImConversation &entry) { return entry.isPinned; });
    expectListIs(kept, ListReference { { later, listEntry("b", 20) } });
    const auto changes = kept.changesFrom(list);
    ASSERT_TRUE(changes.has_value() && changes->size() == 1);
    EXPECT_EQ(changes->first()->removed, QList<ImConversationKey> { ImConversationKey::c2c(QStringLiteral("p")) });
    EXPECT_TRUE(kept.without([](const ImConversation &) { return false; }).isSharedWith(kept));

    // The last few edits are told; a list further back is not.
    ImConversationList edited = list;
    for (int i = 0; i < ImConversationList::kMostChainedChanges; ++i)
        edited = edited.merged({ listEntry("b", 21 + i) });
    EXPECT_EQ(edited.changesFrom(list).value_or(QList<const ImConversationListChange *> {}).size(),
        ImConversationList::kMostChainedChanges);
    EXPECT_FALSE(edited.merged({ listEntry("b", 50) }).changesFrom(list).has_value());
}

} // namespace
