/*
 * Checks a store that keeps page snapshots encrypted in the preferences, with one AES-GCM key per
 * scope in the secure store. A write wraps the data with its save time, seals it and stores it as
 * Base64; a read reverses this and gives none for an entry it cannot open or that is out of date.
 * The tests go through the write() and read() helpers, and tamper with the two in-memory stores or
 * the clock in between. Pruning relies on the order in which the preferences list their keys.
 */
#include "services/offline/sealed_page_store.h"

#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/crypto.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "support/client_error_expect.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

const QString kScope = QStringLiteral("5c0pe");
// Holds quotes and brackets, so the entry name below depends on the key being escaped as JSON
// before it is hashed.
const QString kKey = QStringLiteral("[\"/home\",{}]");

class SealedPageStoreTest : public ::testing::Test {
protected:
    // The store asks the passed function whether the write is still wanted; tests answer through
    // m_current.
    QCoro::Task<void> write(const QString &key, Json data, const QString &scope = kScope)
    {
        return m_store.write(scope, key, std::move(data), [this]() { return m_current; });
    }
    std::optional<Json> read(const QString &key, const QString &scope = kScope)
    {
        return runTask(m_store.read(scope, key));
    }
    // Filters by the scope's prefix and keeps the store's order, on which the rewrite and pruning
    // tests rely. The prefix contains dots, so it is escaped to match literally.
    QStringList entryNames(const QString &scope = kScope) const
    {
        return m_preferences.keys().filter(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(SealedPageStore::entryPrefix(scope))));
    }

    testsupport::FakeClock m_clock;
    InMemoryPreferencesStore m_preferences;
    InMemorySecureStore m_secure;
    SealedPageStore m_store { m_preferences, m_secure, m_clock };
    bool m_current = true;
};

TEST_F(SealedPageStoreTest, SealsNonceCiphertextTagUnderTheScopeKeyBoundToScopeAndKey)
{
    // 2.0 and the non-ASCII text show that the sealed JSON keeps a number's fractional form and
    // writes raw UTF-8.
    const Json data = Json::parse(R"({"items":[1,2.0,"三"],"next":null})");
    runTask(write(kKey, data));

    const QString name = SealedPageStore::entryName(kScope, kKey);
    // The key is hashed as its JSON string text, quotes and escapes included.
    EXPECT_EQ(name,
        QStringLiteral("primary_display_v1.5c0pe.") + Crypto::sha256Hex(QByteArrayLiteral("\"[\\\"/home\\\",{}]\"")));
    const std::optional<QString> stored = m_preferences.getString(name);
    ASSERT_TRUE(stored);
    const QByteArray blob = QByteArray::fromBase64(stored->toLatin1());
    const std::optional<QString> keyText = m_secure.value(QStringLiteral("primary_display_key_v1.5c0pe"));
    ASSERT_TRUE(keyText);
    const QByteArray key = QByteArray::fromBase64(keyText->toLatin1());
    ASSERT_EQ(key.size(), 32);

    // The blob is a 12-byte nonce, the ciphertext and a 16-byte tag, so the ciphertext is the size
    // less 28. Scope and key, joined by a colon, are the associated data: an entry moved to
    // another name or scope no longer opens.
    const std::optional<QByteArray> plain = AesGcm::open(key, blob.first(12), blob.sliced(12, blob.size() - 28),
        blob.last(16), (kScope + QLatin1Char(':') + kKey).toUtf8());
    ASSERT_TRUE(plain);
    // Compared as bytes, which pins the envelope too: "saved" first, in UTC with milliseconds,
    // then "data".
    EXPECT_EQ(*plain, QByteArray(R"({"saved":"2024-01-01T00:00:00.000Z","data":{"items":[1,2.0,"三"],"next":null}})"));

    EXPECT_EQ(read(kKey), data);
    // The same sealed text under another key's name fails its associated data.
    ASSERT_TRUE(m_preferences.setString(SealedPageStore::entryName(kScope, QStringLiteral("other")), *stored));
    EXPECT_FALSE(read(QStringLiteral("other")));
}

TEST_F(SealedPageStoreTest, KeyIsMadeOnceAndReusedAcrossWrites)
{
    runTask(write(QStringLiteral("a"), 1));
    runTask(write(QStringLiteral("b"), 2));
    // Two entries, one key write: the second write finds the scope's key and uses it. A new key
    // would make the first entry unreadable.
    EXPECT_EQ(m_secure.callCount(InMemorySecureStore::Operation::Write), 1);
    EXPECT_EQ(read(QStringLiteral("a")), Json(1));
    EXPECT_EQ(read(QStringLiteral("b")), Json(2));
}

TEST_F(SealedPageStoreTest, DamagedOrForeignEntriesReadAsNone)
{
    runTask(write(kKey, Json { { "v", 1 } }));
    const QString name = SealedPageStore::entryName(kScope, kKey);
    const QString good = *m_preferences.getString(name);
    const QByteArray blob = QByteArray::fromBase64(good.toLatin1());
    QByteArray flipped = blob;
    // The ciphertext starts at byte 12, so this changes one bit of its third byte and leaves nonce
    // and tag whole.
    flipped[14] = static_cast<char>(flipped[14] ^ 0x01);

    // 27 bytes is one short of nonce plus tag, so the blob cannot even be split. 28 bytes splits,
    // but leaves no ciphertext.
    const struct {
        const char *name;
        QString value;
    } rows[] = {
        { "27 bytes", QString::fromLatin1(blob.first(27).toBase64()) },
        { "28 bytes: empty ciphertext", QString::fromLatin1(blob.first(28).toBase64()) },
        { "ciphertext bit flipped", QString::fromLatin1(flipped.toBase64()) },
        { "not Base64", QStringLiteral("***") },
        { "empty", QString() },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_preferences.setString(name, row.value));
        EXPECT_FALSE(read(kKey));
    }
    // With the good text back the entry reads again, so the failed reads came from the damaged
    // values and did not harm the key.
    ASSERT_TRUE(m_preferences.setString(name, good));
    ASSERT_TRUE(read(kKey));
    ASSERT_TRUE(m_preferences.setInt(name, 7));
    EXPECT_FALSE(read(kKey)) << "a value of another type";
}

TEST_F(SealedPageStoreTest, MissingOrForeignKeyReadsAsNone)
{
    runTask(write(kKey, 1));
    // A well-formed key of the right length that did not seal this entry: the blob splits
    // normally, but its tag does not match.
    m_secure.setValue(SealedPageStore::keyName(kScope), QString::fromLatin1(Crypto::randomBytes(32).toBase64()));
    EXPECT_FALSE(read(kKey));
    runTask(m_secure.remove(SealedPageStore::keyName(kScope)));
    EXPECT_FALSE(read(kKey));
    // An error from the secure store is also turned into none, so a reader needs no separate error
    // path for it.
    m_secure.setFailure(InMemorySecureStore::Operation::Read, ClientError::Kind::State);
    EXPECT_FALSE(read(kKey));
}

TEST_F(SealedPageStoreTest, EntriesExpireThirtyDaysAfterSavedAndNeverComeFromTheFuture)
{
    runTask(write(kKey, 1));
    // The limit is inclusive: 720 hours after the save still reads, one millisecond more does not.
    m_clock.setNow(testsupport::FakeClock::kDefaultStart + std::chrono::hours(30 * 24));
    EXPECT_EQ(read(kKey), Json(1)) << "exactly 30 days";
    m_clock.setNow(testsupport::FakeClock::kDefaultStart + std::chrono::hours(30 * 24) + 1ms);
    EXPECT_FALSE(read(kKey));
    // One millisecond before the save time. Without this rule, a clock set back would keep an
    // entry alive for longer than 30 days.
    m_clock.setNow(testsupport::FakeClock::kDefaultStart - 1ms);
    EXPECT_FALSE(read(kKey)) << "saved in the future";
}

TEST_F(SealedPageStoreTest, RewriteMovesTheEntryToTheEndOfTheStoreOrder)
{
    runTask(write(QStringLiteral("a"), 1));
    runTask(write(QStringLiteral("b"), 2));
    runTask(write(QStringLiteral("a"), 3));
    // Pruning takes entries from the start of this order, so a rewrite has to move its entry to
    // the end; otherwise the freshly written "a" would be dropped before the older "b".
    EXPECT_EQ(entryNames(),
        QStringList({ SealedPageStore::entryName(kScope, QStringLiteral("b")),
            SealedPageStore::entryName(kScope, QStringLiteral("a")) }));
    EXPECT_EQ(read(QStringLiteral("a")), Json(3));
}

TEST_F(SealedPageStoreTest, RefusedWriteFailsWithPersistenceError)
{
    m_preferences.setFailWrites(true);
    try {
        runTask(write(kKey, 1));
        FAIL() << "the write succeeded";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::PageCache, ClientError::Kind::Storage));
        EXPECT_STREQ(error.what(), "Display snapshot persistence failed");
    }
}

TEST_F(SealedPageStoreTest, StoresNothingWhenTooLargeOrNoLongerCurrent)
{
    // {"saved":"2024-01-01T00:00:00.000Z","data":""} is 46 bytes around the text.
    const qsizetype envelope = 46;
    // Each x is one byte and needs no escape, so this plaintext has exactly the maximum size and
    // the next one is a byte over. The oversized write ends without an error and simply stores
    // nothing.
    runTask(write(QStringLiteral("fits"), std::string(SealedPageStore::kMaxPlaintextBytes - envelope, 'x')));
    runTask(write(QStringLiteral("over"), std::string(SealedPageStore::kMaxPlaintextBytes - envelope + 1, 'x')));
    EXPECT_TRUE(read(QStringLiteral("fits")));
    EXPECT_FALSE(m_preferences.contains(SealedPageStore::entryName(kScope, QStringLiteral("over"))));

    m_current = false;
    m_secure.clearCalls();
    // A scope with no key yet, so a key made before asking whether the write is current would show
    // up among the calls.
    runTask(write(QStringLiteral("late"), 1, QStringLiteral("other")));
    EXPECT_TRUE(m_secure.calls().isEmpty());
    EXPECT_TRUE(entryNames(QStringLiteral("other")).isEmpty());
}

TEST_F(SealedPageStoreTest, UndecodableStoredKeyIsRefusedNotReplaced)
{
    m_secure.setValue(SealedPageStore::keyName(kScope), QStringLiteral("c2hvcnQ="));
    // The write fails instead of making a new key, because replacing the key would leave entries
    // sealed under the old one unreadable for good.
    EXPECT_THROW(runTask(write(kKey, 1)), std::runtime_error);
    EXPECT_EQ(m_secure.value(SealedPageStore::keyName(kScope)), QStringLiteral("c2hvcnQ="));
    EXPECT_TRUE(entryNames().isEmpty());
}

TEST_F(SealedPageStoreTest, TheTwoHundredAndFirstEntryPrunesFromTheStartOfTheStoreOrder)
{
    // Placed first in the store order, so pruning that did not look at the scope would remove this
    // entry before any other.
    ASSERT_TRUE(
        m_preferences.setString(SealedPageStore::entryName(QStringLiteral("other"), kKey), QStringLiteral("x")));
    for (int i = 0; i < 201; ++i)
        runTask(write(QString::number(i), i));
    // Writes 0 to 200 make 201 entries; the last one pushes out 0, so the list now starts with 1.
    const QStringList names = entryNames();
    ASSERT_EQ(names.size(), 200);
    EXPECT_EQ(names.first(), SealedPageStore::entryName(kScope, QStringLiteral("1")));
    EXPECT_FALSE(read(QStringLiteral("0")));
    EXPECT_EQ(entryNames(QStringLiteral("other")).size(), 1) << "other scopes are left alone";
}

TEST_F(SealedPageStoreTest, StoredCharactersArePrunedToTheBudgetKeepingTheNewEntry)
{
    // Nine entries of about 2.5 million Base64 characters pass 20,971,520; eight do not.
    const std::string big(1'900'000, 'y');
    // Each entry seals 1,900,000 characters plus 46 of envelope and 28 of nonce and tag, which is
    // 2,533,432 in Base64. Nine make 22,800,888, over the budget; eight make 20,267,456, so
    // dropping the oldest is enough.
    for (int i = 0; i < 9; ++i)
        runTask(write(QString::number(i), big));
    const QStringList names = entryNames();
    EXPECT_EQ(names.size(), 8);
    EXPECT_FALSE(names.contains(SealedPageStore::entryName(kScope, QStringLiteral("0"))));
    EXPECT_TRUE(names.contains(SealedPageStore::entryName(kScope, QStringLiteral("8"))));
}

TEST_F(SealedPageStoreTest, ClearScopeRemovesTheKeyAndOnlyThatScopesEntries)
{
    runTask(write(QStringLiteral("a"), 1));
    // The same key under another scope, to show that clearing goes by scope and not by page key.
    runTask(write(QStringLiteral("a"), 1, QStringLiteral("other")));
    runTask(m_store.clearScope(kScope));
    EXPECT_TRUE(entryNames().isEmpty());
    EXPECT_FALSE(m_secure.value(SealedPageStore::keyName(kScope)));
    EXPECT_EQ(read(QStringLiteral("a"), QStringLiteral("other")), Json(1));

    // A failing key deletion still removes the entries, then reports the failure.
    runTask(write(QStringLiteral("b"), 2));
    m_secure.setFailure(InMemorySecureStore::Operation::Remove, ClientError::Kind::Permission);
    EXPECT_TRUE(testsupport::throwsClientError(
        ClientError::Domain::SecureStore, std::nullopt, [&] { runTask(m_store.clearScope(kScope)); }));
    EXPECT_TRUE(entryNames().isEmpty());
}

} // namespace
