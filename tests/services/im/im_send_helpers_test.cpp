/*
 * Covers the helpers around sending an IM message: finding the upload an id belongs to, building
 * the push payload, recording a send without its text, turning service codes into exceptions, and
 * checking a group creation request. Most are tested on their own, but the diagnostics tests take
 * their push info from the offline push settings, so a change to that JSON shows up in both
 * places. In the diagnostics tests the send runs inside a trace that writes one record before it
 * and one after it to a sink, and the tests parse those records back.
 */
#include "models/im/im_conversation_key.h"
#include "models/im/im_group_creation.h"
#include "platform/im/im_sdk_types.h"
#include "platform/logging/log_recorder.h"
#include "services/im/im_media_upload_registry.h"
#include "services/im/im_offline_push_settings.h"
#include "services/im/im_push_send_diagnostics.h"
#include "services/im/im_recall_outcome_unknown_exception.h"
#include "services/im/im_send_rejected_exception.h"
#include "support/client_error_expect.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Updates = QList<ImMediaSendUpdate>;

// These two builders fill one half of an update and leave the other empty, so an expected list can
// show ids and progress in the order they were announced.
ImMediaSendUpdate idUpdate(const QString &id)
{
    return {id, std::nullopt};
}

ImMediaSendUpdate progressUpdate(int progress)
{
    return {std::nullopt, progress};
}

TEST(ImMediaUploadRegistryTest, RoutesProgressToTheTicketThatOwnsAnIdAndAnnouncesNewIdsOnce)
{
    ImMediaUploadRegistry registry;
    Updates first;
    Updates second;
    auto a = registry.begin({QStringLiteral("create-1"), QStringLiteral("lm-1"), QString()},
        [&](const ImMediaSendUpdate &u) { first << u; });
    auto b = registry.begin({QStringLiteral("lm-2")}, [&](const ImMediaSendUpdate &u) { second << u; });
    // create-1, lm-1 and lm-2 make three. The empty id is not registered.
    EXPECT_EQ(registry.size(), 3);

    registry.report({QStringLiteral("lm-unknown"), QString()}, 10); // nobody owns it
    // lm-1 belongs to the first ticket, so the unknown msg-1 in the same report is bound to that
    // ticket too. Its callback gets the id first and then the progress of 50.
    registry.report({QStringLiteral("lm-1"), QStringLiteral("msg-1")}, 50);
    // msg-1 is known by now, so this report passes on progress alone.
    registry.report({QStringLiteral("lm-1"), QStringLiteral("msg-1")}, 100);
    registry.report({QStringLiteral("lm-2"), QString()}, 30);

    EXPECT_EQ(first, (Updates{idUpdate(QStringLiteral("msg-1")), progressUpdate(50), progressUpdate(100)}));
    EXPECT_EQ(second, (Updates{progressUpdate(30)}));
    EXPECT_EQ(registry.owner(QStringLiteral("msg-1")), a);
}

TEST(ImMediaUploadRegistryTest, ClosingReleasesOnlyTheIdsTheTicketStillOwns)
{
    ImMediaUploadRegistry registry;
    Updates first;
    auto a = registry.begin({QStringLiteral("shared"), QStringLiteral("lm-1")}, [&](const ImMediaSendUpdate &u) { first << u; });
    // The later begin takes the shared id over from the first ticket. An empty callback is
    // accepted for a ticket that wants no updates.
    auto b = registry.begin({QStringLiteral("shared")}, {});
    EXPECT_EQ(registry.owner(QStringLiteral("shared")), b);

    a->bind(QStringLiteral("msg-1"));
    // Binding an id again announces nothing, and an empty id is ignored, so the three calls leave
    // a single update.
    a->bind(QStringLiteral("msg-1"));
    a->bind(QString());
    EXPECT_EQ(first, (Updates{idUpdate(QStringLiteral("msg-1"))}));

    a->close();
    // Closing twice must be harmless.
    a->close();
    // The shared id was taken over by b, so closing a must not remove it. Just lm-1 and msg-1,
    // which a still owned, are released.
    EXPECT_EQ(registry.owner(QStringLiteral("shared")), b);
    EXPECT_EQ(registry.owner(QStringLiteral("lm-1")), nullptr);
    EXPECT_EQ(registry.owner(QStringLiteral("msg-1")), nullptr);
    // After the close, a bind neither announces the id nor registers it. Otherwise the id would
    // stay in the registry with no later close to remove it.
    a->bind(QStringLiteral("msg-late"));
    EXPECT_EQ(first.size(), 1);
    EXPECT_EQ(registry.owner(QStringLiteral("msg-late")), nullptr);

    b->close();
    EXPECT_EQ(registry.size(), 0);
}

TEST(ImMediaUploadRegistryTest, ATicketOutlivingItsRegistryClosesQuietly)
{
    // Declared outside the block so that the ticket outlives the registry, which is destroyed at
    // the closing brace.
    std::shared_ptr<ImMediaUploadTicket> ticket;
    {
        ImMediaUploadRegistry registry;
        ticket = registry.begin({QStringLiteral("lm-1")}, {});
    }
    // Both calls run with the registry already gone, so a ticket must not rely on it still being
    // there.
    ticket->bind(QStringLiteral("msg-1"));
    ticket->close();
    EXPECT_TRUE(ticket->isClosed());
}

TEST(ImOfflinePushSettingsTest, WritesTheExtensionCompactlyWithItsKeysInOrder)
{
    // For a c2c message the payload is written from the receiver's side: the conversation to open
    // is the one with the sender, u1, while u2 is named as recipient. The spaces around u2 are
    // trimmed. This form carries version 2.
    const auto c2c = ImOfflinePushSettings::forOutgoingMessage(ImConversationKey::c2c(QStringLiteral(" u2 ")), QStringLiteral("u1"));
    EXPECT_EQ(c2c.extension,
        QStringLiteral(R"({"v":2,"type":"im.conversation","recipient_im_user_id":"u2","conversation":{"kind":"c2c","provider_target_id":"u1"}})"));
    EXPECT_EQ(c2c.title, QStringLiteral("CoBo"));
    EXPECT_EQ(c2c.description, QStringLiteral("你收到一条新消息"));
    EXPECT_FALSE(c2c.disablePush);

    // A group has the same target for its members, so no sender is needed and an empty one is
    // accepted. The payload stays at version 1 and names no recipient.
    const auto group = ImOfflinePushSettings::forOutgoingMessage(ImConversationKey::group(QStringLiteral("g1")), QString());
    EXPECT_EQ(group.extension,
        QStringLiteral(R"({"v":1,"type":"im.conversation","conversation":{"kind":"group","provider_target_id":"g1"}})"));
    // Without a sender the c2c target is written as given, u2 here, again in version 1.
    EXPECT_EQ(ImOfflinePushSettings::forConversation(ImConversationKey::c2c(QStringLiteral("u2"))).extension,
        QStringLiteral(R"({"v":1,"type":"im.conversation","conversation":{"kind":"c2c","provider_target_id":"u2"}})"));

    const ImSdkOfflinePushInfo info = c2c.toSdkPushInfo();
    EXPECT_EQ(info.ext, c2c.extension);
    EXPECT_EQ(info.title, QStringLiteral("CoBo"));
}

TEST(ImOfflinePushSettingsTest, RefusesUnusableIdentities)
{
    // name is the argument that the error is expected to blame.
    struct Case {
        QString target;
        QString sender;
        QString name;
    };
    // The rows cover a target of 257 characters, one above the limit, control characters (a
    // newline and DEL) in either identity, and a blank sender.
    const QList<Case> cases {
        { QString(257, u'a'), QStringLiteral("u1"), QStringLiteral("key.targetId") },
        { QStringLiteral("u\n2"), QStringLiteral("u1"), QStringLiteral("key.targetId") },
        { QStringLiteral("u2"), QStringLiteral("u\x7f"), QStringLiteral("senderProviderUserId") },
        { QStringLiteral("u2"), QStringLiteral("  "), QStringLiteral("senderProviderUserId") },
    };
    for (const Case &c : cases) {
        // Cutting the target to 8 characters keeps the 257-character row readable in a failure
        // report.
        SCOPED_TRACE(c.target.left(8).toStdString() + "/" + c.sender.toStdString());
        EXPECT_EQ(testsupport::refusedArgumentOf([&] {
            (void)ImOfflinePushSettings::forOutgoingMessage(ImConversationKey::c2c(c.target), c.sender);
        }),
            QStringLiteral("Invalid argument (%1): Invalid Provider IM identity").arg(c.name));
    }
    // 256 characters is the longest target accepted, the other side of the 257 row above.
    EXPECT_NO_THROW((void)ImOfflinePushSettings::forOutgoingMessage(ImConversationKey::c2c(QString(256, u'a')), QStringLiteral("u1")));
    // A blank target is refused with its own message, unlike one that is too long or holds control
    // characters.
    EXPECT_EQ(testsupport::refusedArgumentOf([] {
        (void)ImOfflinePushSettings::forOutgoingMessage(ImConversationKey::group(QStringLiteral(" ")), QStringLiteral("u1"));
    }),
        QStringLiteral("Invalid argument (key.targetId): 腾讯会话目标不能为空"));
}

class ImPushSendDiagnosticsTest : public ::testing::Test {
protected:
    // The title can be replaced so that a test can pass one that differs from the standard copy,
    // while the rest of the push info stays real.
    ImSdkOfflinePushInfo pushInfo(const QString &title = QStringLiteral("CoBo")) const
    {
        auto info = ImOfflinePushSettings::forOutgoingMessage(ImConversationKey::c2c(QStringLiteral("u2")), QStringLiteral("u1")).toSdkPushInfo();
        info.title = title;
        return info;
    }

    // Returns the inner task without awaiting it, so diagnostics must outlive that task. The tests
    // run it to its end in the same statement.
    QCoro::Task<ImSdkResult<ImSdkMessage>> trace(ImPushSendDiagnostics &diagnostics, ImPushSendDiagnostics::Send send,
        const QString &title = QStringLiteral("CoBo"))
    {
        return diagnostics.trace(QStringLiteral("lm-1"), 1, ImConversationKey::c2c(QStringLiteral("u2")), pushInfo(title),
            std::move(send), QStringLiteral("u1"));
    }

    // Keeps the order of the records, so index 0 is the start of a send and index 1 its outcome.
    QList<Json> parsed() const
    {
        QList<Json> out;
        for (const QString &line : records)
            out << Json::parse(line.toStdString());
        return out;
    }

    testsupport::FakeClock clock;
    QStringList records;
    // Captures the fixture, so what diagnostics writes lands in records and can be read after the
    // send.
    ImPushSendDiagnostics::Sink sink = [this](const QString &text) { records << text; };
};

// The result is taken by value so that the coroutine owns it. A reference could dangle once the
// caller's temporary is gone.
QCoro::Task<ImSdkResult<ImSdkMessage>> pushSendAnswer(ImSdkResult<ImSdkMessage> result)
{
    co_return result;
}

// The co_return is never reached, but it makes this function a coroutine. The exception is
// therefore stored in the task and surfaces when the task is awaited, not at the call.
QCoro::Task<ImSdkResult<ImSdkMessage>> pushSendThrows()
{
    throw std::runtime_error("sdk gone");
    co_return {};
}

TEST_F(ImPushSendDiagnosticsTest, SwitchedOffItOnlyRunsTheSend)
{
    // With false, the send's result still comes through unchanged while the sink receives nothing.
    ImPushSendDiagnostics diagnostics(false, sink, clock);
    ImSdkMessage sent;
    sent.msgId = QStringLiteral("msg-1");
    const auto result = testsupport::runTask(trace(diagnostics, [sent] { return pushSendAnswer({0, {}, sent}); }));
    EXPECT_EQ(result.data.msgId, QStringLiteral("msg-1"));
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(ImPushSendDiagnosticsTest, RecordsStartAndResultWithoutTheDescriptionOrAnyBody)
{
    ImPushSendDiagnostics diagnostics(true, sink, clock);
    ImSdkMessage sent;
    sent.msgId = QStringLiteral("msg-1");
    // The word "secret" goes into the message body and into the service's description, so one
    // search over the records covers both.
    sent.textElem = ImSdkTextElem{QStringLiteral("secret body")};
    (void)testsupport::runTask(trace(diagnostics, [sent] { return pushSendAnswer({80001, QStringLiteral("echo secret body"), sent}); },
        QStringLiteral("Other title")));

    ASSERT_EQ(records.size(), 2);
    for (const QString &line : records)
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
    const auto json = parsed();
    EXPECT_EQ(json[0]["phase"], "send_start");
    // The fake clock does not move during the send, so clock.now() still gives the microseconds
    // that open the correlation. At 5000000 it would read "5000000-1".
    EXPECT_EQ(json[0]["correlation"], std::to_string(clock.now().micros()) + "-1");
    EXPECT_EQ(json[0]["sender_im_user_id"], "u1");
    EXPECT_EQ(json[0]["recipient_im_user_id"], "u2");
    EXPECT_EQ(json[0]["created_message_id"], "lm-1");
    // "Other title" differs from the standard copy and is masked, while the description still
    // matches its standard text and stays readable.
    EXPECT_EQ(json[0]["offline_push"]["title"], "[redacted]");
    EXPECT_EQ(json[0]["offline_push"]["description"], "你收到一条新消息");
    // The route is read back from the extension, where "v" becomes "version". Comparing the dumped
    // text also fixes the order of the keys.
    EXPECT_EQ(json[0]["offline_push"]["route"].dump(),
        R"({"status":"parsed","version":2,"type":"im.conversation","kind":"c2c","provider_target_id":"u1","recipient_im_user_id":"u2"})");
    EXPECT_EQ(json[0]["timestamp"], clock.now().toIsoUtc().toStdString());
    EXPECT_EQ(json[1]["phase"], "send_result");
    // A non-zero code is still an ordinary result, not an exception. The number is kept for
    // diagnosis, and the free text beside it is masked.
    EXPECT_EQ(json[1]["sdk_code"], 80001);
    EXPECT_EQ(json[1]["sdk_desc"], "[redacted]");
    EXPECT_EQ(json[1]["message_id"], "msg-1");
    EXPECT_EQ(json[1]["has_message"], true);
}

TEST_F(ImPushSendDiagnosticsTest, AThrowingSendIsRecordedAndPassedOn)
{
    ImPushSendDiagnostics diagnostics(true, sink, clock);
    // Recording must not swallow the failure: the caller still receives the original exception
    // type.
    EXPECT_THROW((void)testsupport::runTask(trace(diagnostics, [] { return pushSendThrows(); })), std::runtime_error);
    const auto json = parsed();
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(json[0]["phase"], "send_start");
    EXPECT_EQ(json[1]["phase"], "send_exception");
    // The shared correlation is what ties the outcome to its start record.
    EXPECT_EQ(json[1]["correlation"], json[0]["correlation"]);
}

TEST_F(ImPushSendDiagnosticsTest, TheLogSinkWritesToImPushSend)
{
    // Created before the send so that it captures both lines, start and result.
    LogRecorder recorder;
    ImPushSendDiagnostics diagnostics(true, ImPushSendDiagnostics::logSink(), clock);
    (void)testsupport::runTask(trace(diagnostics, [] { return pushSendAnswer({}); }));
    EXPECT_EQ(recorder.lines(QStringLiteral("im.push_send")).size(), 2);
}

TEST(ImPushSendDiagnosticsHelpersTest, IdentityCopyAndRouteSummaries)
{
    // A missing identity stays missing rather than being masked, so a record can tell absent from
    // hidden.
    EXPECT_EQ(ImPushSendDiagnostics::identity(QString()), std::nullopt);
    EXPECT_EQ(ImPushSendDiagnostics::identity(QString(256, u'a')), QString(256, u'a'));
    // One character over the limit of 256 masks the whole value; it is not shortened. A control
    // character, such as the tab below, has the same effect.
    EXPECT_EQ(ImPushSendDiagnostics::identity(QString(257, u'a')), QStringLiteral("[redacted]"));
    EXPECT_EQ(ImPushSendDiagnostics::identity(QStringLiteral("a\tb")), QStringLiteral("[redacted]"));
    EXPECT_EQ(ImPushSendDiagnostics::knownCopy(std::nullopt, QStringLiteral("CoBo")), std::nullopt);
    EXPECT_EQ(ImPushSendDiagnostics::knownCopy(QStringLiteral("CoBo"), QStringLiteral("CoBo")), QStringLiteral("CoBo"));

    // A null and an empty extension both count as absent. Text that is not JSON, or a conversation
    // of the wrong shape or kind, is invalid, while readable JSON that is not an im.conversation
    // object is unsupported. The last row shows that fields of the wrong type do not reject a
    // route: version "1" as a string and target 7 as a number are reported as null.
    const QList<std::pair<std::optional<QString>, std::string>> routes{
        {std::nullopt, R"({"status":"absent"})"},
        {QString(), R"({"status":"absent"})"},
        {QString(4097, u' '), R"({"status":"invalid"})"},
        {QStringLiteral("{not json"), R"({"status":"invalid"})"},
        {QStringLiteral("[1]"), R"({"status":"unsupported"})"},
        {QStringLiteral(R"({"type":"other"})"), R"({"status":"unsupported"})"},
        {QStringLiteral(R"({"type":"im.conversation","conversation":[]})"), R"({"status":"invalid"})"},
        {QStringLiteral(R"({"type":"im.conversation","conversation":{"kind":"room"}})"), R"({"status":"invalid"})"},
        {QStringLiteral(R"({"v":"1","type":"im.conversation","conversation":{"kind":"group","provider_target_id":7}})"),
            R"({"status":"parsed","version":null,"type":"im.conversation","kind":"group","provider_target_id":null,"recipient_im_user_id":null})"},
    };
    for (const auto &[extension, expected] : routes) {
        SCOPED_TRACE(extension.value_or(QStringLiteral("<none>")).left(40).toStdString());
        EXPECT_EQ(ImPushSendDiagnostics::route(extension).dump(), expected);
    }
}

TEST(ImSendRejectedExceptionTest, ClassifiesTheRejectionCodes)
{
    const QList<qint64> rejected{10007, 10010, 10017, 20003, 20006, 20007, 20009, 20010, 20011, 20012, 80001, 80002};
    for (const qint64 code : rejected) {
        SCOPED_TRACE(code);
        const ImClientException error(ImClientException::sdkErrorMessage(QStringLiteral("发送消息失败"), code), code, ImFailureKind::Transient);
        // classifyImSendError returns an exception pointer, so its type can be examined only by
        // rethrowing it.
        try {
            std::rethrow_exception(classifyImSendError(error, code));
        } catch (const ImSendRejectedException &rejection) {
            // The rejection keeps the message, code and kind of the error it replaces, so callers
            // lose nothing by the change of type.
            EXPECT_EQ(rejection.message(), error.message());
            EXPECT_EQ(rejection.code(), code);
            EXPECT_EQ(rejection.kind(), ImFailureKind::Transient);
        } catch (...) {
            ADD_FAILURE() << "not a rejection";
        }
    }
    // 10008 and 20004 lie between listed codes, which shows that the codes are matched one by one
    // and not as ranges. These errors come back as they were, with their kind intact.
    for (const qint64 code : {0, 6014, 10008, 20004}) {
        SCOPED_TRACE(code);
        const ImClientException error(QStringLiteral("发送消息失败"), code, ImFailureKind::CredentialExpired);
        try {
            // Handlers are tried in order, so the narrower type stands before the general one.
            std::rethrow_exception(classifyImSendError(error, code));
        } catch (const ImSendRejectedException &) {
            ADD_FAILURE() << "classified as a rejection";
        } catch (const ImClientException &same) {
            EXPECT_EQ(same.kind(), ImFailureKind::CredentialExpired);
        }
    }
}

TEST(ImRecallFailureTest, MapsTheServiceCodes)
{
    // unknownOutcome marks codes after which the message may or may not have been recalled, 6012
    // and 10030 here. The other codes are definite refusals.
    struct Case {
        qint64 code;
        bool unknownOutcome;
        QString message;
    };
    const QList<Case> cases{
        {6012, true, QStringLiteral("撤回请求超时，正在确认最终结果")},
        {10030, true, QStringLiteral("消息状态已变化，正在确认撤回结果")},
        {6223, false, QStringLiteral("已超过消息可撤回时间")},
        {10031, false, QStringLiteral("已超过消息可撤回时间")},
        {20016, false, QStringLiteral("已超过消息可撤回时间")},
        {10032, false, QStringLiteral("当前消息不支持撤回")},
        {10033, false, QStringLiteral("当前消息不支持撤回")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        try {
            std::rethrow_exception(imRecallFailureForCode(c.code));
        } catch (const ImClientException &error) {
            // The handler catches the common base, and the cast then tells an undecided recall
            // from a definite failure.
            EXPECT_EQ(dynamic_cast<const ImRecallOutcomeUnknownException *>(&error) != nullptr, c.unknownOutcome);
            EXPECT_EQ(error.message(), c.message);
            // The service code chooses the text but is not carried on in the exception.
            EXPECT_EQ(error.code(), std::nullopt);
            EXPECT_EQ(error.kind(), ImFailureKind::Unknown);
        }
    }
    // Codes without a mapping give a null pointer. A caller has to test for it first, since
    // rethrowing a null exception_ptr is undefined behaviour.
    EXPECT_EQ(imRecallFailureForCode(6014), nullptr);
    EXPECT_EQ(imRecallFailureForCode(0), nullptr);
}

TEST(ImGroupCreationRequestTest, ValidationIntroductionAndMembers)
{
    // The values are padded on purpose, and the member list holds a repeat and an empty id. "  a
    // ", "b", "a" and "" come down to a and b, in order of first appearance.
    ImGroupCreationRequest request{QStringLiteral(" @TGS#1 "), QStringLiteral("Public"), QStringLiteral("群"),
        {QStringLiteral("  a "), QStringLiteral("b"), QStringLiteral("a"), QString()}, QStringLiteral(" ticket-1 "), std::nullopt};
    EXPECT_TRUE(request.isUsable());
    // The ticket is trimmed before the prefix is added, so " ticket-1 " leaves no space inside the
    // text.
    EXPECT_EQ(request.callbackIntroduction(), QStringLiteral("nuvo:cg:ticket-1"));
    EXPECT_EQ(request.normalizedInitialMemberImUserIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Walks over pointers to members and blanks one field at a time in a fresh copy of the valid
    // request, so each of the four is shown to be required on its own.
    for (QString ImGroupCreationRequest::*field : {&ImGroupCreationRequest::groupId, &ImGroupCreationRequest::groupType,
             &ImGroupCreationRequest::groupName, &ImGroupCreationRequest::creationTicket}) {
        ImGroupCreationRequest missing = request;
        missing.*field = QStringLiteral("  ");
        EXPECT_FALSE(missing.isUsable());
    }
}

} // namespace
