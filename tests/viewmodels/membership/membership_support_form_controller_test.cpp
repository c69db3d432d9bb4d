/*
 * Drives the support form controller against a local test server and an in-memory store. A refresh
 * reads the journal, the capabilities and any order or question the form names; submit journals
 * the command, posts it and settles on accepted, rejected or unknown. An unknown result is
 * resolved by reading the operation back, or by sending the same command again under its old id.
 * The fixture's handlers consult its members at request time, so tests change answers between
 * steps. The remaining tests cover session changes, publishing before waits, and the wording of
 * failures.
 */
#include "viewmodels/membership/membership_support_form_controller.h"

#include "api/client/api_exception.h"
#include "api/client/app_http_client.h"
#include "api/client/failure_text.h"
#include "api/client/network_client_fixture.h"
#include "api/membership/membership_purchase_repository.h"
#include "api/membership/membership_support_repository.h"
#include "platform/storage/in_memory_secure_store.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using SupportStoreOp = InMemorySecureStore::Operation;

// Serves three purposes: posts are matched by it as a prefix, question reads by it plus a slash,
// and one test uses it to prove that no question was touched.
const QString kSupportFormBase = QStringLiteral("/api/v1/me/membership-support-requests");

// The order of the topics matters: the first one, refund, is what a form without a chosen topic
// takes on refresh. The topic paymentDelivery is left out so that a test can try to select it.
Json supportFormCapabilities()
{
    return Json { { "unicode_version", "13.0.0" }, { "message_max_graphemes", 2000 }, { "message_max_utf8_bytes", 16384 },
        { "topics", Json::array({ "refund", "other", "subscription_management" }) }, { "query_enabled", true },
        { "submission_enabled", true } };
}

// The id comes from the caller, so the default answer matches the order that was asked for.
// Passing another id makes a mismatched answer.
Json supportFormOrder(const QString &orderId)
{
    return Json { { "order_id", JsonRead::toStd(orderId) }, { "product_id", "membership_month" }, { "channel", "wechat_app" },
        { "kind", "paid_purchase" }, { "verification", "unverified" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "ready_to_launch" }, { "can_continue", true } };
}

// Version 3 with can_append true lets a supplement be sent; its command carries that 3 and an
// accepted receipt must carry 4. A null order id means the question belongs to no order.
Json supportFormRequest(const char *orderId = nullptr)
{
    return Json { { "request_id", "sr-1" }, { "order_id", orderId ? Json(orderId) : Json(nullptr) }, { "topic", "refund" },
        { "status", "needs_information" }, { "version", 3 }, { "received_at", "2024-05-01T00:00:00Z" },
        { "updated_at", "2024-05-01T00:00:00Z" }, { "can_append", true }, { "updates", Json::array() } };
}

// Copies the operation id out of the sent body, so the answer belongs to that command. The default
// version 1 suits a new question, while a supplement needs its own kind and version passed in.
Json supportFormSucceeded(const Json &body, const char *kind = "create_support_request", qint64 version = 1)
{
    return Json { { "operation_id", body.at("operation_id") }, { "state", "succeeded" }, { "kind", kind },
        { "request_id", "sr-1" },
        { "result", Json { { "request_id", "sr-1" }, { "version", version }, { "received_at", "2024-05-01T00:00:00Z" } } } };
}

// Keeps the server, store and answers behind one form. Tests may replace capabilities, request,
// orderAnswer, onPost and onOperation at any time, because the handlers hold the fixture and not
// copies of these.
struct SupportFormFixture : testsupport::NetworkClientFixture {
    SupportFormFixture()
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/support-capabilities"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(capabilities); });
        server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/"), [this](const RecordedRequest &r) {
            // When set, it answers each order read whatever the id; otherwise the last segment of
            // the path is echoed as the order's id.
            if (orderAnswer)
                return *orderAnswer;
            return FakeResponse::envelope(supportFormOrder(r.path.section(u'/', -1)));
        });
        server.onPrefix(QStringLiteral("GET"), kSupportFormBase + u'/', [this](const RecordedRequest &) {
            return FakeResponse::envelope(request);
        });
        // Registered as a prefix so that new questions and supplements to an existing one arrive
        // at the same handler and the same counter.
        server.onPrefix(QStringLiteral("POST"), kSupportFormBase, [this](const RecordedRequest &r) {
            ++posts;
            // Looks into the store while the request is being answered. A value here proves that
            // the command was journaled before the post, which a look after submit could not show,
            // since acceptance removes the record.
            journalAtPost = store->value(storageKeyOf(lastKey));
            return onPost(Json::parse(r.body.toStdString()), r);
        });
        // Only the id from the path is handed on, so a test decides the state of an operation
        // without parsing requests.
        server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership-support-operations/"),
            [this](const RecordedRequest &r) { return onOperation(r.path.section(u'/', -1)); });
    }
    // Runs before the members go, so requests are ended while the answers and the store the
    // handlers use still exist.
    ~SupportFormFixture() { endRequests(); }

    std::unique_ptr<MembershipSupportFormController> make(SupportFormKey key = SupportFormKey(std::nullopt, std::nullopt))
    {
        // The journal helpers look under this key, so with several forms in one fixture they refer
        // to the one made last.
        lastKey = key;
        // The identity is fixed when the form is made, while the current one is asked for through
        // a callback. Changing currentIdentity later therefore looks like a switch of session to
        // the controller.
        MembershipSupportFormController::Dependencies dependencies {
            .support = std::make_shared<NetworkMembershipSupportRepository>(client()),
            .purchases = std::make_shared<NetworkMembershipPurchaseRepository>(client()),
            .journal = journal,
            .journalScope = SupportJournalScope(QStringLiteral("u1"), QStringLiteral("https://api.test/api/v1"), key),
            .identity = identity,
            .currentIdentity = [this] { return currentIdentity; },
            .newOperationId = [this] { return QStringLiteral("op-%1").arg(++operations); },
        };
        auto controller = std::make_unique<MembershipSupportFormController>(std::move(dependencies));
        // Connected only after construction, so changes during the constructor are not counted.
        QObject::connect(controller.get(), &MembershipSupportFormController::stateChanged, [this] { ++notifications; });
        return controller;
    }

    QString storageKeyOf(const SupportFormKey &key) const
    {
        // Derived by the same function as the journal's own key and from the same user, base
        // address and form key as in make. If these drifted apart, the journal checks would look
        // at an empty slot.
        return supportJournalStorageKey(SupportJournalScope(QStringLiteral("u1"), QStringLiteral("https://api.test/api/v1"), key));
    }
    std::optional<QString> journalValue() const { return store->value(storageKeyOf(lastKey)); }
    QList<RecordedRequest> postsSent() const
    {
        // Filters the server's full log and keeps the order of sending, so the first entry is the
        // original post and the second a repeat.
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.method == u"POST")
                out.append(r);
        }
        return out;
    }

    // A fresh controller, read and given a draft that passes.
    std::unique_ptr<MembershipSupportFormController> ready(SupportFormKey key = SupportFormKey(std::nullopt, std::nullopt))
    {
        auto controller = make(std::move(key));
        // The refresh has to come first: until the journal was read the form is not editable, and
        // a text set before that would not count as a draft ready to send.
        runTask(controller->refresh());
        controller->setMessage(QStringLiteral("付款后会员未开通"));
        return controller;
    }

    // Comes before the journal, whose initialiser takes this pointer. Tests write records and
    // inject failures through it behind the journal's back.
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SupportJournal> journal = std::make_shared<SecureSupportJournal>(store);
    SessionIdentity identity { 1, QStringLiteral("u1") };
    // Starts out equal to identity, which must be declared first. Only a test about a changed
    // session sets it apart.
    SessionIdentity currentIdentity = identity;
    Json capabilities = supportFormCapabilities();
    Json request = supportFormRequest();
    std::optional<FakeResponse> orderAnswer;
    // Accepts by default, echoing the operation id of the body it got.
    std::function<FakeResponse(const Json &, const RecordedRequest &)> onPost
        = [](const Json &body, const RecordedRequest &) { return FakeResponse::envelope(supportFormSucceeded(body)); };
    // By default the service knows no operation. A test that expects a settled result on recheck
    // has to replace this.
    std::function<FakeResponse(const QString &)> onOperation = [](const QString &id) {
        return FakeResponse::envelope(Json { { "operation_id", JsonRead::toStd(id) }, { "state", "not_found" } });
    };
    SupportFormKey lastKey { std::nullopt, std::nullopt };
    // Holds what the store contained at the latest post; empty when there was no record or no
    // post.
    std::optional<QString> journalAtPost;
    int posts = 0;
    // Numbers the ids handed out, so the first command is op-1 and a second op-2. A repeat of the
    // original must not move it.
    int operations = 0;
    int notifications = 0;
};

// Follows a new form from before its first refresh to a draft that can be sent. The default topic
// is taken only while none has been chosen.
TEST(MembershipSupportFormControllerTest, RefreshTakesTheFirstOfferedTopicAndOpensTheDraft)
{
    SupportFormFixture f;
    auto controller = f.make();
    EXPECT_FALSE(controller->editable()) << "nothing is editable before the journal was read";
    EXPECT_EQ(controller->validationMessage(), QStringLiteral("请输入问题说明"));
    runTask(controller->refresh());
    EXPECT_EQ(controller->topic(), SupportTopic::refund);
    EXPECT_TRUE(controller->journalReady());
    EXPECT_TRUE(controller->editable());
    EXPECT_FALSE(controller->canSubmit()) << "an empty draft";
    // An ignored selection leaves the earlier topic in place instead of clearing it.
    controller->selectTopic(SupportTopic::paymentDelivery);
    EXPECT_EQ(controller->topic(), SupportTopic::refund) << "a topic the capabilities do not offer";
    controller->selectTopic(SupportTopic::other);
    // Four characters' worth of input that count as three graphemes: e with its combining accent
    // is one, the CR LF pair is one and x is one.
    controller->setMessage(QStringLiteral("e\u0301\r\nx"));
    EXPECT_EQ(controller->graphemeCount(), 3);
    EXPECT_TRUE(controller->canSubmit());
    runTask(controller->refresh());
    EXPECT_EQ(controller->topic(), SupportTopic::other) << "a chosen topic stays chosen";
}

// Checks both ends of the journal's life: written before anything leaves the device, removed once
// a receipt proves the service has the question.
TEST(MembershipSupportFormControllerTest, TheCommandIsJournaledBeforeThePostAndRemovedAfterTheReceipt)
{
    SupportFormFixture f;
    auto controller = f.ready();
    runTask(controller->submit());
    ASSERT_EQ(f.posts, 1);
    ASSERT_TRUE(f.journalAtPost) << "the record was stored before the request left";
    const RecordedRequest post = f.postsSent().first();
    // Compares the exact text, field order included. A question without an order sends an explicit
    // null and does not leave the field out.
    EXPECT_EQ(post.body.toStdString(), R"({"operation_id":"op-1","topic":"refund","message":"付款后会员未开通","order_id":null})");
    // The same id goes into the header and the body, which lets the service recognise a repeat of
    // the command.
    EXPECT_EQ(post.header("Idempotency-Key"), QByteArray("op-1"));
    // The stored record contains the body literally, so a later repeat can send the same bytes
    // without building them again.
    EXPECT_NE(f.journalAtPost->indexOf(QString::fromUtf8(post.body)), -1);
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::accepted);
    EXPECT_EQ(controller->receipt()->requestId, QStringLiteral("sr-1"));
    EXPECT_FALSE(controller->pendingCommand());
    EXPECT_FALSE(f.journalValue());
    // The draft is emptied on acceptance, in contrast to a failed or rejected send, which keeps
    // it.
    EXPECT_TRUE(controller->message().isEmpty());
    EXPECT_FALSE(controller->editable()) << "locked after acceptance";
}

// The journal comes first for a reason: a post without a stored command could not be looked up
// again after a crash or a lost answer. So a write that fails must stop the send.
TEST(MembershipSupportFormControllerTest, AFailedJournalWriteSendsNothing)
{
    SupportFormFixture f;
    auto controller = f.ready();
    f.store->setFailure(SupportStoreOp::Write, ClientError::Kind::Storage);
    runTask(controller->submit());
    EXPECT_EQ(f.posts, 0);
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("无法安全保存原操作记录，本次尚未发送"));
    // After a failed write the journal no longer counts as usable, which is what closes canSubmit
    // although the draft is still valid.
    EXPECT_FALSE(controller->journalReady());
    EXPECT_FALSE(controller->canSubmit());
    // The phase goes back to editing and not to unknown, because it is certain that nothing was
    // sent.
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::editing);
    EXPECT_EQ(controller->message(), QStringLiteral("付款后会员未开通"));
}

// After a timeout the post may or may not have reached the service. Only a read of the operation
// can tell, and the post count of one at the end proves that no second post was made.
TEST(MembershipSupportFormControllerTest, ATimedOutPostIsSettledByReadingTheOperationBackNeverByASecondPost)
{
    SupportFormFixture f;
    AppConfig config = testsupport::loopbackConfig(f.server);
    config.networkTimeout = 300;
    // Has to be replaced before ready is called, since the repositories take their client when the
    // form is made.
    f.settings.httpClient = buildAppHttpClient(f.deviceId, {}, false, {}, config, f.clock);
    // Keeps the body beyond the unanswered post, so the later operation read can answer with the
    // id that was really sent.
    Json sent;
    f.onPost = [&sent](const Json &body, const RecordedRequest &) {
        sent = body;
        return FakeResponse::never();
    };
    auto controller = f.ready();
    // The outer limit is well above the client's own timeout of 300, so it is the client that
    // gives up and not the test.
    runTask(controller->submit(), std::chrono::seconds(10));
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("提交结果待核对，请查询原操作，勿重复创建"));
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::unknown);
    EXPECT_TRUE(f.journalValue()) << "the record stays";
    EXPECT_FALSE(controller->editable());
    // Editing is refused while a command is pending, so the text shown stays the text that was
    // sent.
    controller->setMessage(QStringLiteral("另一段"));
    EXPECT_EQ(controller->message(), QStringLiteral("付款后会员未开通")) << "a pending draft is read-only";

    f.onOperation = [&sent](const QString &) { return FakeResponse::envelope(supportFormSucceeded(sent)); };
    runTask(controller->recheck());
    // The last request is a read of op-1, the id of the timed-out command, and not a newly
    // numbered one.
    EXPECT_EQ(f.server.requests().last().path, QStringLiteral("/api/v1/me/membership-support-operations/op-1"));
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::accepted);
    EXPECT_EQ(f.posts, 1);
    EXPECT_FALSE(f.journalValue());
}

// A repeat is offered only after the service has said that it does not know the operation. It must
// be the same command, so that a first post arriving late cannot become a second question.
TEST(MembershipSupportFormControllerTest, AnOperationTheServiceDoesNotKnowIsSentAgainAsItWas)
{
    SupportFormFixture f;
    // A server error leaves the outcome open just as a timeout does, so the command stays in the
    // journal.
    f.onPost = [](const Json &, const RecordedRequest &) { return FakeResponse::json(503, Json::object()); };
    auto controller = f.ready();
    runTask(controller->submit());
    // Uses the fixture's default answer of not_found, which is what allows the retry below.
    runTask(controller->recheck());
    EXPECT_TRUE(controller->operationNotFound());
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("尚未查到原操作，可使用原操作标识重试"));
    ASSERT_TRUE(controller->canRetryOriginal());
    f.onPost = [](const Json &body, const RecordedRequest &) { return FakeResponse::envelope(supportFormSucceeded(body)); };
    runTask(controller->retryOriginal());
    const QList<RecordedRequest> posts = f.postsSent();
    ASSERT_EQ(posts.size(), 2);
    // The bodies and the keys are compared between the two posts and not with a literal, because
    // the point is that nothing changed.
    EXPECT_EQ(posts[1].body, posts[0].body);
    EXPECT_EQ(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::accepted);
}

// A success that does not fit the command proves nothing about it. It is treated like a lost
// answer: the phase is unknown and the command stays both pending and journaled.
TEST(MembershipSupportFormControllerTest, InconsistentAnswersAreFailedSendsAndStayPending)
{
    struct Case {
        const char *name;
        SupportFormKey key;
        std::function<Json(const Json &)> answer;
    };
    // The last case answers a supplement sent at version 3 with a receipt of version 3. An
    // appended question must have moved on to 4, so the receipt cannot belong to this append.
    const std::vector<Case> cases = {
        { "another operation id", SupportFormKey(std::nullopt, std::nullopt),
            [](const Json &body) {
                Json answer = supportFormSucceeded(body);
                answer["operation_id"] = "op-other";
                return answer;
            } },
        { "another kind", SupportFormKey(std::nullopt, std::nullopt),
            [](const Json &body) { return supportFormSucceeded(body, "append_support_request"); } },
        { "a supplement receipt of the sent version", SupportFormKey(std::nullopt, QStringLiteral("sr-1")),
            [](const Json &body) { return supportFormSucceeded(body, "append_support_request", 3); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SupportFormFixture f;
        f.onPost = [&c](const Json &body, const RecordedRequest &) { return FakeResponse::envelope(c.answer(body)); };
        auto controller = f.ready(c.key);
        // Guards against a false pass: if the form could not send, the checks below would not be
        // about the answer at all.
        ASSERT_TRUE(controller->canSubmit());
        runTask(controller->submit());
        EXPECT_EQ(controller->errorMessage(), QStringLiteral("提交结果待核对，请查询原操作，勿重复创建"));
        EXPECT_EQ(controller->phase(), SupportSubmissionPhase::unknown);
        EXPECT_TRUE(controller->pendingCommand());
        EXPECT_TRUE(f.journalValue());
    }
    // The counterpart to the last case: the same supplement with a receipt of 4 is accepted.
    SupportFormFixture f;
    f.onPost = [](const Json &body, const RecordedRequest &) {
        return FakeResponse::envelope(supportFormSucceeded(body, "append_support_request", 4));
    };
    auto supplement = f.ready(SupportFormKey(std::nullopt, QStringLiteral("sr-1")));
    runTask(supplement->submit());
    // A supplement names the version it builds on and leaves out the topic and the order.
    EXPECT_EQ(f.postsSent().first().body.toStdString(), R"({"operation_id":"op-1","version":3,"message":"付款后会员未开通"})");
    EXPECT_EQ(supplement->phase(), SupportSubmissionPhase::accepted) << "version plus one";
}

// A rejection is a definite answer, unlike an unknown one, so the record can go and the draft is
// open for correction.
TEST(MembershipSupportFormControllerTest, ARejectionRemovesTheRecordAndACorrectionGetsANewOperationId)
{
    SupportFormFixture f;
    // The refusal comes inside a successful envelope; it is the state field and not the HTTP
    // status that marks it.
    f.onPost = [](const Json &body, const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "operation_id", body.at("operation_id") }, { "state", "rejected" },
            { "kind", "create_support_request" }, { "error_symbol", "invalid_message" } });
    };
    auto controller = f.ready();
    runTask(controller->submit());
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::rejected);
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("原操作未被接受，请查看当前记录后修正说明"));
    // The old command is finished. Left in place, it would be restored as pending on the next
    // opening.
    EXPECT_FALSE(f.journalValue());
    EXPECT_EQ(controller->message(), QStringLiteral("付款后会员未开通"));
    controller->setMessage(QStringLiteral("改正后的说明"));
    runTask(controller->submit());
    const QList<RecordedRequest> posts = f.postsSent();
    ASSERT_EQ(posts.size(), 2);
    // Changed text under the old id would be taken for a repeat of the refused command, so the
    // corrected send has an id of its own.
    EXPECT_EQ(posts[1].header("Idempotency-Key"), QByteArray("op-2"));
}

// Simulates a restart by writing a record before the form exists. The form takes over text, topic
// and order from it and asks after the operation instead of sending.
TEST(MembershipSupportFormControllerTest, AJournaledCommandIsRestoredAndReadBackOnTheNextOpening)
{
    SupportFormFixture f;
    const SupportFormKey key(std::nullopt, std::nullopt);
    const SupportCommand stored
        = SupportCommand::create(QStringLiteral("上次的说明"), QStringLiteral("op-old"), QStringLiteral("o-7"), SupportTopic::other);
    // The text is built by the journal's own function for the same scope, so the record is one
    // that the journal can read back.
    f.store->setValue(f.storageKeyOf(key),
        SecureSupportJournal::recordText(
            SupportJournalScope(QStringLiteral("u1"), QStringLiteral("https://api.test/api/v1"), key), stored));
    // The form is opened without an order, so the o-7 seen below can come only from the record.
    auto controller = f.make(key);
    f.onOperation = [](const QString &id) {
        return FakeResponse::envelope(Json { { "operation_id", JsonRead::toStd(id) }, { "state", "processing" },
            { "kind", "create_support_request" } });
    };
    runTask(controller->refresh());
    EXPECT_EQ(controller->message(), QStringLiteral("上次的说明"));
    EXPECT_EQ(controller->topic(), SupportTopic::other);
    EXPECT_EQ(controller->orderId(), QStringLiteral("o-7"));
    // The order became known during this refresh from the journal. It counts as verified only
    // after its own read, which the second refresh makes.
    EXPECT_FALSE(controller->orderVerified()) << "the restored order is read by the next refresh";
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::unknown);
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("原操作正在核对，请稍后查询"));
    // Answers with the operation id from the stored payload, so that the success fits the restored
    // command.
    f.onOperation = [&stored](const QString &) { return FakeResponse::envelope(supportFormSucceeded(stored.payload())); };
    runTask(controller->refresh());
    EXPECT_TRUE(controller->orderVerified());
    EXPECT_EQ(controller->phase(), SupportSubmissionPhase::accepted);
    EXPECT_TRUE(controller->message().isEmpty());
    // The whole recovery ran on reads, and the post count shows that the old command was not sent
    // once more.
    EXPECT_EQ(f.posts, 0);
    EXPECT_FALSE(f.journalValue());
}

// An unreadable record may stand for a command that was already sent. Sending past it or deleting
// it could lose that command or double it, so the form stays closed until a read succeeds.
TEST(MembershipSupportFormControllerTest, AnUnreadableRecordBlocksSendingUntilAReadSucceedsAndIsKept)
{
    SupportFormFixture f;
    const SupportFormKey key(std::nullopt, std::nullopt);
    // Well-formed JSON, but not a record the journal accepts, so the block does not depend on a
    // parse error.
    f.store->setValue(f.storageKeyOf(key), QStringLiteral("{\"version\":2}"));
    auto controller = f.make(key);
    runTask(controller->refresh());
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("无法安全读取原操作记录，暂不能发送，请重试"));
    EXPECT_FALSE(controller->editable());
    controller->setMessage(QStringLiteral("新问题"));
    EXPECT_FALSE(controller->canSubmit());
    EXPECT_TRUE(f.journalValue()) << "never repaired by deleting";
    // Counts removals in the store itself. The record still being there would not exclude that it
    // was removed and written back.
    EXPECT_EQ(f.store->callCount(SupportStoreOp::Remove), 0);

    // A second kind of failure: now the store refuses the read, where before the content was not
    // usable.
    f.store->setFailure(SupportStoreOp::Read, ClientError::Kind::Storage);
    runTask(controller->refresh());
    EXPECT_FALSE(controller->journalReady()) << "a store failure blocks as well";
    // Lifts the injected failure. What follows then depends on the record alone.
    f.store->setFailure(SupportStoreOp::Read, std::nullopt);
    const SupportCommand readable
        = SupportCommand::create(QStringLiteral("旧说明"), QStringLiteral("op-old"), std::nullopt, SupportTopic::refund);
    f.store->setValue(f.storageKeyOf(key),
        SecureSupportJournal::recordText(
            SupportJournalScope(QStringLiteral("u1"), QStringLiteral("https://api.test/api/v1"), key), readable));
    runTask(controller->refresh());
    EXPECT_TRUE(controller->journalReady()) << "the next read that succeeds unblocks the scope";
    // The readable record is not only accepted but taken up as the pending command.
    EXPECT_EQ(controller->pendingCommand(), readable);
}

// The failing answer is given to the order read, with the other reads succeeding, so the text and
// the access flag come from that one failure. Loading must end in each case.
TEST(MembershipSupportFormControllerTest, ReadFailuresMapToTheirTexts)
{
    struct Case {
        const char *name;
        FakeResponse answer;
        const char *text;
        // True only for the denial. The other failures show a text but do not mark the form's
        // access as denied.
        bool withheld;
    };
    const std::vector<Case> cases = {
        { "order answered 404", FakeResponse::json(404, Json { { "code", 40401 }, { "message", "无" } }),
            "当前无法访问这条购买支持记录，请重新确认身份", true },
        { "support switched off", FakeResponse::json(503, Json { { "code", 50304 }, { "message", "暂停" } }),
            "购买支持暂未开放，问题尚未发送", false },
        { "conflict", FakeResponse::json(409, Json { { "code", 40901 }, { "message", "冲突" } }),
            "支持记录已更新，请查看当前状态后再提交", false },
        { "not decodable", FakeResponse::envelope(Json { { "order_id", "o-1" } }), "同步失败，请重试；已输入的说明仍保留", false },
        { "another order", FakeResponse::envelope(supportFormOrder(QStringLiteral("o-2"))),
            "同步失败，请重试；已输入的说明仍保留", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SupportFormFixture f;
        f.orderAnswer = c.answer;
        // Asks for o-1, so the last case, which answers with o-2, is a well-formed order for the
        // wrong id. It fails like an answer that cannot be decoded.
        auto controller = f.make(SupportFormKey(QStringLiteral("o-1"), std::nullopt));
        runTask(controller->refresh());
        EXPECT_EQ(controller->errorMessage(), QString::fromUtf8(c.text));
        EXPECT_EQ(controller->accessDenied(), c.withheld);
        EXPECT_FALSE(controller->orderVerified());
        EXPECT_FALSE(controller->loading());
    }
}

// Covers two ways in which a question is not ready: its order differs from the one the form names,
// or the capabilities forbid reading it.
TEST(MembershipSupportFormControllerTest, ASupplementFormChecksItsQuestion)
{
    SupportFormFixture f;
    // The question says o-9 while the form is opened for o-1, so the two reads contradict each
    // other although both succeed.
    f.request = supportFormRequest("o-9");
    auto mismatched = f.make(SupportFormKey(QStringLiteral("o-1"), QStringLiteral("sr-1")));
    runTask(mismatched->refresh());
    EXPECT_EQ(mismatched->errorMessage(), QStringLiteral("同步失败，请重试；已输入的说明仍保留"));

    // A second fixture with its own server, so the request log checked below holds nothing from
    // the mismatched form.
    SupportFormFixture off;
    off.capabilities["query_enabled"] = false;
    off.capabilities["submission_enabled"] = false;
    auto supplement = off.ready(SupportFormKey(std::nullopt, QStringLiteral("sr-1")));
    EXPECT_FALSE(supplement->requestReady());
    EXPECT_FALSE(supplement->canSubmit());
    // Looks through the whole log. The prefix covers reads as well as posts, so a supplement sent
    // by mistake would fail here too.
    for (const RecordedRequest &r : off.server.requests())
        EXPECT_FALSE(r.path.startsWith(kSupportFormBase)) << "the question is not read";
}

// A denial answers whether the user may see the data, not whether the command arrived. So the
// order is dropped from view while the command stays pending and journaled.
TEST(MembershipSupportFormControllerTest, ADenialOnTheSendHidesPrivateDataButKeepsTheCommand)
{
    SupportFormFixture f;
    f.onPost = [](const Json &, const RecordedRequest &) {
        return FakeResponse::json(403, Json { { "code", 40301 }, { "message", "拒绝" } });
    };
    auto controller = f.ready(SupportFormKey(QStringLiteral("o-1"), std::nullopt));
    // Makes sure that there was an order to hide; otherwise its absence after the send would prove
    // nothing.
    ASSERT_TRUE(controller->orderVerified());
    runTask(controller->submit());
    EXPECT_FALSE(controller->authorized());
    EXPECT_FALSE(controller->order());
    EXPECT_TRUE(controller->pendingCommand());
    EXPECT_TRUE(f.journalValue());
}

// The session changes while the answer is on its way. The result belongs to the earlier user, so
// it must be dropped without a publish.
TEST(MembershipSupportFormControllerTest, AReadForAnEarlierSessionChangesNothing)
{
    SupportFormFixture f;
    auto controller = f.make();
    bool asked = false;
    // Registers this route again over the fixture's handler, so that the switch happens inside the
    // read and not before it.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/support-capabilities"),
        [&f, &asked](const RecordedRequest &) {
            asked = true;
            f.currentIdentity = SessionIdentity { 2, QStringLiteral("u2") };
            return FakeResponse::envelope(f.capabilities);
        });
    const int before = f.notifications;
    runTask(controller->refresh());
    // Without this check the test would also pass if the capabilities had not been requested at
    // all.
    ASSERT_TRUE(asked);
    EXPECT_EQ(f.notifications, before + 1) << "only the start of the read";
    EXPECT_FALSE(controller->capabilities());
    EXPECT_FALSE(controller->topic());
    EXPECT_TRUE(controller->loading()) << "left as it was when the session changed";
}

// Whether what the controller published is what it holds, checked at every turn of the event loop: a screen that
// draws while a read or the journal runs draws the facts.
struct PublishedFormWatch {
    // Captures the controller by reference, so the watch has to be destroyed first. In the test it
    // is declared after the controller, which ensures that.
    explicit PublishedFormWatch(const MembershipSupportFormController &controller)
    {
        // An interval of zero fires whenever the event loop comes round, so each wait inside the
        // controller gives at least a chance to compare.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, &controller] {
            const MembershipSupportFormSnapshot &shown = controller.state();
            ++turns;
            // The larger objects are compared by presence only, simple values by equality. A held
            // change that was not yet published makes the two sides differ at that turn.
            const bool same = shown.phase == controller.phase()
                && shown.receipt.has_value() == controller.receipt().has_value()
                && shown.pendingCommand.has_value() == controller.pendingCommand().has_value()
                && shown.capabilities.has_value() == controller.capabilities().has_value()
                && shown.request.has_value() == controller.request().has_value()
                && shown.order.has_value() == controller.order().has_value() && shown.topic == controller.topic()
                && shown.message == controller.message() && shown.errorMessage == controller.errorMessage()
                && shown.orderId == controller.orderId() && shown.orderVerified == controller.orderVerified()
                && shown.journalReady == controller.journalReady() && shown.requestReady == controller.requestReady()
                && shown.loading == controller.loading() && shown.submitting == controller.submitting();
            if (!same)
                ++lagging;
        });
        timer.start();
    }

    QTimer timer;
    // Needed beside the lagging count: with no turns at all, a lagging count of zero would mean
    // nothing.
    int turns = 0;
    int lagging = 0;
};

// Runs two paths with several waits in them, one that takes up a journaled supplement and one that
// sends and is refused. In both the snapshot must follow the held state at each turn.
TEST(MembershipSupportFormControllerTest, WhatItHoldsIsPublishedBeforeEveryWait)
{
    using namespace std::chrono_literals;
    struct Case {
        const char *name;
        std::function<void(SupportFormFixture &, MembershipSupportFormController &)> run;
        SupportSubmissionPhase phase;
    };
    const SupportFormKey supplement(std::nullopt, QStringLiteral("sr-1"));
    const Case cases[] = {
        { "a supplement opened with a journaled command the service accepted",
            [](SupportFormFixture &, MembershipSupportFormController &controller) { runTask(controller.refresh()); },
            SupportSubmissionPhase::accepted },
        { "a question sent and refused",
            [](SupportFormFixture &f, MembershipSupportFormController &controller) {
                // Replaced inside the run so that only this case is refused; the other case sends
                // nothing.
                f.onPost = [](const Json &body, const RecordedRequest &) {
                    return FakeResponse::envelope(Json { { "operation_id", body.at("operation_id") },
                        { "state", "rejected" }, { "kind", "create_support_request" },
                        { "error_symbol", "invalid_message" } });
                };
                runTask(controller.refresh());
                controller.setMessage(QStringLiteral("付款后会员未开通"));
                runTask(controller.submit());
            },
            SupportSubmissionPhase::rejected },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SupportFormFixture f;
        // The expected phase doubles as the switch between the two arrangements, so a third case
        // that ends as accepted would also be set up as a supplement.
        const bool supplementing = c.phase == SupportSubmissionPhase::accepted;
        if (supplementing) {
            // The question names an order while the form's key does not, so the order becomes
            // known only through the question.
            f.request = supportFormRequest("o-1");
            const SupportCommand stored = SupportCommand::append(
                QStringLiteral("补充的说明"), QStringLiteral("op-old"), QStringLiteral("sr-1"), 3);
            f.store->setValue(f.storageKeyOf(supplement),
                SecureSupportJournal::recordText(
                    SupportJournalScope(QStringLiteral("u1"), QStringLiteral("https://api.test/api/v1"), supplement),
                    stored));
            // Captured by value because the command is local to this block and the handler runs
            // after the block has ended. The receipt is 4, one above the stored version 3.
            f.onOperation = [stored](const QString &) {
                return FakeResponse::envelope(supportFormSucceeded(stored.payload(), "append_support_request", 4));
            };
        }
        // Every journal step waits a little, so the loop turns inside each of them.
        f.store->setLatency(5ms);
        auto controller = f.make(supplementing ? supplement : SupportFormKey(std::nullopt, std::nullopt));
        // Starts watching before the run, so the first refresh is covered from its beginning.
        PublishedFormWatch watch(*controller);
        c.run(f, *controller);
        EXPECT_EQ(controller->phase(), c.phase);
        EXPECT_FALSE(f.journalValue());
        EXPECT_GT(watch.turns, 0);
        EXPECT_EQ(watch.lagging, 0);
    }
}

// One error can match several rules. With code 50304 and status 404 the denial wins; with the same
// code and status 409 the closed support wins over the conflict.
TEST(MembershipSupportFormControllerTest, ErrorTextsFirstMatchWins)
{
    const auto text = [](ApiException error) { return failureText(std::make_exception_ptr(error), FailureTextDomain::membershipSupport); };
    EXPECT_EQ(text(ApiException(ApiExceptionType::business, QStringLiteral("x"), 50304, std::nullopt, 404)),
        QStringLiteral("当前无法访问这条购买支持记录，请重新确认身份"));
    EXPECT_EQ(text(ApiException(ApiExceptionType::business, QStringLiteral("x"), 50304, std::nullopt, 409)),
        QStringLiteral("购买支持暂未开放，问题尚未发送"));
    EXPECT_EQ(text(ApiException(ApiExceptionType::unauthorized, QStringLiteral("x"))),
        QStringLiteral("当前无法访问这条购买支持记录，请重新确认身份"));
    // An error that is not from the API has neither code nor status, so it falls through to the
    // retry text.
    EXPECT_EQ(failureText(std::make_exception_ptr(std::runtime_error("x")), FailureTextDomain::membershipSupport),
        QStringLiteral("同步失败，请重试；已输入的说明仍保留"));
}

// Every failure a support screen can meet, as the support screens word it: the access denials first, then the
// support switch and the conflict, and the one retry text for anything else (never the failure's own message).
TEST(MembershipSupportFormControllerTest, EachSupportFailureReadsItsSupportText)
{
    const QString denied = QStringLiteral("当前无法访问这条购买支持记录，请重新确认身份");
    const QString closed = QStringLiteral("购买支持暂未开放，问题尚未发送");
    const QString changed = QStringLiteral("支持记录已更新，请查看当前状态后再提交");
    const QString retry = QStringLiteral("同步失败，请重试；已输入的说明仍保留");
    // Gives each error the same message from the service. As no expected text contains it, a leak
    // of that message would fail the case.
    const auto api = [](std::optional<qint64> code, std::optional<int> status,
                         ApiExceptionType type = ApiExceptionType::business) {
        return std::make_exception_ptr(ApiException(type, QStringLiteral("服务端原文"), code, std::nullopt, status));
    };
    // Codes are tested with status 200 and statuses without a code, so each is shown to be enough
    // by itself. The 50304 rows then combine it with other statuses to fix the order.
    const struct {
        const char *name;
        std::exception_ptr error;
        QString expected;
    } cases[] = {
        { "unauthorized", api(std::nullopt, std::nullopt, ApiExceptionType::unauthorized), denied },
        { "status 401", api(std::nullopt, 401), denied },
        { "status 403", api(std::nullopt, 403), denied },
        { "status 404", api(std::nullopt, 404), denied },
        { "code 40101", api(40101, 200), denied },
        { "code 40102", api(40102, 200), denied },
        { "code 40301", api(40301, 200), denied },
        { "code 40401", api(40401, 200), denied },
        { "switched off, status 404", api(50304, 404), denied },
        { "switched off", api(50304, 200), closed },
        { "switched off, status 409", api(50304, 409), closed },
        { "switched off without a status", api(50304, std::nullopt), closed },
        { "conflict", api(40901, 409), changed },
        { "conflict without a code", api(std::nullopt, 409), changed },
        { "another refusal", api(40001, 200), retry },
        { "a server error", api(std::nullopt, 500, ApiExceptionType::server), retry },
        { "a lost connection", api(std::nullopt, std::nullopt, ApiExceptionType::connection), retry },
        { "a user-facing client failure",
            std::make_exception_ptr(ClientError(ClientError::Domain::Membership, ClientError::Kind::State,
                QStringLiteral("请先登录"), true)),
            retry },
        { "anything else", std::make_exception_ptr(std::runtime_error("disk")), retry },
        { "no failure", std::exception_ptr(), retry },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The table includes a null exception pointer, which must give the retry text and must not
        // be rethrown.
        EXPECT_EQ(failureText(c.error, FailureTextDomain::membershipSupport), c.expected);
    }
}

} // namespace
