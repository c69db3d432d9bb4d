/*
 * Drives the chat cache as the client does: configure names the account and sign-in generation,
 * bind ties it to a chat login, and then messages are put, read and changed by events. The
 * account's binding, its database key and its disabled flag live in the secure store, the messages
 * in a directory per binding. Each change of account or generation starts a new epoch, and work
 * carrying an older one is dropped. Storage failures do not reach the caller; they make the cache
 * unavailable and reads empty. Several tests end one cache and start another over the same disk
 * and store to act as the next run.
 */
#include "services/chat_cache/chat_read_cache.h"

#include "chat_test_messages.h"
#include "platform/logging/log_recorder.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/chat_cache/cache_scope.h"
#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/secure_chat_cache_keys.h"
#include "services/chat_cache/sqlite_connection.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace chattest;
using testsupport::runTask;
using testsupport::runUntil;
using Keys = SecureChatCacheKeys;

const QString kNamespace = QStringLiteral("prod:https://api.example.com/api/v1");
const ImConversationKey kCachePeer = ImConversationKey::c2c("peer");
const ImConversationKey kCacheGroup = ImConversationKey::group("g1");

// A complete chat login. The chat user id is the only part a test chooses, and it enters into the
// binding; clearing the signature makes the session unusable.
ImSession session(const QString &imUserId = QStringLiteral("im_u1"))
{
    ImSession s;
    s.sdkAppId = 1400000001;
    s.imUserId = imUserId;
    s.userSig = QStringLiteral("signature");
    s.environment = QStringLiteral("prod");
    s.accountStatus = QStringLiteral("active");
    return s;
}

// The disk, the secure store, the clock and the log belong to the fixture and outlive a single
// cache, so what one run leaves behind is there for the next.
class ChatReadCacheTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Closing waits for every queued step, so nothing of one test runs on into the next.
    void TearDown() override
    {
        if (m_cache)
            runTask(m_cache->close());
    }

    ChatReadCache &start(bool enabled = true)
    {
        m_cache = std::make_unique<ChatReadCache>(enabled, m_files, m_store, kNamespace, m_clock);
        // Each start forgets earlier announcements, so m_changes holds only those of the current
        // cache.
        m_changes.clear();
        QObject::connect(m_cache.get(), &ChatReadCache::changed,
            [this](const ImConversationKey &key) { m_changes.append(key.value()); });
        return *m_cache;
    }

    // A signed-in account with its chat login, as the connection controller leaves it.
    ChatReadCache &startBound(const QString &userId = QStringLiteral("u1"), qint64 generation = 1)
    {
        ChatReadCache &cache = start();
        // The account has to be configured before the bind, because the binding is derived from
        // the account scope together with the session. Repeating the same user and generation
        // after a restart counts as the same sign-in and keeps the stored messages.
        cache.configure(userId, generation);
        runTask(cache.bind(session()));
        return cache;
    }

    // The previous run of the client ends.
    void restart()
    {
        // Closing first lets queued steps finish, so the file is complete and released before a
        // test alters it or opens it again.
        runTask(m_cache->close());
        m_cache.reset();
    }

    QString scope(const QString &userId = QStringLiteral("u1")) const
    {
        return CacheScope::accountScope(kNamespace, userId);
    }
    QString binding(const QString &userId = QStringLiteral("u1")) const
    {
        // Uses the default session whatever user is given, so the result matches a cache only if
        // that cache was bound with session() and its default chat id.
        return CacheScope::chatBinding(scope(userId), session());
    }
    QString bindingDirectory(const QString &userId = QStringLiteral("u1")) const
    {
        return m_files->directoryOf(binding(userId));
    }

    void damageStoredRows()
    {
        // Works on the file directly, so the cache must be closed first; callers go through
        // restart().
        SqliteConnection connection;
        connection.open(QDir(bindingDirectory()).filePath("messages.sqlite"));
        connection.execute("UPDATE messages SET payload = randomblob(length(payload))");
    }

    QStringList cacheLog() const { return m_logs.lines("chat.read_cache"); }

    QTemporaryDir m_dir;
    std::shared_ptr<NativeChatCacheFiles> m_files = std::make_shared<NativeChatCacheFiles>(m_dir.path());
    InMemorySecureStore m_store;
    // One hour after kBase, so messages at kBase lie in the past. The clock moves only when a test
    // advances it, which lets a test hit a barrier at "now" to the millisecond.
    testsupport::FakeClock m_clock { kBase + 1h };
    LogRecorder m_logs;
    // Declared after the files, store and clock it works with, so it is destroyed before them.
    std::unique_ptr<ChatReadCache> m_cache;
    QStringList m_changes;
};

TEST_F(ChatReadCacheTest, SwitchedOffTouchesNeitherDiskNorSecureStore)
{
    // The cache is given no preferences store at all, so the secure store and the disk are all it could write.
    ChatReadCache &cache = start(false);
    cache.configure("u1", 1);
    // The epoch advances even with the cache switched off, so callers can use it in the same way
    // in both cases.
    EXPECT_EQ(cache.epoch(), 1);
    cache.configure("u1", 1);
    runTask(cache.bind(session()));
    runTask(cache.put({ text("m1") }, cache.epoch()));
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    EXPECT_TRUE(runTask(cache.receipts(kCacheGroup)).isEmpty());
    // One event of each kind that would otherwise change the stored data.
    for (const ImEvent &event : std::initializer_list<ImEvent> { ImMessageReceived { text("m2") },
             ImGroupAccessEnded { "g1" }, ImMessageRecalled { "m1", kCachePeer, std::nullopt },
             ImC2cReadReceipt { "peer", kBase }, ImGroupReadReceipt { "g1", "m1", 1, 1 } })
        runTask(cache.event(event));
    runTask(cache.deleteMessage(text("m1")));
    runTask(cache.clear(kCachePeer));
    runTask(cache.clearBefore(kCachePeer, kBase));
    cache.configure(std::nullopt, -1);
    runTask(cache.close());
    // Lets any secure store operation that was started come to its end, so the check for no calls
    // cannot pass merely by being early.
    testsupport::runUntilIdle([this] { return m_store.runningCount() == 0; });

    EXPECT_FALSE(cache.isAvailable());
    // Covers reads as well as writes: the disabled cache does not even look for an old binding.
    EXPECT_TRUE(m_store.calls().isEmpty());
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
    EXPECT_TRUE(m_changes.isEmpty());
}

TEST_F(ChatReadCacheTest, StoresReadsBackAndAnnounces)
{
    ChatReadCache &cache = startBound();
    ASSERT_TRUE(cache.isAvailable());
    // Two entries lead to the data: the account scope names the binding, and the binding names the
    // database key, stored as Base64 of 32 bytes.
    EXPECT_EQ(m_store.value(Keys::bindingKey(scope())), binding());
    // Strict decoding, so a stray character in the stored key fails the test instead of being
    // skipped.
    const auto key = QByteArray::fromBase64Encoding(
        m_store.value(Keys::databaseKey(binding()))->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.decoded.size(), 32);

    runTask(cache.put({ text("m1"), text("g", kBase, kCacheGroup), text("m2", kBase + 1s) }, cache.epoch()));
    // Three messages in two conversations give two announcements, one for each conversation, in
    // the order in which they first appear.
    EXPECT_EQ(m_changes, QStringList({ "c2c:peer", "group:g1" }));
    EXPECT_EQ(ids(runTask(cache.read(kCachePeer))), QStringList({ "m1", "m2" }));
    EXPECT_EQ(ids(runTask(cache.read(kCachePeer, text("m2", kBase + 1s), 5))), QStringList({ "m1" }));
    EXPECT_TRUE(QFile::exists(QDir(bindingDirectory()).filePath("messages.sqlite")));

    // A later run within the same sign-in finds the messages again.
    restart();
    // Same user, same generation: the binding and key from the secure store open the existing
    // file.
    ChatReadCache &again = startBound();
    EXPECT_EQ(ids(runTask(again.read(kCachePeer))), QStringList({ "m1", "m2" }));
}

TEST_F(ChatReadCacheTest, PutUnderAnOlderEpochWritesNothing)
{
    ChatReadCache &cache = startBound();
    // Taken before the account changes, as a caller would that started a request and gets the
    // answer only after the switch.
    const qint64 readUnder = cache.epoch();
    cache.configure("u2", 2);
    runTask(cache.bind(session("im_u2")));
    // Without the epoch check this message, fetched for u1, would end up in the cache of u2.
    runTask(cache.put({ text("m1") }, readUnder));
    EXPECT_TRUE(m_changes.isEmpty());
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
}

TEST_F(ChatReadCacheTest, NewGenerationOrSignOutDestroysTheBinding)
{
    ChatReadCache &cache = startBound();
    runTask(cache.put({ text("m1") }, cache.epoch()));
    const qint64 epoch = cache.epoch();
    const int calls = m_store.calls().size();
    // Configuring the same user and generation again changes nothing: the epoch stays and the
    // secure store is not touched, so repeated calls are harmless.
    cache.configure("u1", 1);
    EXPECT_EQ(cache.epoch(), epoch);
    EXPECT_EQ(m_store.calls().size(), calls);

    const QString oldKey = *m_store.value(Keys::databaseKey(binding()));
    cache.configure("u1", 2);
    // configure returns before the destruction has run, so the test waits until the directory and
    // every secure store entry are gone.
    runUntil([&] { return !QDir(bindingDirectory()).exists() && m_store.values().isEmpty(); });

    // The same chat identity starts again from nothing, under a new key.
    runTask(cache.bind(session()));
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    // A new key means that a leftover copy of the old file could not be opened under the new
    // sign-in.
    EXPECT_NE(m_store.value(Keys::databaseKey(binding())), oldKey);

    cache.configure(std::nullopt, -1);
    // The cache is unavailable at once, without waiting for the files to be deleted.
    EXPECT_FALSE(cache.isAvailable());
    runUntil([&] { return !QDir(bindingDirectory()).exists() && m_store.values().isEmpty(); });
}

TEST_F(ChatReadCacheTest, ChatEventsMaintainTheCache)
{
    ChatReadCache &cache = startBound();
    runTask(cache.put({ mine("own"), text("theirs", kBase + 1s), text("gm", kBase, kCacheGroup) }, cache.epoch()));
    // The put above announced its own changes; they are dropped so that the list shows only what
    // the events caused.
    m_changes.clear();

    runTask(cache.event(ImMessageReceived { text("new", kBase + 2s) }));
    runTask(cache.event(ImC2cReadReceipt { "peer", kBase + 1s }));
    runTask(cache.event(ImMessageRecalled { "theirs", kCachePeer, std::nullopt }));
    runTask(cache.event(ImMessageRecalled { "unknown", std::nullopt, std::nullopt }));
    runTask(cache.event(ImGroupReadReceipt { "g1", "gm", 4, 1 }));
    runTask(cache.event(ImSessionExpired {}));
    // Four announcements for six events. The new message, the read receipt and the recall concern
    // the peer, the group receipt its group. Recalling an unknown message without a conversation
    // and the expired session announce nothing.
    EXPECT_EQ(m_changes, QStringList({ "c2c:peer", "c2c:peer", "c2c:peer", "group:g1" }));

    const QList<ImMessage> page = runTask(cache.read(kCachePeer));
    ASSERT_EQ(ids(page), QStringList({ "own", "theirs", "new" }));
    EXPECT_EQ(page[0].peerRead, true);
    EXPECT_EQ(page[1].visibility, ImMessageVisibility::Recalled);
    EXPECT_EQ(runTask(cache.receipts(kCacheGroup)), (QList<ImGroupReadReceipt> { { "g1", "gm", 4, 1 } }));

    // Leaving the group empties it and refuses everything up to that moment.
    runTask(cache.event(ImGroupAccessEnded { "g1", true }));
    // The barrier is the clock's time when access ended, and it is inclusive: "gm" is older, "old"
    // is at exactly that time, and both are refused. One millisecond later is accepted.
    runTask(cache.put({ text("gm", kBase, kCacheGroup), text("old", m_clock.now(), kCacheGroup) }, cache.epoch()));
    EXPECT_TRUE(runTask(cache.read(kCacheGroup)).isEmpty());
    runTask(cache.put({ text("fresh", m_clock.now() + 1ms, kCacheGroup) }, cache.epoch()));
    EXPECT_EQ(ids(runTask(cache.read(kCacheGroup))), QStringList({ "fresh" }));
}

TEST_F(ChatReadCacheTest, DeletedAndClearedMessagesNeverComeBack)
{
    ChatReadCache &cache = startBound();
    runTask(cache.put({ text("m1"), text("m2", kBase + 1s) }, cache.epoch()));
    runTask(cache.deleteMessage(text("m2", kBase + 1s)));
    // The same message arrives again, as a sync might deliver it, and the deletion still holds.
    runTask(cache.put({ text("m2", kBase + 1s) }, cache.epoch()));
    EXPECT_EQ(ids(runTask(cache.read(kCachePeer))), QStringList({ "m1" }));

    // "m1" was sent at exactly kBase, and the barrier includes that time.
    runTask(cache.clearBefore(kCachePeer, kBase));
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    runTask(cache.clear(kCachePeer));
    // clear() takes the current time as its barrier, so "m3" at exactly now is refused and "m4" a
    // millisecond later is kept.
    runTask(cache.put({ text("m3", m_clock.now()), text("m4", m_clock.now() + 1ms) }, cache.epoch()));
    EXPECT_EQ(ids(runTask(cache.read(kCachePeer))), QStringList({ "m4" }));
}

TEST_F(ChatReadCacheTest, DamagedRowSwitchesTheBindingOffUntilItIsDestroyed)
{
    ChatReadCache &first = startBound();
    runTask(first.put({ text("m1") }, first.epoch()));
    restart();
    damageStoredRows();

    ChatReadCache &cache = startBound();
    // Binding succeeds because the damage is inside the rows; the first read that opens one finds
    // it. The caller gets an empty page and no exception.
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    EXPECT_FALSE(cache.isAvailable());
    // The flag is written to the secure store, which is how the next run knows about the damage
    // without reading the rows again.
    EXPECT_EQ(m_store.value(Keys::disabledKey(binding())), "1");
    EXPECT_EQ(cacheLog(), QStringList({ "operation=cache result=disabled" }));

    // Still off in the next run of the same sign-in.
    restart();
    ChatReadCache &later = startBound();
    // Off right after binding, before any read, because the stored flag is enough.
    EXPECT_FALSE(later.isAvailable());
    runTask(later.put({ text("m2") }, later.epoch()));
    EXPECT_TRUE(runTask(later.read(kCachePeer)).isEmpty());

    // A new sign-in destroys the binding and starts afresh.
    later.configure("u1", 2);
    runTask(later.bind(session()));
    ASSERT_TRUE(later.isAvailable());
    runTask(later.put({ text("m3") }, later.epoch()));
    EXPECT_EQ(ids(runTask(later.read(kCachePeer))), QStringList({ "m3" }));
}

TEST_F(ChatReadCacheTest, LostKeyStartsTheBindingEmpty)
{
    ChatReadCache &first = startBound();
    runTask(first.put({ text("m1") }, first.epoch()));
    restart();
    // Only the key goes; the file with "m1" is still on disk but can no longer be opened.
    runTask(m_store.remove(Keys::databaseKey(binding())));

    ChatReadCache &cache = startBound();
    // Unlike a damaged row, a missing key does not switch the binding off. A new key is made, the
    // old content is gone, and the cache is usable at once.
    ASSERT_TRUE(cache.isAvailable());
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    EXPECT_TRUE(m_store.value(Keys::databaseKey(binding())));
    runTask(cache.put({ text("m2") }, cache.epoch()));
    EXPECT_EQ(ids(runTask(cache.read(kCachePeer))), QStringList({ "m2" }));
}

TEST_F(ChatReadCacheTest, KeyOfTheWrongLengthDisablesTheBinding)
{
    // Planted before the cache starts, as an earlier run would have left it. No bind follows:
    // configure is enough to find the stored binding, and the read then opens it.
    m_store.setValue(Keys::bindingKey(scope()), binding());
    // The text is valid Base64, but it decodes to 16 bytes where 32 are needed, so it is the
    // length check that fails.
    m_store.setValue(Keys::databaseKey(binding()), QString::fromLatin1(QByteArray(16, 'k').toBase64()));
    ChatReadCache &cache = start();
    cache.configure("u1", 1);
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    EXPECT_FALSE(cache.isAvailable());
    EXPECT_EQ(m_store.value(Keys::disabledKey(binding())), "1");
}

TEST_F(ChatReadCacheTest, SlowReadGivesUpForTheEpoch)
{
    ChatReadCache &cache = start();
    cache.configure("u1", 1);
    m_store.setLatency(60ms); // opening reads the secure store first
    // Not awaited yet, because the clock has to pass the limit while the read is still pending.
    auto reading = cache.read(kCachePeer);
    m_clock.advance(ChatReadCache::kReadTimeout); // the limit passes while the secure store has not answered
    EXPECT_TRUE(runTask(std::move(reading)).isEmpty());
    // A timeout makes the cache unavailable for the whole epoch, so later reads do not each wait
    // out the limit again.
    EXPECT_FALSE(cache.isAvailable());
    EXPECT_EQ(cacheLog(), QStringList({ "operation=read result=timeout" }));

    m_store.setLatency(0ms);
    // A new generation starts a new epoch, and the cache gets another chance.
    cache.configure("u1", 2);
    EXPECT_TRUE(cache.isAvailable());
}

TEST_F(ChatReadCacheTest, FailedStorageStepMakesTheCacheUnavailable)
{
    // Only writing the account's binding entry fails; other operations on the store work.
    m_store.setFailure(InMemorySecureStore::Operation::Write, ClientError::Kind::Permission, Keys::bindingKey(scope()));
    // The bind returns normally although the write failed. The failure shows only in isAvailable()
    // and in the log.
    ChatReadCache &cache = startBound();
    EXPECT_FALSE(cache.isAvailable());
    EXPECT_EQ(cacheLog(), QStringList({ "operation=storage result=unavailable" }));
    runTask(cache.put({ text("m1") }, cache.epoch()));
    // No file was created, so no database exists whose binding was never recorded.
    EXPECT_FALSE(QDir(m_files->root()).exists());
}

TEST_F(ChatReadCacheTest, UnfinishedDestructionBlocksTheBindingUntilCleanedUp)
{
    ChatReadCache &first = startBound();
    runTask(first.put({ text("m1") }, first.epoch()));
    restart();
    // A destruction that was cut short, and whose retry fails too.
    m_store.setValue(Keys::kPendingCleanupKey, "[\"" + binding() + "\"]");
    m_store.setFailure(
        InMemorySecureStore::Operation::Remove, ClientError::Kind::Storage, Keys::databaseKey(binding()));

    ChatReadCache &cache = startBound();
    EXPECT_FALSE(cache.isAvailable());
    // Removing the key failed and the directory is still there. The binding remains on the pending
    // list and must not be used, or half-destroyed data could be shown again.
    EXPECT_TRUE(QDir(bindingDirectory()).exists());

    // Passing no error kind lifts the failure, so the next attempt can succeed.
    m_store.setFailure(InMemorySecureStore::Operation::Remove, std::nullopt, Keys::databaseKey(binding()));
    cache.configure("u1", 2);
    runTask(cache.bind(session()));
    ASSERT_TRUE(cache.isAvailable());
    // The entry leaves the pending list once the destruction has succeeded, and only then is the
    // binding usable again.
    EXPECT_EQ(m_store.value(Keys::kPendingCleanupKey), std::nullopt);
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
}

TEST_F(ChatReadCacheTest, InterruptedDestructionIsFinishedByTheNextConfigure)
{
    ChatReadCache &first = startBound();
    runTask(first.put({ text("m1") }, first.epoch()));
    restart();
    // Left as if the previous run had stopped midway: the binding is listed as pending, while its
    // files and its key still exist.
    m_store.setValue(Keys::kPendingCleanupKey, "[\"" + binding() + "\"]");
    m_store.setValue(Keys::disabledKey(binding()), "1");

    ChatReadCache &cache = start();
    cache.configure("u1", 1);
    // configure alone finishes the work, even for an unchanged sign-in. The checks below run right
    // after this wait, so they rely on the pending entry being removed last, after the files, the
    // key and the flag.
    runUntil([&] { return !m_store.value(Keys::kPendingCleanupKey); });
    EXPECT_FALSE(QDir(bindingDirectory()).exists());
    EXPECT_FALSE(m_store.value(Keys::databaseKey(binding())));
    EXPECT_FALSE(m_store.value(Keys::disabledKey(binding())));

    runTask(cache.bind(session()));
    ASSERT_TRUE(cache.isAvailable());
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
}

TEST_F(ChatReadCacheTest, UnusableSessionBindsNothing)
{
    ChatReadCache &cache = start();
    cache.configure("u1", 1);
    ImSession unusable = session();
    // An empty signature makes the session unusable; bind then records nothing, and the put after
    // it has no binding to write to.
    unusable.userSig.clear();
    runTask(cache.bind(unusable));
    runTask(cache.put({ text("m1") }, cache.epoch()));
    EXPECT_FALSE(m_store.value(Keys::bindingKey(scope())));
    EXPECT_FALSE(QDir(m_files->root()).exists());
}

TEST_F(ChatReadCacheTest, CloseStopsForGood)
{
    ChatReadCache &cache = startBound();
    runTask(cache.put({ text("m1") }, cache.epoch()));
    const qint64 epoch = cache.epoch();
    m_changes.clear();
    runTask(cache.close());
    // Closing starts a new epoch, so work still holding the earlier one is stale.
    EXPECT_EQ(cache.epoch(), epoch + 1);
    EXPECT_FALSE(cache.isAvailable());
    // Uses the current epoch on purpose: it is the closed state and not an outdated epoch that
    // stops this put.
    runTask(cache.put({ text("m2") }, cache.epoch()));
    runTask(cache.clear(kCachePeer));
    EXPECT_TRUE(runTask(cache.read(kCachePeer)).isEmpty());
    EXPECT_TRUE(m_changes.isEmpty());
}

TEST_F(ChatReadCacheTest, DestroyedWhileWorkIsQueued)
{
    ChatReadCache &cache = startBound();
    // Slow store operations keep the destruction unfinished, so the read below is still waiting
    // behind it when the cache is destroyed.
    m_store.setLatency(10ms);
    cache.configure("u2", 2); // queues the destruction of u1's binding
    auto pendingRead = cache.read(kCachePeer);
    m_cache.reset();
    // The caller of a pending read still gets an answer, an empty page, instead of waiting
    // forever.
    EXPECT_TRUE(runTask(std::move(pendingRead)).isEmpty());
    // The queued work runs to its end with the cache gone.
    testsupport::runUntilIdle([this] { return m_store.runningCount() == 0; });
}

} // namespace
