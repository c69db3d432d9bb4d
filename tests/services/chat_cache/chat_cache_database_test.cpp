/*
 * Exercises the encrypted message store on real SQLite files in a temporary directory. A test puts
 * messages, applies recalls, receipts, barriers or deletions, and reads pages back to see which
 * messages survived and in what order. Later tests damage, move or replace the file between
 * closing and reopening it, and expect a ClientError of the chat cache domain. The database
 * handle, the file layout and the key belong to the fixture, and the file must be closed before it
 * is altered from outside.
 */
#include "services/chat_cache/chat_cache_database.h"

#include "chat_test_messages.h"
#include "platform/crypto/crypto.h"
#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/sqlite_connection.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace chattest;
using testsupport::runTask;
using testsupport::throwsClientError;

// A binding is 64 characters long and becomes a directory name; the same length in capital letters
// is refused further down.
const QString kBinding = QString(64, QLatin1Char('a'));
const QString kOtherBinding = QString(64, QLatin1Char('b'));
const ImConversationKey kPeer = ImConversationKey::c2c("peer");
const ImConversationKey kGroup = ImConversationKey::group("g1");

// Opens a fresh database for each test under a random key. The same key is used for every
// reopening, since rows sealed under one key cannot be read with another.
class ChatCacheDatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database = m_files.open(kBinding, m_key);
    }

    void TearDown() override
    {
        // A test may already have closed the database, so close() has to tolerate a second call.
        // The pointer is null after the test that removes the directory.
        if (m_database)
            runTask(m_database->close());
    }

    // Returns one page, oldest message first. The message given as "before" is a cursor and is not
    // part of the page itself.
    QList<ImMessage> read(const ImConversationKey &key, std::optional<ImMessage> before = {}, qint64 limit = 100)
    {
        return runTask(m_database->read(key, std::move(before), limit));
    }

    void put(const QList<ImMessage> &messages) { runTask(m_database->put(messages)); }

    // Runs raw SQL on the closed file, as damage on disk would.
    void alterFile(const QString &binding, const QString &sql)
    {
        // The database lets go of the file before the raw connection writes to it, and is reopened
        // afterwards so that nothing held from before the change can answer the next read.
        runTask(m_database->close());
        SqliteConnection connection;
        connection.open(QDir(m_files.directoryOf(binding)).filePath("messages.sqlite"));
        connection.execute(sql);
        connection.close();
        // Reopens kBinding whichever binding was altered; a test on another binding has to open
        // that one itself.
        m_database = m_files.open(kBinding, m_key);
    }

    QTemporaryDir m_dir;
    // Built from the path of m_dir, so it has to stay declared after it. Destruction runs in
    // reverse, which removes the directory last.
    NativeChatCacheFiles m_files { m_dir.path() };
    QByteArray m_key = Crypto::randomBytes(32);
    std::shared_ptr<ChatCacheDatabase> m_database;
};

TEST_F(ChatCacheDatabaseTest, CreatesTheFileOnFirstUseUnderItsBinding)
{
    // SetUp has already opened the database, yet nothing is on disk: the file is created by the
    // first operation, here the query for the namespace.
    EXPECT_FALSE(QDir(m_files.root()).exists());
    EXPECT_EQ(runTask(m_database->storedNamespace()), kBinding);
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/chat_read_v1/" + kBinding + "/messages.sqlite"));
}

TEST_F(ChatCacheDatabaseTest, PutThenReadBack)
{
    ImMessage reply = text("m2", kBase + 1s);
    reply.replyTo = ImReplyReference { "m1", 1, 2, "peer", std::nullopt, ImMessageKind::Text, kBase, "text of m1" };
    // The third message belongs to another conversation and must be absent from the page of kPeer.
    put({ text("m1"), reply, text("other", kBase, ImConversationKey::c2c("someone")) });
    const QList<ImMessage> page = read(kPeer);
    ASSERT_EQ(ids(page), QStringList({ "m1", "m2" }));
    EXPECT_EQ(page[1], reply);
}

TEST_F(ChatCacheDatabaseTest, BarrierRefusesMessagesAtOrBeforeItsTime)
{
    runTask(m_database->clearBefore(kPeer, kBase));
    // The barrier is inclusive: a message at exactly kBase is refused, while one a millisecond
    // later is stored.
    put({ text("at", kBase), text("before", kBase - 5s), text("after", kBase + 1ms) });
    EXPECT_EQ(ids(read(kPeer)), QStringList({ "after" }));

    // The barrier never moves back.
    runTask(m_database->clearBefore(kPeer, kBase - 10s));
    put({ text("at", kBase) });
    EXPECT_EQ(ids(read(kPeer)), QStringList({ "after" }));
}

TEST_F(ChatCacheDatabaseTest, ReadPagesByTimeThenId)
{
    // "a", "b" and "c" share one time, so their ids decide the order, and "d" is a millisecond
    // later. With "c" as the cursor only "a" and "b" are left. A limit of 2 without a cursor takes
    // the newest two and still lists them oldest first.
    put({ text("d", kBase + 1ms), text("b"), text("c"), text("a") });
    EXPECT_EQ(ids(read(kPeer, text("c"))), QStringList({ "a", "b" }));
    EXPECT_EQ(ids(read(kPeer, text("d", kBase + 1ms))), QStringList({ "a", "b", "c" }));
    EXPECT_EQ(ids(read(kPeer, std::nullopt, 2)), QStringList({ "c", "d" }));
}

TEST_F(ChatCacheDatabaseTest, MessagesOfOneSecondPageByTheirSequence)
{
    // Ten messages of one second whose random ids sort unlike their sequence, and one of the second before.
    const QStringList idsBySequence { "q7", "b2", "x9", "a4", "m1", "z0", "c5", "k3", "f8", "p6" };
    QList<ImMessage> stored { text("earlier", kBase - 1s) };
    for (int i = 0; i < idsBySequence.size(); ++i) {
        ImMessage message = text(idsBySequence.at(i), kBase);
        // Within one time the sequence outranks the id: "q7" with sequence 1 comes before "b2"
        // with sequence 2, although its id sorts after it.
        message.sequence = i + 1;
        stored.append(message);
    }
    put(stored);
    EXPECT_EQ(ids(read(kPeer)), QStringList({ "earlier" }) + idsBySequence);

    // Paged back four at a time from the newest, the pages meet without a gap or a repeat.
    QStringList paged;
    std::optional<ImMessage> before;
    // Eleven messages arrive as pages of 4, 4 and 3, and the fourth read is empty. The cap of six
    // rounds ends the test even if a wrong cursor returned the same page again and again.
    for (int round = 0; round < 6; ++round) {
        const QList<ImMessage> page = read(kPeer, before, 4);
        if (page.isEmpty())
            break;
        // Each page is older than those before it, so it goes in front.
        paged = ids(page) + paged;
        // The oldest message of the page is the next cursor. After the first page that is "c5"
        // with sequence 7, in the middle of the shared second, so a cursor made of the time alone
        // would skip or repeat its neighbours.
        before = page.first();
    }
    EXPECT_EQ(paged, QStringList({ "earlier" }) + idsBySequence);
}

TEST_F(ChatCacheDatabaseTest, PageLimitIsClamped)
{
    QList<ImMessage> many;
    for (int i = 0; i < 205; ++i)
        many.append(text(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), kBase + std::chrono::milliseconds(i)));
    put(many);
    // A limit of 0 is raised to 1 and one of 500 lowered to 200. The page then ends with "m204",
    // so the cut falls on the oldest messages and not on the newest.
    EXPECT_EQ(read(kPeer, std::nullopt, 0).size(), 1);
    EXPECT_EQ(read(kPeer, std::nullopt, 500).size(), 200);
    EXPECT_EQ(read(kPeer, std::nullopt, 500).last().id, "m204");
}

TEST_F(ChatCacheDatabaseTest, StoredRecallIsNeverUndone)
{
    put({ text("m1").asRecalled() });
    // The copy that arrives second is not recalled; merging has to keep the stored state instead
    // of taking the latest one.
    put({ text("m1") });
    const QList<ImMessage> page = read(kPeer);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page.first().visibility, ImMessageVisibility::Recalled);
}

TEST_F(ChatCacheDatabaseTest, RecallOfCachedAndUncachedMessages)
{
    put({ text("cached") });
    // No conversation is given: the stored row is found by its id, and its text gives way to the
    // recall placeholder.
    runTask(m_database->recall("cached", std::nullopt));
    EXPECT_EQ(read(kPeer).first().text, ImMessage::kRecalledText);

    // Nothing is stored under this id yet. The recall is remembered for the named conversation, so
    // the message is refused when it arrives afterwards.
    runTask(m_database->recall("later", kPeer));
    put({ text("later", kBase + 1s) });
    EXPECT_EQ(ids(read(kPeer)), QStringList({ "cached" }));
}

TEST_F(ChatCacheDatabaseTest, PeerReadMarksOwnMessagesUpToItsTime)
{
    put({ mine("early"), mine("late", kBase + 2s), text("theirs") });
    // The receipt covers times up to kBase + 1s. It marks "early" at kBase, not "late" at kBase +
    // 2s, and it leaves "theirs" alone because only the user's own messages carry a peer's read
    // flag.
    runTask(m_database->peerRead("peer", kBase + 1s));
    const QList<ImMessage> page = read(kPeer);
    ASSERT_EQ(ids(page), QStringList({ "early", "theirs", "late" }));
    EXPECT_EQ(page[0].peerRead, true);
    EXPECT_EQ(page[1].peerRead, std::nullopt);
    EXPECT_EQ(page[2].peerRead, std::nullopt);

    // A known read flag survives a later copy without one.
    put({ mine("early") });
    EXPECT_EQ(read(kPeer).first().peerRead, true);
}

TEST_F(ChatCacheDatabaseTest, ClearDropsTombstonesAndReceiptsClearBeforeKeepsThem)
{
    put({ text("m1", kBase, kGroup) });
    runTask(m_database->groupReceipt({ "g1", "m1", 2, 3 }));
    // A count of -1 is not valid, and this receipt is missing from the list read below.
    runTask(m_database->groupReceipt({ "g1", "neg", -1, 3 }));
    // Hides a message that has not arrived yet, which leaves only a tombstone under its id.
    runTask(m_database->hideMessage(kGroup, "gone"));

    // This barrier lies before "m1", so the message stays. What matters is that the receipt and
    // the tombstone survive, and "gone" is still refused.
    runTask(m_database->clearBefore(kGroup, kBase - 1s));
    EXPECT_EQ(runTask(m_database->receipts(kGroup)), (QList<ImGroupReadReceipt> { { "g1", "m1", 2, 3 } }));
    put({ text("gone", kBase + 1s, kGroup) });
    EXPECT_EQ(ids(read(kGroup)), QStringList({ "m1" }));

    // With the same barrier, clear() empties the whole conversation, "m1" included, and forgets
    // tombstones and receipts. The message hidden before can therefore be stored again.
    runTask(m_database->clear(kGroup, kBase - 1s));
    EXPECT_TRUE(read(kGroup).isEmpty());
    put({ text("gone", kBase + 1s, kGroup), text("m1", kBase + 1s, kGroup), text("neg", kBase + 1s, kGroup) });
    EXPECT_EQ(ids(read(kGroup)), QStringList({ "gone", "m1", "neg" }));
    EXPECT_TRUE(runTask(m_database->receipts(kGroup)).isEmpty());
}

TEST_F(ChatCacheDatabaseTest, AlteredPayloadFailsTheRead)
{
    put({ text("m1"), text("m2", kBase, ImConversationKey::c2c("other")) });
    // Random bytes of the same length leave the row well formed for SQLite, so the failure has to
    // come from opening the payload.
    alterFile(kBinding, "UPDATE messages SET payload = randomblob(length(payload)) WHERE id = 'm1'");
    EXPECT_TRUE(throwsClientError(ClientError::Domain::ChatCache, std::nullopt, [&] { read(kPeer); }));
    // The other conversation in the same file stays readable: a damaged row fails only the reads
    // that touch it.
    EXPECT_EQ(ids(read(ImConversationKey::c2c("other"))), QStringList({ "m2" }));
}

TEST_F(ChatCacheDatabaseTest, RowMovedToAnotherConversationFailsToOpen)
{
    put({ text("m2", kBase, ImConversationKey::c2c("other")) });
    // Only the conversation column changes. The payload is intact and the key is right, so the
    // refusal shows that a payload is tied to the conversation it was written for.
    alterFile(kBinding, "UPDATE messages SET conversation = 'c2c:peer' WHERE id = 'm2'");
    EXPECT_TRUE(throwsClientError(ClientError::Domain::ChatCache, std::nullopt, [&] { read(kPeer); }));
    EXPECT_TRUE(throwsClientError(ClientError::Domain::ChatCache, std::nullopt,
        [&] { put({ text("m2") }); })); // the merge with the stored copy cannot open it either
}

TEST_F(ChatCacheDatabaseTest, RefusesForeignAndNewerFiles)
{
    put({ text("m1") });
    runTask(m_database->close());
    // QFile::copy does not create missing directories, so the target directory has to exist first.
    QDir().mkpath(m_files.directoryOf(kOtherBinding));
    ASSERT_TRUE(QFile::copy(QDir(m_files.directoryOf(kBinding)).filePath("messages.sqlite"),
        QDir(m_files.directoryOf(kOtherBinding)).filePath("messages.sqlite")));
    // Same content and same key under another binding's directory. The file records the binding it
    // was made for, and the mismatch is found on first use.
    const auto foreign = m_files.open(kOtherBinding, m_key);
    try {
        (void)runTask(foreign->storedNamespace());
        FAIL() << "a file of another binding was accepted";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.domain() == ClientError::Domain::ChatCache);
        EXPECT_STREQ(error.what(), "Chat cache namespace mismatch");
    }

    // The file claims a later schema version than this code supports. It is refused as a whole
    // instead of being read on the assumption that the tables are the same.
    alterFile(kBinding, "PRAGMA user_version = 2");
    try {
        (void)read(kPeer);
        FAIL() << "a newer schema was accepted";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.domain() == ClientError::Domain::ChatCache);
        EXPECT_STREQ(error.what(), "Unsupported chat cache migration");
    }
}

TEST_F(ChatCacheDatabaseTest, AFileThatIsNoDatabaseIsAStorageFailureAndAWrongColumnAFormatOne)
{
    put({ text("m1") });
    runTask(m_database->close());
    QFile file(QDir(m_files.directoryOf(kBinding)).filePath("messages.sqlite"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These bytes lack the header by which SQLite recognises its files. Opening still succeeds
    // because the file is not touched until the read, which is where the storage error appears.
    file.write(QByteArray(4096, 'x'));
    file.close();
    m_database = m_files.open(kBinding, m_key);
    EXPECT_TRUE(throwsClientError(ClientError::Domain::ChatCache, ClientError::Kind::Storage, [&] { read(kPeer); }));

    SqliteConnection connection;
    connection.open(m_dir.filePath("columns.sqlite"));
    // A text column read as an integer and a column that is not in the result both count as format
    // errors, apart from the storage kind above.
    const QList<SqliteRow> rows = connection.query(QStringLiteral("SELECT 'text' AS word"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(throwsClientError(ClientError::Domain::ChatCache, ClientError::Kind::Format,
        [&] { (void)rows.first().integer(QStringLiteral("word")); }));
    EXPECT_TRUE(throwsClientError(ClientError::Domain::ChatCache, ClientError::Kind::Format,
        [&] { (void)rows.first().text(QStringLiteral("missing")); }));
}

TEST_F(ChatCacheDatabaseTest, InvalidBindingsNeverFormAPath)
{
    // A binding becomes part of a path, so a parent reference, capital letters and a trailing line
    // break are refused. The last one matters because a pattern ending in "$" can match just
    // before a final line break.
    for (const QString &binding :
        { QStringLiteral("../escape"), QString(64, QLatin1Char('A')), QString(kBinding + "\n") }) {
        SCOPED_TRACE(binding.toStdString());
        EXPECT_TRUE(throwsClientError(
            ClientError::Domain::ChatCache, std::nullopt, [&] { (void)m_files.open(binding, m_key); }));
        EXPECT_TRUE(
            throwsClientError(ClientError::Domain::ChatCache, std::nullopt, [&] { runTask(m_files.remove(binding)); }));
    }
    // Neither the refused opening nor the refused removal has created the cache root.
    EXPECT_FALSE(QDir(m_files.root()).exists());
}

TEST_F(ChatCacheDatabaseTest, RemoveDeletesTheBindingDirectory)
{
    put({ text("m1") });
    runTask(m_database->close());
    // The handle is released before its directory is deleted, and the null pointer tells TearDown
    // that there is nothing left to close.
    m_database.reset();
    runTask(m_files.remove(kBinding));
    EXPECT_FALSE(QDir(m_files.directoryOf(kBinding)).exists());
    runTask(m_files.remove(kBinding)); // absent is fine
}

} // namespace
