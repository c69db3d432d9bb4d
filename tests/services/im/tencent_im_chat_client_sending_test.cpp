/*
 * Sends texts, images, files and drafts through the chat client and checks each send from up to
 * three sides: the parameters captured on the way to the SDK, the updates passed to the caller's
 * callback, and what Bob's own client receives. Each test logs in first, since sending depends on
 * a live session. Bob's side records messages only once bobChat() has been called, and is read
 * after pending events have run. Failures are injected as scripted SDK rules that apply to a
 * single call.
 */
#include "models/im/im_media_draft.h"
#include "services/im/im_send_rejected_exception.h"
#include "services/im/tencent_im_chat_client_send_fixture.h"
#include "support/client_error_expect.h"

#include <gtest/gtest.h>

namespace {

using SentUpdates = QList<ImMediaSendUpdate>;

class TencentImChatClientSendingTest : public TencentImChatClientSendFixture {};

// The length is one more than the id, which leaves room for the @ in front of it: bob gives 4, the
// length of "@bob".
ImMentionEntity mentionOf(const QString &imUserId)
{
    ImMentionEntity mention;
    mention.imUserId = imUserId;
    mention.displayName = imUserId;
    mention.length = imUserId.size() + 1;
    return mention;
}

TEST_F(TencentImChatClientSendingTest, TwoAccountsExchangeTextsWithTheIdsAnnouncedAndTheOfflinePushExtension)
{
    logIn();
    // Called for its side effect: Bob has to be logged in and subscribed before Alice sends, or
    // bobEvents would miss the message.
    bobChat();
    SentUpdates updates;
    const ImMessage sent = await(client->sendTrackedText(ImConversationKey::c2c(QStringLiteral("bob")), QStringLiteral("  你好 "),
        [&](const ImMediaSendUpdate &update) { updates << update; }, ImSendOptions{}));
    // Bob's copy arrives as an event, so pending events are run before bobEvents is read.
    testsupport::drainEvents();

    // The text went in with two leading spaces and one trailing space; the message carries it
    // trimmed.
    EXPECT_EQ(sent.text, QStringLiteral("你好"));
    EXPECT_TRUE(sent.isMine);
    EXPECT_EQ(sent.deliveryState, ImMessageDeliveryState::Sent);
    // The caller hears of the message under two provisional ids, then with no id, then under the
    // final id, so it has to follow the id from update to update. The count is asserted because
    // the lines below index into the list.
    ASSERT_EQ(updates.size(), 4);
    EXPECT_TRUE(updates[0].messageId && updates[0].messageId->startsWith(QStringLiteral("create-")));
    EXPECT_TRUE(updates[1].messageId && updates[1].messageId->startsWith(QStringLiteral("lm-")));
    EXPECT_EQ(updates[2].messageId, std::nullopt); // a created message has no service id yet
    EXPECT_EQ(updates[3].messageId, sent.id);

    ASSERT_EQ(capturing->sent.size(), 1);
    const ImSdkSendParams &params = capturing->sent.first();
    // A one-to-one send fills the receiver and leaves the group id empty; a group send does the
    // reverse.
    EXPECT_EQ(params.receiver, QStringLiteral("bob"));
    EXPECT_TRUE(params.groupId.isEmpty());
    EXPECT_FALSE(params.needReadReceipt);
    EXPECT_EQ(params.cloudCustomData, std::nullopt);
    ASSERT_TRUE(params.offlinePushInfo);
    // The extension describes the conversation as the recipient sees it: Bob is the recipient, so
    // the target is alice, not bob.
    EXPECT_EQ(params.offlinePushInfo->ext,
        QStringLiteral(R"({"v":2,"type":"im.conversation","recipient_im_user_id":"bob","conversation":{"kind":"c2c","provider_target_id":"alice"}})"));
    EXPECT_EQ(params.offlinePushInfo->title, QStringLiteral("CoBo"));
    EXPECT_EQ(params.offlinePushInfo->desc, QStringLiteral("你收到一条新消息"));
    EXPECT_FALSE(params.offlinePushInfo->disablePush);

    const auto received = bobEventsOf<ImMessageReceived>();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().message.id, sent.id);
    EXPECT_EQ(received.first().message.text, QStringLiteral("你好"));
    // The key is the other party from the reader's point of view, so the message Alice sent to bob
    // sits under alice here.
    EXPECT_EQ(received.first().message.conversationKey, ImConversationKey::c2c(QStringLiteral("alice")));

    // The empty callback shows that a send without an update listener is accepted.
    const ImMessage reply = await(bobChat().sendTrackedText(ImConversationKey::c2c(QStringLiteral("alice")), QStringLiteral("收到"), {}, {}));
    testsupport::drainEvents();
    const auto aliceReceived = eventsOf<ImMessageReceived>();
    ASSERT_EQ(aliceReceived.size(), 1);
    EXPECT_EQ(aliceReceived.first().message.id, reply.id);
    EXPECT_FALSE(aliceReceived.first().message.isMine);
}

TEST_F(TencentImChatClientSendingTest, AGroupTextMentionsAtMostThirtyDistinctUsersAndAsksForReceiptsUnlessSwitchedOff)
{
    logIn();
    const QString groupId = createGroup({QStringLiteral("bob")});
    ImSendOptions options;
    // These three entries yield one mention: " bob " trims to the bob already listed, and the
    // blank id is skipped.
    options.mentions << mentionOf(QStringLiteral("bob")) << mentionOf(QStringLiteral(" bob ")) << mentionOf(QStringLiteral(" "));
    for (int i = 0; i < 34; ++i)
        options.mentions << mentionOf(QStringLiteral("user%1").arg(i));
    const ImConversationKey key = ImConversationKey::group(groupId);
    (void)await(client->sendTrackedText(key, QStringLiteral("@bob 看这里"), {}, options));

    ASSERT_EQ(capturing->sent.size(), 1);
    // A reference into the captured list, which later sends append to, so it is read only before
    // the next send.
    const ImSdkSendParams &first = capturing->sent.first();
    EXPECT_EQ(first.groupId, groupId);
    EXPECT_TRUE(first.receiver.isEmpty());
    EXPECT_TRUE(first.needReadReceipt);
    // The options name 35 distinct users, bob and user0 to user33. Bob takes the first place,
    // user0 to user28 fill the other 29, and user29 to user33 are cut, so order decides who is
    // kept.
    ASSERT_EQ(first.message.groupAtUserList.size(), 30);
    EXPECT_EQ(first.message.groupAtUserList.first(), QStringLiteral("bob"));
    EXPECT_EQ(first.message.groupAtUserList.last(), QStringLiteral("user28"));
    // The group form is version 1 and names no recipient, unlike the one-to-one form.
    EXPECT_EQ(first.offlinePushInfo->ext,
        QStringLiteral(R"({"v":1,"type":"im.conversation","conversation":{"kind":"group","provider_target_id":"@TGS#send"}})"));

    // The switch is held per group id and takes effect from the next send; the first send above
    // asked for a receipt without any setup.
    client->setGroupReadReceiptsEnabled(groupId, false);
    (void)await(client->sendTrackedText(key, QStringLiteral("不要回执"), {}, {}));
    EXPECT_FALSE(capturing->sent.last().needReadReceipt);
    EXPECT_TRUE(capturing->sent.last().message.groupAtUserList.isEmpty());

    // A C2C text never carries a mention list.
    (void)await(client->sendTrackedText(ImConversationKey::c2c(QStringLiteral("bob")), QStringLiteral("@bob"), {}, options));
    // The same options filled thirty places in the group send, so the conversation kind alone
    // empties the list here.
    EXPECT_TRUE(capturing->sent.last().message.groupAtUserList.isEmpty());
}

TEST_F(TencentImChatClientSendingTest, SendFailuresAreSortedIntoRejectionsAndOtherFailures)
{
    logIn();
    const ImConversationKey bob = ImConversationKey::c2c(QStringLiteral("bob"));
    EXPECT_EQ(failure(client->sendTrackedText(bob, QStringLiteral(" \u3000"), {}, {})).message(), QStringLiteral("不能发送空消息"));

    struct Case {
        int code;
        bool rejected;
        QString message;
        ImFailureKind kind;
    };
    // Rejection and failure kind are independent: 80001 is a rejection and still transient, while
    // 6999 is transient without being one. Of these codes only 20003 has its own wording; the
    // others get the general text with the code in it.
    const QList<Case> cases{
        {20003, true, QStringLiteral("对方聊天账号尚未启用，请稍后再试"), ImFailureKind::Unknown},
        {80001, true, QStringLiteral("发送消息失败（错误码：80001）"), ImFailureKind::Transient},
        {6014, false, QStringLiteral("发送消息失败（错误码：6014）"), ImFailureKind::CredentialExpired},
        {6999, false, QStringLiteral("发送消息失败（错误码：6999）"), ImFailureKind::Transient},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The rule is good for one call, so each row fails with its own code and leaves nothing
        // behind for the next.
        localSdk->script().set(QStringLiteral("sendMessage"), ImSdkScriptRule{c.code, {}, false, 1});
        try {
            (void)await(client->sendTrackedText(bob, QStringLiteral("hi"), {}, {}));
            ADD_FAILURE() << "sent";
        } catch (const ImClientException &error) {
            // The rejection type derives from ImClientException. Catching by reference keeps the
            // real type, so the cast tells the two apart.
            EXPECT_EQ(dynamic_cast<const ImSendRejectedException *>(&error) != nullptr, c.rejected);
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
    // Of the four failed sends only the expired credential also became a connection event; the
    // transient ones and the rejections stayed with the caller.
    EXPECT_EQ(eventsOf<ImConnectionFailed>(), (QList<ImConnectionFailed>{{6014, ImFailureKind::CredentialExpired}}));

    // Creating the message is a separate SDK step before sending, and its failure has its own
    // wording.
    localSdk->script().set(QStringLiteral("createTextMessage"), ImSdkScriptRule{6017, {}, false, 1});
    EXPECT_EQ(failure(client->sendTrackedText(bob, QStringLiteral("hi"), {}, {})).message(), QStringLiteral("创建消息失败（错误码：6017）"));
}

TEST_F(TencentImChatClientSendingTest, AnUnusablePushIdentityStopsTheSendBeforeTheSdkSends)
{
    logIn();
    // The line break in the target id makes it unusable for the push extension. The refusal is an
    // argument error, not a chat client failure, and comes before anything is captured.
    EXPECT_EQ(testsupport::refusedArgumentOf([&] {
        (void)await(client->sendTrackedText(ImConversationKey::c2c(QStringLiteral("b\nob")), QStringLiteral("hi"), {}, {}));
    }),
        QStringLiteral("Invalid argument (key.targetId): Invalid Provider IM identity"));
    EXPECT_TRUE(capturing->sent.isEmpty());
}

TEST_F(TencentImChatClientSendingTest, AnImageReportsItsIdsThenItsUploadProgressAndAFileSendsToo)
{
    logIn();
    bobChat();
    const ImConversationKey bob = ImConversationKey::c2c(QStringLiteral("bob"));
    // The length is given explicitly: the 8-byte PNG signature plus the 6 bytes of "-image" make
    // 14.
    const QString imagePath = writeFile(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n-image", 14));
    SentUpdates updates;
    // The declared size is exactly the largest one accepted for an image, though the file holds 14
    // bytes: the limit is checked against the declared size.
    const ImMessage image = await(client->sendImage(bob, ImBinarySource{QStringLiteral("photo.png"), 29360128, imagePath},
        [&](const ImMediaSendUpdate &update) { updates << update; }));
    ASSERT_EQ(updates.size(), 4);
    EXPECT_TRUE(updates[0].messageId && updates[0].messageId->startsWith(QStringLiteral("lm-")));
    // Each update carries either an id or a progress value, never both: first the provisional id,
    // then the final one, then 50 and 100.
    EXPECT_EQ(updates[1], (ImMediaSendUpdate{image.id, std::nullopt}));
    EXPECT_EQ(updates[2], (ImMediaSendUpdate{std::nullopt, 50}));
    EXPECT_EQ(updates[3], (ImMediaSendUpdate{std::nullopt, 100}));
    EXPECT_EQ(image.kind, ImMessageKind::Image);

    const QString filePath = writeFile(QStringLiteral("合同 v2.pdf"), QByteArray("%PDF-1.4 body"));
    const ImMessage file = await(client->sendFile(bob, ImBinarySource{QStringLiteral("合同 v2.pdf"), 13, filePath}, {}));
    testsupport::drainEvents();
    EXPECT_EQ(file.kind, ImMessageKind::File);
    // The image and the file both reached Bob, in the order sent, so the last one is the file.
    ASSERT_EQ(bobEventsOf<ImMessageReceived>().size(), 2);
    EXPECT_EQ(bobEventsOf<ImMessageReceived>().last().message.file->name, QStringLiteral("合同 v2.pdf"));
}

TEST_F(TencentImChatClientSendingTest, MediaSourcesAreCheckedBeforeAnythingIsCreated)
{
    logIn();
    const ImConversationKey bob = ImConversationKey::c2c(QStringLiteral("bob"));
    const QString path = writeFile(QStringLiteral("a.bin"), QByteArray("x"));
    struct Case {
        bool image;
        ImBinarySource source;
        QString message;
    };
    // Each row breaks one rule: a blank path, a declared size of zero although the file holds one
    // byte, one byte over the image limit, one byte over the file limit, and a path with no file.
    // The doubled word in the file messages comes from the label 文件 standing before a text that
    // itself begins with 文件.
    const QList<Case> cases{
        {true, {QStringLiteral("a.png"), 10, QStringLiteral("  ")}, QStringLiteral("图片文件路径不存在")},
        {false, {QStringLiteral("a.bin"), 0, path}, QStringLiteral("文件文件不能为空")},
        {true, {QStringLiteral("a.png"), 29360129, path}, QStringLiteral("图片文件超过腾讯 IM 支持的大小上限")},
        {false, {QStringLiteral("a.bin"), 104857601, path}, QStringLiteral("文件文件超过腾讯 IM 支持的大小上限")},
        {false, {QStringLiteral("gone.bin"), 5, files.filePath(QStringLiteral("gone.bin"))}, QStringLiteral("文件文件不存在或已被删除")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto task = c.image ? client->sendImage(bob, c.source, {}) : client->sendFile(bob, c.source, {});
        const ImClientException error = failure(std::move(task));
        EXPECT_EQ(error.message(), c.message);
        // These refusals come from the client's own checks, so there is no SDK code to report.
        EXPECT_EQ(error.code(), std::nullopt);
    }
    EXPECT_TRUE(capturing->sent.isEmpty());
    (void)await(client->sendFile(bob, ImBinarySource{QStringLiteral("a.bin"), 104857600, path}, {}));
    // 104857600 is the file limit itself and passes, where one byte more was refused above: the
    // bound is inclusive.
    EXPECT_EQ(capturing->sent.size(), 1);
}

TEST_F(TencentImChatClientSendingTest, MediaUpdatesStopOnceTheAccountLoggedOut)
{
    logIn();
    const QString path = writeFile(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n-image", 14));
    // The one-second delay keeps the send in flight long enough to log out in the middle of it.
    localSdk->script().set(QStringLiteral("sendMessage"), ImSdkScriptRule{std::nullopt, std::chrono::seconds(1), false, 1});
    SentUpdates updates;
    // Started without being awaited; awaiting it here would finish the send before the logout.
    StartedImTask<ImMessage> send(client->sendImage(ImConversationKey::c2c(QStringLiteral("bob")),
        ImBinarySource{QStringLiteral("photo.png"), 14, path}, [&](const ImMediaSendUpdate &update) { updates << update; }));
    // Waits for the provisional id, which is reported while the SDK's answer is still outstanding.
    testsupport::runUntil([&] { return !updates.isEmpty(); });
    EXPECT_EQ(updates.size(), 1);
    await(client->logout());
    finishAdvancing(send, std::chrono::milliseconds(500));
    // The final id and the progress belong to an account that is gone, so the late answer adds no
    // update.
    EXPECT_EQ(updates.size(), 1);
    // Asserted because rethrowing a null exception pointer is undefined behaviour.
    ASSERT_TRUE(send.outcome->error);
    try {
        std::rethrow_exception(send.outcome->error);
    } catch (const ImClientException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("聊天账号已切换，请重试"));
    }
}

} // namespace


namespace {

TEST_F(TencentImChatClientSendingTest, AMediaDraftIsSentByItsKindAndVoiceIsRefused)
{
    logIn();
    const ImConversationKey bob = ImConversationKey::c2c(QStringLiteral("bob"));
    const QString path = writeFile(QStringLiteral("a.txt"), QByteArray("hello"));
    const ImBinarySource source{QStringLiteral("a.txt"), 5, path};
    // The draft's kind picks the send path; the client does not derive it from the file name.
    EXPECT_EQ(await(client->sendMedia(bob, ImMediaDraft(ImMessageKind::File, source))).kind, ImMessageKind::File);
    // Voice is a known kind with its own refusal, while Text is no attachment at all and gets the
    // general one.
    EXPECT_EQ(failure(client->sendMedia(bob, ImMediaDraft(ImMessageKind::Voice, source))).message(),
        QStringLiteral("当前平台不支持发送语音消息"));
    EXPECT_EQ(failure(client->sendMedia(bob, ImMediaDraft(ImMessageKind::Text, source))).message(), QStringLiteral("不支持的附件类型"));
    // Only the file draft was captured, so both refusals came before the SDK send.
    EXPECT_EQ(capturing->sent.size(), 1);
}

} // namespace
