/*
 * Checks how the support journal stores one pending command per form and which stored records it
 * refuses to load. A form is identified by account, server and an optional order or request id,
 * and that scope decides the storage key and is repeated inside the record. The tests pin the
 * exact key and record text, then the order of overlapping operations, then a table of altered
 * records. Refused records stay in the store, so a failed read loses nothing.
 */
#include "services/payment/support_journal.h"

#include "api/client/api_exception.h"
#include "platform/storage/in_memory_secure_store.h"
#include "support/failure_of.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::runTask;
using SupportOp = InMemorySecureStore::Operation;

const QString kSupportBase = QStringLiteral("https://api.example.com/api/v1");

// An order id gives the form for a new question about that order, a request id the form that
// supplements an existing request, and neither gives the general form.
SupportJournalScope supportScope(std::optional<QString> orderId = std::nullopt, std::optional<QString> requestId = std::nullopt,
    const char *account = "u1")
{
    return SupportJournalScope(QString::fromUtf8(account), kSupportBase, SupportFormKey(std::move(orderId), std::move(requestId)));
}

SupportCommand supportCreate(std::optional<QString> orderId = std::nullopt)
{
    // Carries no version or request id, since a new request has neither yet. The order id is
    // optional and is the only part the tests vary.
    return SupportCommand::create(QStringLiteral("扣款两次"), QStringLiteral("op-1"), std::move(orderId), SupportTopic::refund);
}

SupportCommand supportAppend()
{
    // Belongs to request sr-1 at version 3, so it fits only a scope whose form key names sr-1.
    return SupportCommand::append(QStringLiteral("补充"), QStringLiteral("op-2"), QStringLiteral("sr-1"), 3);
}

struct SupportJournalFixture {
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    SecureSupportJournal journal { store };

    // Puts a record straight into the store and skips the journal's own write, which is how a
    // malformed record can get there at all.
    void seed(const SupportJournalScope &scope, const Json &record)
    {
        store->setValue(supportJournalStorageKey(scope), QString::fromStdString(record.dump()));
    }
    // Starts from the text the journal itself produces, so an altered copy differs from a valid
    // record only in what the case changes.
    Json recordOf(const SupportJournalScope &scope, const SupportCommand &command) const
    {
        return Json::parse(SecureSupportJournal::recordText(scope, command).toStdString());
    }
};

TEST(SupportJournalTest, KeysAndTheRecordLayout)
{
    const SupportJournalScope scope = supportScope(QStringLiteral("o-1"));
    // The missing request id is written as null and not left out, so an order o-1 and a request
    // o-1 cannot give the same key.
    EXPECT_EQ(scope.formKey().key(), QStringLiteral(R"(["o-1",null])"));
    const QByteArray decoded = QByteArray::fromBase64(scope.key().toLatin1(), QByteArray::Base64UrlEncoding);
    // The form key is itself JSON text placed inside a JSON array as a string, hence the escaped
    // quotes around o-1.
    EXPECT_EQ(QString::fromUtf8(decoded),
        QStringLiteral(R"(["prod","https://api.example.com/api/v1|prod","u1","[\"o-1\",null]"])"));
    EXPECT_EQ(supportJournalStorageKey(scope), QStringLiteral("membership_support_v1_") + scope.key());
    EXPECT_NE(supportJournalStorageKey(scope), supportJournalStorageKey(supportScope(QStringLiteral("o-2"))))
        << "one record per order";

    // The record is compared as text, so key order counts: a new request has topic, message and
    // then order_id, while a supplement has version before message and its request_id outside the
    // payload.
    EXPECT_EQ(SecureSupportJournal::recordText(scope, supportCreate(QStringLiteral("o-1"))),
        QStringLiteral(R"({"version":1,"scope":")") + scope.key()
            + QStringLiteral(R"(","kind":"create_support_request","request_id":null,"payload":{"operation_id":"op-1","topic":"refund","message":"扣款两次","order_id":"o-1"}})"));
    const SupportJournalScope append = supportScope(std::nullopt, QStringLiteral("sr-1"));
    EXPECT_EQ(SecureSupportJournal::recordText(append, supportAppend()),
        QStringLiteral(R"({"version":1,"scope":")") + append.key()
            + QStringLiteral(R"(","kind":"append_support_request","request_id":"sr-1","payload":{"operation_id":"op-2","version":3,"message":"补充"}})"));
}

TEST(SupportJournalTest, WriteReadAndRemoveInIssueOrder)
{
    SupportJournalFixture f;
    const SupportJournalScope scope = supportScope();
    EXPECT_FALSE(runTask(f.journal.read(scope))) << "nothing stored is no error";
    // Write and read are both issued before either is awaited. The read has to return the new
    // command, so it must run after the write and not look at the still empty store.
    auto writing = f.journal.write(scope, supportCreate(QStringLiteral("o-9")));
    auto reading = f.journal.read(scope);
    runTask(std::move(writing));
    EXPECT_EQ(runTask(std::move(reading)), supportCreate(QStringLiteral("o-9"))) << "a form without order takes any order";

    // The failure is in place only while the first write is issued and is lifted before the
    // second, so it hits the first one alone.
    f.store->setFailure(SupportOp::Write, ClientError::Kind::Storage);
    auto failing = f.journal.write(scope, supportCreate());
    f.store->setFailure(SupportOp::Write, std::nullopt);
    auto second = f.journal.write(scope, supportCreate());
    (void)testsupport::failureOf<ClientError>(std::move(failing));
    runTask(std::move(second));
    EXPECT_EQ(runTask(f.journal.read(scope)), supportCreate()) << "the write after a failed one still ran";

    // Removal deletes the key itself, so a later read finds nothing instead of an empty record.
    runTask(f.journal.remove(scope));
    EXPECT_FALSE(f.store->value(supportJournalStorageKey(scope)));
    EXPECT_EQ(SecureSupportJournal::busyKeyCount(), 0);
}

TEST(SupportJournalTest, RecordsOfAnotherShapeAreRefusedAndKept)
{
    SupportJournalFixture f;
    const SupportJournalScope create = supportScope(QStringLiteral("o-1"));
    const SupportJournalScope append = supportScope(std::nullopt, QStringLiteral("sr-1"));
    const Json createRecord = f.recordOf(create, supportCreate(QStringLiteral("o-1")));
    const Json appendRecord = f.recordOf(append, supportAppend());
    // The scope is held by reference, so the two scopes declared above must outlive the table; the
    // record is a copy that belongs to the case.
    struct Case {
        const char *name;
        const SupportJournalScope &scope;
        Json record;
        std::function<void(Json &)> change;
    };
    // Every case alters a valid record. The two kind mismatches also rewrite the scope text to
    // that of the reading form, because otherwise the scope check could refuse them and the kind
    // would go untested. The rest cover fields that belong to the other kind, ids that disagree
    // with the form, and values of the wrong type or range, such as version "3" or 0.
    const std::vector<Case> cases = {
        { "version 2", create, createRecord, [](Json &j) { j["version"] = 2; } },
        { "another scope", create, createRecord, [&](Json &j) { j["scope"] = JsonRead::toStd(append.key()); } },
        { "create read by a supplement form", append, createRecord, [&](Json &j) { j["scope"] = JsonRead::toStd(append.key()); } },
        { "append read by a new-question form", create, appendRecord, [&](Json &j) { j["scope"] = JsonRead::toStd(create.key()); } },
        { "create with a version", create, createRecord, [](Json &j) { j["payload"]["version"] = 1; } },
        { "append with a topic", append, appendRecord, [](Json &j) { j["payload"]["topic"] = "refund"; } },
        { "another order", create, createRecord, [](Json &j) { j["payload"]["order_id"] = "o-2"; } },
        { "version as text", append, appendRecord, [](Json &j) { j["payload"]["version"] = "3"; } },
        { "version 0", append, appendRecord, [](Json &j) { j["payload"]["version"] = 0; } },
        { "another request", append, appendRecord, [](Json &j) { j["request_id"] = "sr-2"; } },
        { "empty operation id", create, createRecord, [](Json &j) { j["payload"]["operation_id"] = ""; } },
        { "unknown topic", create, createRecord, [](Json &j) { j["payload"]["topic"] = "refunds"; } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the change is applied to a copy.
        Json record = c.record;
        c.change(record);
        // Both scopes are reused across cases, so each seed replaces the record that the previous
        // refusal left in place.
        f.seed(c.scope, record);
        const ApiException error = testsupport::failureOf<ApiException>(f.journal.read(c.scope));
        EXPECT_EQ(error.message(), QStringLiteral("暂时无法确认购买支持信息，请重试"));
        EXPECT_TRUE(f.store->value(supportJournalStorageKey(c.scope))) << "never removed";
    }

    // Unparsable text surfaces as JsonFormatError, apart from the ApiException used for valid JSON
    // of the wrong shape.
    f.store->setValue(supportJournalStorageKey(create), QStringLiteral("{not json"));
    (void)testsupport::failureOf<JsonFormatError>(f.journal.read(create));
    // A message of two spaces has the right type and place, so the record passes the shape checks
    // and fails with the same text a user gets for an empty question.
    Json badMessage = createRecord;
    badMessage["payload"]["message"] = "  ";
    f.seed(create, badMessage);
    EXPECT_EQ(testsupport::failureOf<ClientError>(f.journal.read(create)).message(), QStringLiteral("请输入问题说明"));
    // Counted over the whole test, so it covers the table as well as the two records after it.
    EXPECT_EQ(f.store->callCount(SupportOp::Remove), 0);
}

} // namespace
