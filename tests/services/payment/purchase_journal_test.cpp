/*
 * Checks how a purchase is remembered on the device: the storage key built from a scope, the JSON
 * layout of a record, and the rules by which SecurePurchaseJournal lets a new record replace a
 * stored one. Tests seed the in-memory store directly, run one journal operation, and read the
 * store directly again, so the journal's own reads and writes are not used to judge themselves.
 * Call counts show where an operation must leave the store alone. The last test steps a fake clock
 * to show that operations on one key queue up across journal instances.
 */
#include "services/payment/purchase_journal.h"

#include "api/client/api_exception.h"
#include "platform/storage/in_memory_secure_store.h"
#include "support/client_error_expect.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/reached.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::runTask;
using Op = InMemorySecureStore::Operation;

const QString kJournalBase = QStringLiteral("https://api.example.com/api/v1");

PurchaseJournalScope journalScope(const char *account = "u1")
{
    return PurchaseJournalScope::forSession(QString::fromUtf8(account), kJournalBase);
}

// The defaults name operation op-1, order o-1 and attempt a-1, so two records from this helper
// describe the same launch unless a test changes one of them. A null attempt leaves attemptId
// unset.
PurchaseJournalRecord journalRecord(const char *stage, const char *attempt = "a-1", const PurchaseJournalScope &scope = journalScope())
{
    PurchaseJournalRecord record { .scope = scope,
        .command = PurchaseCommand(QStringLiteral("op-1"), Json { { "quote_id", "q1" } }),
        .stage = QString::fromLatin1(stage) };
    record.orderId = QStringLiteral("o-1");
    record.intentId = QStringLiteral("i-1");
    if (attempt)
        record.attemptId = QString::fromLatin1(attempt);
    return record;
}

// Checks the type and the message together. Text that is not JSON at all fails with the parser's
// JsonFormatError instead, and the tests keep the two apart.
bool isPurchaseReplyError(const ApiException &error)
{
    return error.type() == ApiExceptionType::invalidResponse && error.message() == u"会员支付数据暂时无法读取，请重试";
}

struct PurchaseJournalFixture {
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    // Shares the store above, and is declared after it because its initializer uses it.
    SecurePurchaseJournal journal { store };

    QString storageKey(const PurchaseJournalScope &scope = journalScope()) const { return purchaseJournalStorageKey(scope); }
    // Goes around the journal, and setValue is not counted as a Write operation. The tests that
    // expect zero writes after seeding depend on that.
    void seed(const PurchaseJournalRecord &record) { store->setValue(storageKey(record.scope), QString::fromStdString(record.toJson().dump())); }
    // Decodes under the scope that was asked for, so a record written for another scope throws
    // here and does not pass as a match. Nothing stored gives nullopt.
    std::optional<PurchaseJournalRecord> stored(const PurchaseJournalScope &scope = journalScope())
    {
        const std::optional<QString> text = store->value(storageKey(scope));
        if (!text)
            return std::nullopt;
        return PurchaseJournalRecord::decode(Json::parse(text->toStdString()), scope);
    }
};

// The key decides which stored purchase a session can see, so its exact text is fixed here. A
// change in escaping, padding or element order would leave records already stored under keys that
// are no longer looked up.
TEST(PurchaseJournalScopeTest, KeyIsUrlSafeBase64OfTheCompactTriple)
{
    EXPECT_EQ(journalScope().key(), QStringLiteral("WyJwcm9kIiwiaHR0cHM6Ly9hcGkuZXhhbXBsZS5jb20vYXBpL3YxfHByb2QiLCJ1MSJd"));
    // Signed out is a scope of its own with an empty account id, not an error and not a missing
    // key.
    const PurchaseJournalScope signedOut = PurchaseJournalScope::forSession(std::nullopt, kJournalBase);
    EXPECT_EQ(signedOut.accountId(), QString());
    EXPECT_EQ(signedOut.key(), QStringLiteral("WyJwcm9kIiwiaHR0cHM6Ly9hcGkuZXhhbXBsZS5jb20vYXBpL3YxfHByb2QiLCIiXQ=="))
        << "padded with =";
    EXPECT_EQ(purchaseJournalStorageKey(journalScope()), QStringLiteral("membership_purchase_v1_") + journalScope().key());

    struct Case {
        QString account;
        QByteArray json; // the account as written inside the array
    };
    const std::vector<Case> cases = {
        { QStringLiteral("a\"b\\c"), R"(a\"b\\c)" },
        { QStringLiteral("t\tn\nr\rb\bf\f"), R"(t\tn\nr\rb\bf\f)" },
        { QString(QChar(0x01)) + QChar(0x1f), R"(\u0001\u001f)" },
        { QStringLiteral("a/b"), "a/b" },
        { QStringLiteral("林小雨"), "林小雨" },
        { QString(QChar(0x7f)), "\x7f" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const QByteArray decoded = QByteArray::fromBase64(
            PurchaseJournalScope(c.account, QStringLiteral("prod"), QStringLiteral("b")).key().toLatin1(), QByteArray::Base64UrlEncoding);
        // The array holds the environment, then the base, then the account, although the
        // constructor takes the account first.
        EXPECT_EQ(decoded, QByteArray(R"(["prod","b",")") + c.json + "\"]");
    }

    // forSession fills in prod and appends "|prod" to the base, so a scope built by hand from
    // those parts equals it.
    EXPECT_EQ(journalScope(), PurchaseJournalScope(QStringLiteral("u1"), QStringLiteral("prod"), kJournalBase + QStringLiteral("|prod")));
    EXPECT_EQ(qHash(journalScope()), qHash(journalScope()));
    EXPECT_FALSE(journalScope() == journalScope("u2"));
    // Differs in the environment alone, which is enough to make another scope.
    EXPECT_FALSE(journalScope() == PurchaseJournalScope(QStringLiteral("u1"), QStringLiteral("local"), kJournalBase + QStringLiteral("|prod")));
}

// Optional ids without a value are written as null, while cancellation_reason and
// apple_pending_attempt_id are left out until they are set. The text is compared as a whole, so
// the order of the fields counts too.
TEST(PurchaseJournalRecordTest, StoredLayoutKeepsTheOptionalIdsAsNullAndLeavesOutTheRest)
{
    PurchaseJournalRecord record = journalRecord("launch_preparing", nullptr);
    record.orderId.reset();
    // The record was given a payload with just quote_id; the operation id is added to it and also
    // stands beside it.
    EXPECT_EQ(record.toJson().dump(),
        R"({"version":1,"scope":")" + journalScope().key().toStdString()
            + R"(","operation_id":"op-1","payload":{"quote_id":"q1","operation_id":"op-1"},"stage":"launch_preparing",)"
              R"("order_id":null,"intent_id":"i-1","launch_operation_id":null,"attempt_id":null,"launch_confirmation_revision":null})");

    record.cancellationReason = QStringLiteral("apple_purchase_cancelled");
    record.applePendingAttemptId = QStringLiteral("a-2");
    const Json json = record.toJson();
    EXPECT_EQ(json.at("cancellation_reason"), "apple_purchase_cancelled");
    EXPECT_EQ(json.at("apple_pending_attempt_id"), "a-2");
    // A full round trip: decoding and encoding again has to give the same JSON, including the two
    // fields that are not always present.
    const PurchaseJournalRecord back = PurchaseJournalRecord::decode(json, journalScope());
    EXPECT_EQ(back.toJson(), json);
    EXPECT_EQ(back.command, record.command);
}

// Each row makes one edit to a valid record. A record that does not fit exactly is refused, not
// repaired, because a half-understood purchase could be continued wrongly.
TEST(PurchaseJournalRecordTest, DecodingRejectsWhatWasNotWrittenForThisScope)
{
    const Json valid = journalRecord("launch_requested").toJson();
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        bool accepted;
    };
    // A null attempt and a missing one both mean no attempt, but an empty or blank text is
    // refused. Version "1" as text is refused as well, so numbers are not converted.
    const std::vector<Case> cases = {
        { "as written", [](Json &) {}, true },
        { "attempt null", [](Json &j) { j["attempt_id"] = nullptr; }, true },
        { "attempt missing", [](Json &j) { j.erase("attempt_id"); }, true },
        { "version 2", [](Json &j) { j["version"] = 2; }, false },
        { "version as text", [](Json &j) { j["version"] = "1"; }, false },
        { "version missing", [](Json &j) { j.erase("version"); }, false },
        { "another scope", [&](Json &j) { j["scope"] = JsonRead::toStd(journalScope("u2").key()); }, false },
        { "attempt empty", [](Json &j) { j["attempt_id"] = ""; }, false },
        { "attempt blank", [](Json &j) { j["attempt_id"] = " \t"; }, false },
        { "reason blank", [](Json &j) { j["cancellation_reason"] = " "; }, false },
        { "payload not an object", [](Json &j) { j["payload"] = Json::array(); }, false },
        { "stage missing", [](Json &j) { j.erase("stage"); }, false },
        { "order id a number", [](Json &j) { j["order_id"] = 7; }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row edits its own copy, so one edit cannot reach the next row.
        Json value = valid;
        c.edit(value);
        // Success requires accepted to be true, and an ApiException requires it to be false. Any
        // other exception type leaves the block and fails the test.
        try {
            (void)PurchaseJournalRecord::decode(value, journalScope());
            EXPECT_TRUE(c.accepted);
        } catch (const ApiException &error) {
            EXPECT_FALSE(c.accepted);
            EXPECT_TRUE(isPurchaseReplyError(error)) << error.message().toStdString();
        }
    }
    // The payload has its own copy of the operation id, and the two can disagree. Decoding
    // overwrites the payload's "other" with the op-1 of the record.
    Json stale = valid;
    stale["payload"]["operation_id"] = "other";
    EXPECT_EQ(PurchaseJournalRecord::decode(stale, journalScope()).command.payload().at("operation_id"), "op-1")
        << "the record's operation id wins";
}

TEST(PurchaseJournalRecordTest, CopyReplacesGivenFieldsAndClearsTheLaunchAttempt)
{
    PurchaseJournalRecord record = journalRecord("launch_requested");
    record.launchOperationId = QStringLiteral("lo-1");
    record.launchConfirmationRevision = QStringLiteral("c-1");
    record.cancellationReason = QStringLiteral("apple_quote_invalid");
    record.applePendingAttemptId = QStringLiteral("a-1");

    // Three fields show the rule: stage and orderId are given and replaced, attemptId is not given
    // and stays.
    const PurchaseJournalRecord moved = record.copy({ .stage = QStringLiteral("ready_to_launch"), .orderId = QStringLiteral("o-2") });
    EXPECT_EQ(moved.stage, QStringLiteral("ready_to_launch"));
    EXPECT_EQ(moved.orderId, QStringLiteral("o-2"));
    EXPECT_EQ(moved.attemptId, QStringLiteral("a-1")) << "not given: kept";

    // clearLaunchAttempt wins over a given attempt: a-9 is passed and attemptId still ends up
    // empty. The order and intent ids and the command survive, so the purchase can be launched
    // afresh.
    const PurchaseJournalRecord cleared = record.copy(
        { .stage = QStringLiteral("launch_preparing"), .intentId = QStringLiteral("i-2"), .attemptId = QStringLiteral("a-9"), .clearLaunchAttempt = true });
    EXPECT_EQ(cleared.stage, QStringLiteral("launch_preparing"));
    EXPECT_EQ(cleared.intentId, QStringLiteral("i-2"));
    EXPECT_EQ(cleared.orderId, QStringLiteral("o-1"));
    EXPECT_FALSE(cleared.launchOperationId || cleared.attemptId || cleared.launchConfirmationRevision
        || cleared.cancellationReason || cleared.applePendingAttemptId);
    EXPECT_EQ(cleared.command, record.command);
}

TEST(SecurePurchaseJournalTest, ReadsOnlyItsOwnScope)
{
    PurchaseJournalFixture f;
    EXPECT_FALSE(runTask(f.journal.read(journalScope())));
    (void)runTask(f.journal.writePreservingCancellation(journalRecord("intent_creating")));
    const std::optional<PurchaseJournalRecord> back = runTask(f.journal.read(journalScope()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stage, QStringLiteral("intent_creating"));
    EXPECT_EQ(back->command.operationId(), QStringLiteral("op-1"));

    // Each scope differs from the stored one in a single part: the account, no account at all, the
    // environment, or the base.
    for (const PurchaseJournalScope &other : { journalScope("u2"), PurchaseJournalScope::forSession(std::nullopt, kJournalBase),
             PurchaseJournalScope(QStringLiteral("u1"), QStringLiteral("local"), kJournalBase + QStringLiteral("|prod")),
             PurchaseJournalScope::forSession(QStringLiteral("u1"), QStringLiteral("https://other.example.com/api/v1")) }) {
        SCOPED_TRACE(other.key().toStdString());
        EXPECT_FALSE(runTask(f.journal.read(other)));
    }
    // Reads that find nothing must not create a key either.
    EXPECT_EQ(f.store->values().keys(), QStringList { f.storageKey() });
}

// Once a launch is known to be cancelled, a slower write for that launch must not bring it back to
// life. The cancellation holds when operation, order and attempt agree and the new stage is not
// terminal.
TEST(SecurePurchaseJournalTest, AWriteKeepsAKnownCancellationOfTheSameLaunch)
{
    PurchaseJournalRecord cancelled = journalRecord("cancellation_pending");
    cancelled.cancellationReason = QStringLiteral("apple_purchase_cancelled");
    struct Case {
        const char *name;
        PurchaseJournalRecord written;
        bool keepsCancellation;
    };
    PurchaseJournalRecord otherOperation = journalRecord("launch_requested");
    otherOperation.command = PurchaseCommand(QStringLiteral("op-2"), Json::object());
    PurchaseJournalRecord noOrder = journalRecord("launch_requested");
    noOrder.orderId.reset();
    // Each row after the first two breaks one of the conditions. A missing attempt or order cannot
    // prove that the launch is the same, so the new record is written.
    const std::vector<Case> cases = {
        { "same launch, requested again", journalRecord("launch_requested"), true },
        { "same launch, ready", journalRecord("ready_to_launch"), true },
        { "terminal", journalRecord("terminal"), false },
        { "another attempt", journalRecord("launch_requested", "a-2"), false },
        { "no attempt", journalRecord("launch_requested", nullptr), false },
        { "another operation", otherOperation, false },
        { "order not known", noOrder, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseJournalFixture f;
        f.seed(cancelled);
        // The returned record is what the store now holds, which may not be the one passed in. A
        // caller that goes on with its own copy would work from a launch that has been cancelled.
        const PurchaseJournalRecord written = runTask(f.journal.writePreservingCancellation(c.written));
        const PurchaseJournalRecord &expected = c.keepsCancellation ? cancelled : c.written;
        EXPECT_EQ(written.toJson(), expected.toJson());
        EXPECT_EQ(f.stored()->toJson(), expected.toJson());
    }

    PurchaseJournalFixture f;
    f.seed(journalRecord("launch_requested"));
    EXPECT_EQ(runTask(f.journal.writePreservingCancellation(journalRecord("ready_to_launch"))).stage, QStringLiteral("ready_to_launch"))
        << "no cancellation stored: the new record is written";
}

// The stored record decides whether a cancellation applies: it has to be at launch_requested and
// hold the attempt of the given record. Otherwise the call ends without an error and without a
// write.
TEST(SecurePurchaseJournalTest, AKnownCancellationIsRecordedOnlyOverTheRequestedLaunch)
{
    struct Case {
        const char *name;
        std::optional<PurchaseJournalRecord> stored;
        PurchaseJournalRecord given;
        bool cancels;
    };
    PurchaseJournalRecord requested = journalRecord("launch_requested");
    // The given records have no launch operation id. Finding lo-1 afterwards shows that the update
    // was built on the stored record and not on the given one.
    requested.launchOperationId = QStringLiteral("lo-1");
    const std::vector<Case> cases = {
        { "requested launch", requested, journalRecord("launch_requested"), true },
        { "given record's stage does not matter", requested, journalRecord("ready_to_launch"), true },
        { "stored still preparing", journalRecord("launch_preparing"), journalRecord("launch_requested"), false },
        { "stored ready", journalRecord("ready_to_launch"), journalRecord("launch_requested"), false },
        { "stored another attempt", journalRecord("launch_requested", "a-2"), journalRecord("launch_requested"), false },
        { "given without attempt", requested, journalRecord("launch_requested", nullptr), false },
        { "nothing stored", std::nullopt, journalRecord("launch_requested"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseJournalFixture f;
        if (c.stored)
            f.seed(*c.stored);
        runTask(f.journal.recordKnownCancellation(c.given, QStringLiteral("apple_purchase_not_started")));
        if (!c.stored) {
            EXPECT_FALSE(f.stored());
            continue;
        }
        if (!c.cancels) {
            // Equal content alone could hide a rewrite of the same record, so the write count is
            // checked as well.
            EXPECT_EQ(f.stored()->toJson(), c.stored->toJson());
            EXPECT_EQ(f.store->callCount(Op::Write), 0);
            continue;
        }
        // Of the stored record, just the stage and the reason change.
        PurchaseJournalRecord expected = *c.stored;
        expected.stage = QStringLiteral("cancellation_pending");
        expected.cancellationReason = QStringLiteral("apple_purchase_not_started");
        EXPECT_EQ(f.stored()->toJson(), expected.toJson()) << "every other stored field kept";
    }
}

// An original is taken over when its scope is empty or its stored record is terminal. Anything
// else may still be an open purchase, and overwriting it would lose the ids needed to finish it.
TEST(SecurePurchaseJournalTest, AdoptionTakesTheScopeOnlyWhenNothingIsUnresolved)
{
    struct Case {
        const char *name;
        std::optional<PurchaseJournalRecord> stored;
        bool adopted;
    };
    const std::vector<Case> cases = {
        { "empty key", std::nullopt, true },
        { "terminal stored", journalRecord("terminal"), true },
        { "preparing stored", journalRecord("launch_preparing"), false },
        { "restore stored", journalRecord("restore_registered"), false },
        { "cancellation stored", journalRecord("cancellation_pending"), false },
    };
    PurchaseJournalRecord adopted { .scope = journalScope(),
        .command = PurchaseCommand(QStringLiteral("op-7"), Json { { "product_id", "membership_year" } }),
        .stage = QStringLiteral("intent_creating") };
    adopted.orderId = QStringLiteral("o-7");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseJournalFixture f;
        if (c.stored)
            f.seed(*c.stored);
        // A refusal is reported as false, not thrown.
        EXPECT_EQ(runTask(f.journal.adoptOriginalIfAvailable(adopted)), c.adopted);
        // The adopted record carries op-7 and the seeded ones op-1, so the operation id tells
        // which of the two is in the store.
        EXPECT_EQ(f.stored()->command.operationId(), c.adopted ? QStringLiteral("op-7") : QStringLiteral("op-1"));
    }
}

TEST(SecurePurchaseJournalTest, AStoreFailureReachesTheCallerAndNothingIsWritten)
{
    PurchaseJournalFixture f;
    f.seed(journalRecord("terminal"));
    const QString before = *f.store->value(f.storageKey());

    f.store->setFailure(Op::Write, ClientError::Kind::Storage);
    EXPECT_EQ(testsupport::failureOf<ClientError>(f.journal.writePreservingCancellation(journalRecord("terminal"))).domain(),
        ClientError::Domain::SecureStore);
    EXPECT_EQ(testsupport::failureOf<ClientError>(f.journal.adoptOriginalIfAvailable(journalRecord("terminal"))).domain(),
        ClientError::Domain::SecureStore) << "adoption over a resolved record writes, and fails";
    // Writes work again from here, so the failures that follow can come just from reading.
    f.store->setFailure(Op::Write, std::nullopt);

    // Each operation reads before it writes. If a failed read were taken for an empty store, the
    // write would go ahead and could replace an unresolved purchase.
    f.store->setFailure(Op::Read, ClientError::Kind::Storage);
    (void)testsupport::failureOf<ClientError>(f.journal.read(journalScope()));
    (void)testsupport::failureOf<ClientError>(f.journal.writePreservingCancellation(journalRecord("terminal")));
    (void)testsupport::failureOf<ClientError>(f.journal.recordKnownCancellation(journalRecord("launch_requested"), QStringLiteral("x")));
    EXPECT_EQ(f.store->value(f.storageKey()), before);
    EXPECT_EQ(f.store->callCount(Op::Remove), 0);
    EXPECT_EQ(f.store->values().size(), 1) << "no value kept anywhere else";

    // The earlier failures must not leave the scope's queue blocked.
    f.store->setFailure(Op::Read, std::nullopt);
    EXPECT_EQ(runTask(f.journal.writePreservingCancellation(journalRecord("intent_creating"))).stage, QStringLiteral("intent_creating"))
        << "the scope works again once the store reads";
}

// A record that cannot be read may still stand for a purchase that was paid. The scope therefore
// stays blocked, and its text is kept as it was instead of being replaced or removed.
TEST(SecurePurchaseJournalTest, AnUnreadableRecordBlocksItsScopeAndIsNeverRemoved)
{
    struct Case {
        const char *name;
        QString text;
        bool replyError; // else the parser's format error
    };
    // A valid record of u2 placed under the key of u1. It parses, and is then refused because its
    // scope field does not match.
    Json otherScope = journalRecord("terminal", "a-1", journalScope("u2")).toJson();
    // The first text fails in the parser. The other three are valid JSON and fail later, when the
    // record is decoded.
    const std::vector<Case> cases = {
        { "not JSON", QStringLiteral("{oops"), false },
        { "a stored scope of another account", QString::fromStdString(otherScope.dump()), true },
        { "version 2", QStringLiteral(R"({"version":2})"), true },
        { "a JSON text", QStringLiteral(R"("x")"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseJournalFixture f;
        f.store->setValue(f.storageKey(), c.text);
        // Generic because the four operations return tasks of different types. An ApiException
        // passes in the rows with replyError set, a JsonFormatError in the one without it, and
        // finishing without an exception is a failure.
        const auto failsAsUnreadable = [&](auto task) {
            try {
                testsupport::failure::runToItsEnd(std::move(task), std::chrono::seconds(10));
                ADD_FAILURE() << "the operation succeeded";
            } catch (const ApiException &error) {
                EXPECT_TRUE(c.replyError && isPurchaseReplyError(error)) << error.message().toStdString();
            } catch (const JsonFormatError &) {
                EXPECT_FALSE(c.replyError);
            }
        };
        failsAsUnreadable(f.journal.read(journalScope()));
        failsAsUnreadable(f.journal.writePreservingCancellation(journalRecord("terminal")));
        failsAsUnreadable(f.journal.adoptOriginalIfAvailable(journalRecord("intent_creating")));
        failsAsUnreadable(f.journal.recordKnownCancellation(journalRecord("launch_requested"), QStringLiteral("x")));
        EXPECT_EQ(f.store->value(f.storageKey()), c.text);
        EXPECT_EQ(f.store->callCount(Op::Write), 0);
        EXPECT_EQ(f.store->callCount(Op::Remove), 0);
    }
}

// Each operation is a read followed by a write. Two of them interleaved on one key could both read
// the old record, and the later write would then undo the earlier one unseen.
TEST(SecurePurchaseJournalTest, OperationsOnOneKeyRunInCallOrderAcrossInstances)
{
    testsupport::FakeClock clock;
    auto store = std::make_shared<InMemorySecureStore>();
    // Each store call takes 10 ms of fake time, so every advance below ends the calls that are
    // running and lets the next ones start.
    store->setLatency(std::chrono::milliseconds(10), &clock);
    SecurePurchaseJournal first(store);
    SecurePurchaseJournal second(store);

    // Limited to the key of u1, so the write for u2 succeeds while the first operation fails.
    store->setFailure(Op::Write, ClientError::Kind::Storage, purchaseJournalStorageKey(journalScope()));
    auto failing = first.writePreservingCancellation(journalRecord("intent_creating"));
    auto following = second.writePreservingCancellation(journalRecord("launch_preparing"));
    auto otherKey = second.writePreservingCancellation(journalRecord("intent_creating", "a-1", journalScope("u2")));
    // Counts keys and not operations: three tasks are under way on two keys. The count is static
    // and so covers both instances, and it shows that the tasks start without being awaited.
    EXPECT_EQ(SecurePurchaseJournal::busyKeyCount(), 2);

    // Only the first operation of each key has reached the store; the other key does not wait for this one.
    ASSERT_TRUE(testsupport::reached([&] { return store->runningCount() == 2; }));
    EXPECT_EQ(store->calls().size(), 2);
    clock.advance(std::chrono::milliseconds(10)); // both reads end; the first write and the other key's write start
    ASSERT_TRUE(testsupport::reached([&] { return store->callCount(Op::Write) == 2; }));
    EXPECT_EQ(store->callCount(Op::Read), 2) << "the second operation on the key waits for the first";
    clock.advance(std::chrono::milliseconds(10));
    // The first write has now failed, and the third read belongs to the operation that was waiting
    // behind it.
    ASSERT_TRUE(testsupport::reached([&] { return store->callCount(Op::Read) == 3; }));
    // The second operation is still reading, so clearing the failure now affects its write and not
    // the one that has already failed.
    store->setFailure(Op::Write, std::nullopt, purchaseJournalStorageKey(journalScope()));
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(testsupport::reached([&] { return store->callCount(Op::Write) == 3; }));
    clock.advance(std::chrono::milliseconds(10));

    // The failure goes to the caller of the first operation alone; the second one runs on the same
    // key and succeeds.
    EXPECT_EQ(testsupport::failureOf<ClientError>(std::move(failing)).domain(), ClientError::Domain::SecureStore);
    EXPECT_EQ(runTask(std::move(following)).stage, QStringLiteral("launch_preparing"));
    (void)runTask(std::move(otherKey));
    EXPECT_EQ(store->value(purchaseJournalStorageKey(journalScope())).value_or(QString()).contains(u"launch_preparing"), true);
    // Polled, because a key may be released slightly after its last task has delivered its result.
    // A key that stayed busy would also disturb the counts of later tests, since they are shared
    // by the whole process.
    ASSERT_TRUE(testsupport::reached([] { return SecurePurchaseJournal::busyKeyCount() == 0; })) << "idle keys are forgotten";
}

} // namespace
