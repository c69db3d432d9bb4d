/*
 * Runs the purchase transaction journal against an in-memory secure store and checks both what
 * callers get back and the exact text stored. The helpers build a scope, a link in that scope and
 * the JSON expected for a list of links, so a test can compare the stored value character by
 * character. A write or remove first reads the scope's whole list and then stores a new one, which
 * is why damage to the list stops every operation. The last test steps a fake clock to show that
 * operations on one key run one after another, even across journal objects.
 */
#include "services/payment/purchase_transaction_journal.h"

#include "api/client/api_exception.h"
#include "platform/storage/in_memory_secure_store.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/reached.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::failureOf;
using testsupport::runTask;
using LinkOp = InMemorySecureStore::Operation;

const QString kLinkBase = QStringLiteral("https://api.example.com/api/v1");

PurchaseJournalScope linkScope(const char *account = "u1")
{
    // Only the account varies between scopes here, so the "u1" and "u2" scopes differ in nothing
    // but whose links they hold.
    return PurchaseJournalScope::forSession(QString::fromUtf8(account), kLinkBase);
}

PurchaseTransactionLink storedLink(const char *transaction = "t-1", const char *attempt = "a-1")
{
    // The two parameters are the fields the tests vary: a new transaction id makes a separate
    // link, while a new attempt id under the same transaction id makes a conflicting one.
    return PurchaseTransactionLink { linkScope(), QStringLiteral("op-1"), QStringLiteral("in-1"), QString::fromLatin1(attempt),
        QStringLiteral("o-1"), QString::fromLatin1(transaction), QStringLiteral("com.pelvorix.cobo.membership.monthly") };
}

bool isLinkReplyError(const ApiException &error)
{
    // Type and text must both match, so an invalidResponse error with other wording does not pass
    // for a damaged journal.
    return error.type() == ApiExceptionType::invalidResponse && error.message() == u"会员支付数据暂时无法读取，请重试";
}

struct TransactionJournalFixture {
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    SecurePurchaseTransactionJournal journal { store };

    [[nodiscard]] QString key() const { return purchaseTransactionLinkStorageKey(linkScope()); }
    // A missing key and a stored empty string both come back as an empty string, so this getter
    // cannot tell them apart.
    [[nodiscard]] QString stored() const { return store->value(key()).value_or(QString()); }
    [[nodiscard]] QList<PurchaseTransactionLink> links() { return runTask(journal.read(linkScope())); }
};

// Builds the compact text the journal is expected to store, with keys in the order version, scope,
// links. An empty argument list ends in "links":[], which is what remains once the last link is
// removed.
std::string linkListJson(std::initializer_list<const char *> links)
{
    std::string text = R"({"version":1,"scope":")" + linkScope().key().toStdString() + R"(","links":[)";
    bool first = true;
    for (const char *link : links) {
        // The comma goes before each link but the first, so one link gives [a] and two give [a,b].
        text += (first ? "" : ",") + std::string(link);
        first = false;
    }
    return text + "]}";
}

// Holds the same values as storedLink() with its default arguments; the two must change together
// or the exact text comparisons fail.
constexpr const char *kFirstLinkJson = R"({"operation_id":"op-1","intent_id":"in-1","attempt_id":"a-1","order_id":"o-1",)"
                                       R"("transaction_id":"t-1","product_id":"com.pelvorix.cobo.membership.monthly"})";

TEST(SecurePurchaseTransactionJournalTest, StoresOneListPerScopeUnderItsOwnKey)
{
    TransactionJournalFixture f;
    EXPECT_TRUE(f.links().isEmpty());
    EXPECT_EQ(f.key(), QStringLiteral("membership_transaction_links_v1_") + linkScope().key());

    runTask(f.journal.write(storedLink()));
    // Comparing the whole text pins field names and field order too, since lists already stored on
    // a device must stay readable.
    EXPECT_EQ(f.stored().toStdString(), linkListJson({ kFirstLinkJson }));
    EXPECT_TRUE(runTask(f.journal.read(linkScope("u2"))).isEmpty()) << "another account's scope holds nothing";

    runTask(f.journal.write(storedLink("t-2")));
    const QList<PurchaseTransactionLink> read = f.links();
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read[0].matches(storedLink()));
    EXPECT_TRUE(read[1].matches(storedLink("t-2"))) << "links keep the order they were added in";
    EXPECT_EQ(read[0].scope, linkScope());
}

TEST(SecurePurchaseTransactionJournalTest, ALinkIsStoredOnceAndNeverReplacedByAnother)
{
    // The second write repeats the first field by field and is accepted without adding an entry,
    // so a caller may safely repeat a write.
    TransactionJournalFixture f;
    runTask(f.journal.write(storedLink()));
    runTask(f.journal.write(storedLink()));
    EXPECT_EQ(f.links().size(), 1);

    // The text is kept so that the refused write can be shown to leave the list exactly as it was.
    // The new link shares transaction t-1 but names attempt a-2 instead of a-1, which counts as a
    // conflict and not as an update.
    const QString before = f.stored();
    const ClientError changed = failureOf<ClientError>(f.journal.write(storedLink("t-1", "a-2")));
    EXPECT_EQ(changed.message(), QStringLiteral("Transaction association changed"));
    EXPECT_EQ(changed.kind(), ClientError::Kind::State);
    EXPECT_EQ(f.stored(), before);
}

TEST(SecurePurchaseTransactionJournalTest, RemovingRewritesTheListWithoutTheMatchingLinks)
{
    TransactionJournalFixture f;
    runTask(f.journal.write(storedLink()));
    // Differs from the stored link in the operation id alone, so a removal that compared only
    // transaction ids would wrongly drop the stored link.
    PurchaseTransactionLink otherOperation = storedLink();
    otherOperation.operationId = QStringLiteral("op-2");
    // Drops the calls made by the setup write, so the counts below cover the two removals only.
    f.store->clearCalls();
    runTask(f.journal.remove(otherOperation));
    EXPECT_EQ(f.store->callCount(LinkOp::Write), 1) << "written even when nothing matched";
    EXPECT_EQ(f.links().size(), 1);

    runTask(f.journal.remove(storedLink()));
    EXPECT_EQ(f.stored().toStdString(), linkListJson({}));
    EXPECT_EQ(f.store->callCount(LinkOp::Remove), 0) << "the key is never deleted";
}

TEST(SecurePurchaseTransactionJournalTest, ADamagedListFailsEveryOperationAndStaysAsItIs)
{
    const std::string scope = linkScope().key().toStdString();
    // Each row breaks one rule of the format: version, scope, type of the list, non-blank fields,
    // required fields, type of an entry, type of the root. The blank attempt is two spaces, so a
    // check for an empty string alone would let it through.
    const struct {
        const char *name;
        std::string value;
    } damaged[] = {
        { "version 2", R"({"version":2,"scope":")" + scope + R"(","links":[]})" },
        { "another scope", R"({"version":1,"scope":")" + linkScope("u2").key().toStdString() + R"(","links":[]})" },
        { "links not a list", R"({"version":1,"scope":")" + scope + R"(","links":{}})" },
        { "blank attempt", linkListJson({ R"({"operation_id":"op-1","intent_id":"in-1","attempt_id":"  ","order_id":"o-1",)"
                                          R"("transaction_id":"t-1","product_id":"p"})" }) },
        { "missing product", linkListJson({ R"({"operation_id":"op-1","intent_id":"in-1","attempt_id":"a","order_id":"o-1",)"
                                            R"("transaction_id":"t-1"})" }) },
        { "link not an object", linkListJson({ "1" }) },
        { "not an object", "[]" },
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        // A new store for each row keeps one row's damage and call counts out of the next.
        TransactionJournalFixture f;
        f.store->setValue(f.key(), QString::fromStdString(c.value));
        EXPECT_TRUE(isLinkReplyError(failureOf<ApiException>(f.journal.read(linkScope()))));
        EXPECT_TRUE(isLinkReplyError(failureOf<ApiException>(f.journal.write(storedLink()))));
        EXPECT_TRUE(isLinkReplyError(failureOf<ApiException>(f.journal.remove(storedLink()))));
        EXPECT_EQ(f.stored().toStdString(), c.value);
        // The damaged text was seeded with setValue, which does not count as a write, so zero
        // means that neither write nor remove stored anything over it.
        EXPECT_EQ(f.store->callCount(LinkOp::Write), 0);
    }
    // Text that does not parse at all fails earlier and with another type, JsonFormatError, than
    // JSON of the wrong shape.
    TransactionJournalFixture notJson;
    notJson.store->setValue(notJson.key(), QStringLiteral("{"));
    (void)failureOf<JsonFormatError>(notJson.journal.read(linkScope()));
}

// Each store call takes 10 ms of fake time, so the steps are: failing read from 0 to 10, the
// write's own read from 10 to 20, its store write from 20 to 30.
TEST(SecurePurchaseTransactionJournalTest, AWriteQueuedBehindAFailingReadStillRuns)
{
    testsupport::FakeClock clock;
    auto store = std::make_shared<InMemorySecureStore>();
    store->setLatency(std::chrono::milliseconds(10), &clock);
    const SecurePurchaseTransactionJournal journal(store);
    const QString key = purchaseTransactionLinkStorageKey(linkScope());

    store->setFailure(LinkOp::Read, ClientError::Kind::Storage, key);
    auto failing = journal.read(linkScope());
    // Issued through a second journal object on the same store, yet it waits for the first one's
    // read: the queue belongs to the key, not to the object. That is also why a single key counts
    // as busy.
    auto writing = SecurePurchaseTransactionJournal(store).write(storedLink());
    EXPECT_EQ(SecurePurchaseTransactionJournal::busyKeyCount(), 1);
    ASSERT_TRUE(testsupport::reached([&] { return store->runningCount() == 1; }));
    // Cleared while the first read is still running. That read still fails, so its outcome was
    // settled when it started, and the write's later read finds no failure set.
    store->setFailure(LinkOp::Read, std::nullopt, key);
    clock.advance(std::chrono::milliseconds(10)); // the failing read ends; the write's read starts only now
    ASSERT_TRUE(testsupport::reached([&] { return store->callCount(LinkOp::Read) == 2; }));
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(testsupport::reached([&] { return store->callCount(LinkOp::Write) == 1; }));
    clock.advance(std::chrono::milliseconds(10));

    EXPECT_EQ(failureOf<ClientError>(std::move(failing)).domain(), ClientError::Domain::SecureStore);
    runTask(std::move(writing));
    EXPECT_EQ(store->value(key).value_or(QString()).toStdString(), linkListJson({ kFirstLinkJson }));
    // The count is shared by all journal objects, so a key left behind here would also show up
    // outside this test.
    ASSERT_TRUE(testsupport::reached([] { return SecurePurchaseTransactionJournal::busyKeyCount() == 0; }));
}

} // namespace
