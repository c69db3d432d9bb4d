/*
 * Checks what the chat client does with messages that already exist, namely recall, local
 * deletion, read state, group receipts and opening files and voices, and also how it creates
 * groups. Alice's and Bob's clients share one local service, so an action on one side can be
 * checked by the other side's events or by the service's state. Failures are scripted by SDK
 * method name, mostly for a single call, and the tests compare the message and code the client
 * makes of them. Recall, local deletion and voice playback need the SDK's own message, the handle,
 * so tests clear or fill the handle cache to choose the path taken. Downloads go to a real folder
 * on disk, which the tests that download remove at their end.
 */
#include "services/im/chat_attachment_cache.h"
#include "services/im/im_recall_outcome_unknown_exception.h"
#include "services/im/tencent_im_chat_client_send_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class TencentImChatClientMessagesTest : public TencentImChatClientSendFixture {
protected:
    // Needs a logged-in client. The result carries the id, conversation and send time that recalls
    // and deletions are checked against, and sending also leaves a handle in the cache.
    ImMessage sendToBob(const QString &text)
    {
        return await(client->sendTrackedText(ImConversationKey::c2c(QStringLiteral("bob")), text, {}, {}));
    }

    int handleCount() { return TencentImChatClientTestAccess::handles(*client).length(); }

    // The messages stay in the service. Only the client loses its way to them and has to look them
    // up again at the next operation.
    void forgetHandles() { TencentImChatClientTestAccess::handles(*client).clear(); }
};

TEST_F(TencentImChatClientMessagesTest, ARecallEmitsTheRecalledMessageForBothSidesAndForgetsItsHandle)
{
    logIn();
    // Called for its effect: Bob's client has to be there before the recall to record it.
    bobChat();
    const ImMessage sent = sendToBob(QStringLiteral("撤回我"));
    testsupport::drainEvents();
    ASSERT_EQ(handleCount(), 1);
    // Drops the events of the send, so that what is compared below comes from the recall.
    events.clear();

    await(client->revokeMessage(sent));
    // Bob hears of the recall through the event loop, so the test waits for his event rather than
    // expecting it as soon as the await returns.
    testsupport::runUntil([&] { return !bobEventsOf<ImMessageRecalled>().isEmpty(); });

    // The recall and then the conversation sync, among the conversation pushes of the service.
    QList<ImEvent> own;
    for (const ImEvent &event : events)
        if (!std::holds_alternative<ImConversationUpdated>(event))
            own << event;
    ASSERT_EQ(own.size(), 2);
    EXPECT_EQ(std::get<ImMessageRecalled>(own[0]), (ImMessageRecalled{sent.id, sent.conversationKey, sent.sentAt}));
    EXPECT_TRUE(std::holds_alternative<ImConversationSyncRequested>(own[1]));
    EXPECT_EQ(handleCount(), 0);
    const ImMessageRecalled onBobsSide = bobEventsOf<ImMessageRecalled>().first();
    EXPECT_EQ(onBobsSide.messageId, sent.id);
    // The conversation is named after the other party: the same message is in "bob" for Alice and
    // in "alice" for Bob.
    EXPECT_EQ(onBobsSide.conversationKey, ImConversationKey::c2c(QStringLiteral("alice")));
}

TEST_F(TencentImChatClientMessagesTest, TheServiceRefusesARecallOneSecondAfterTheWindow)
{
    logIn();
    const ImMessage first = sendToBob(QStringLiteral("一"));
    const ImMessage second = sendToBob(QStringLiteral("二"));
    // Both messages were sent at the same fake time, so they reach the end of the window together.
    // Two are needed because the first one is used up by the recall that succeeds.
    clock.advance(std::chrono::seconds(120));
    await(client->revokeMessage(first)); // exactly 120 s may still be recalled
    clock.advance(std::chrono::seconds(1));
    const ImClientException late = failure(client->revokeMessage(second));
    EXPECT_EQ(late.message(), QStringLiteral("已超过消息可撤回时间"));
    // The client puts this refusal in plain words and passes no SDK code on, unlike the general
    // failure text, which shows the code.
    EXPECT_EQ(late.code(), std::nullopt);
}

TEST_F(TencentImChatClientMessagesTest, RecallFailuresByCodeAndByMessage)
{
    logIn();
    const ImMessage sent = sendToBob(QStringLiteral("hi"));
    struct Case {
        int code;
        bool unknownOutcome;
        QString message;
    };
    // The first two codes leave open whether the recall took place, so they come as
    // ImRecallOutcomeUnknownException and the caller cannot take the message as still standing.
    // The other two are definite failures, and 6999 shows the general text with the code in it.
    const QList<Case> cases{
        {6012, true, QStringLiteral("撤回请求超时，正在确认最终结果")},
        {10030, true, QStringLiteral("消息状态已变化，正在确认撤回结果")},
        {10032, false, QStringLiteral("当前消息不支持撤回")},
        {6999, false, QStringLiteral("撤回消息失败（错误码：6999）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The rule covers one call, so each row meets its own code. The same message can be used
        // for all rows because none of the attempts recalls it.
        localSdk->script().set(QStringLiteral("revokeMessage"), ImSdkScriptRule{c.code, {}, false, 1});
        try {
            await(client->revokeMessage(sent));
            ADD_FAILURE() << "recalled";
        } catch (const ImClientException &error) {
            EXPECT_EQ(error.message(), c.message);
            // The handler catches the base type, so the cast tells whether the more special
            // exception was thrown. Rows with a definite failure must not have it.
            EXPECT_EQ(dynamic_cast<const ImRecallOutcomeUnknownException *>(&error) != nullptr, c.unknownOutcome);
        }
    }
    // No recall event may come out of a failed attempt, not even when the outcome is unknown.
    EXPECT_TRUE(eventsOf<ImMessageRecalled>().isEmpty());

    // Both copies below differ from a recallable message in one field only, so the refusal rests
    // on that field.
    ImMessage notMine = sent;
    notMine.isMine = false;
    EXPECT_EQ(failure(client->revokeMessage(notMine)).message(), QStringLiteral("该消息不可撤回"));
    ImMessage stillSending = sent;
    stillSending.deliveryState = ImMessageDeliveryState::Sending;
    EXPECT_EQ(failure(client->revokeMessage(stillSending)).message(), QStringLiteral("该消息不可撤回"));
}

TEST_F(TencentImChatClientMessagesTest, AMissingHandleIsFoundAgainInTheLatestMessagesOrReported)
{
    logIn();
    const ImMessage sent = sendToBob(QStringLiteral("hi"));
    forgetHandles();
    // The recall still works with an empty cache: the client reloads the latest messages of the
    // conversation and takes the handle from there.
    await(client->revokeMessage(sent));
    EXPECT_EQ(eventsOf<ImMessageRecalled>().size(), 1);

    ImMessage unknown = sendToBob(QStringLiteral("again"));
    // The other fields stay those of a real message, so only the lookup by id can fail. Recall and
    // local deletion report it in the same words.
    unknown.id = QStringLiteral("no-such-message");
    EXPECT_EQ(failure(client->revokeMessage(unknown)).message(), QStringLiteral("当前会话未找到该消息，请刷新后重试"));
    EXPECT_EQ(failure(client->deleteMessageLocally(unknown)).message(), QStringLiteral("当前会话未找到该消息，请刷新后重试"));
}

TEST_F(TencentImChatClientMessagesTest, ALocalDeletionHidesTheMessageFromLocalHistory)
{
    logIn();
    const ImMessage kept = sendToBob(QStringLiteral("留下"));
    const ImMessage gone = sendToBob(QStringLiteral("删掉"));
    await(client->deleteMessageLocally(gone));
    const QList<ImMessage> history = await(client->loadMessages(ImConversationKey::c2c(QStringLiteral("bob"))));
    // Both messages were in the conversation, so a single entry shows that the deletion took out
    // the right one and left the other.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().id, kept.id);

    ImMessage recalled = kept;
    // Only the copy is marked as recalled. The message kept in the service is still normal, so it
    // can serve for the scripted failure that follows.
    recalled.visibility = ImMessageVisibility::Recalled;
    EXPECT_EQ(failure(client->deleteMessageLocally(recalled)).message(), QStringLiteral("该消息不可删除"));
    localSdk->script().set(QStringLiteral("deleteMessageFromLocalStorage"), ImSdkScriptRule{6999, {}, false, 1});
    EXPECT_EQ(failure(client->deleteMessageLocally(kept)).message(), QStringLiteral("删除消息失败（错误码：6999）"));
}

TEST_F(TencentImChatClientMessagesTest, MarkingAConversationReadClearsItsUnreadCount)
{
    logIn();
    (void)await(bobChat().sendTrackedText(ImConversationKey::c2c(QStringLiteral("alice")), QStringLiteral("在吗"), {}, {}));
    testsupport::drainEvents();
    // The count is read from the service and not from the client, so the later 0 shows that the
    // read mark really got there.
    EXPECT_EQ(service.totalUnread(QStringLiteral("alice")), 1);
    await(client->markConversationRead(ImConversationKey::c2c(QStringLiteral("bob"))));
    EXPECT_EQ(service.totalUnread(QStringLiteral("alice")), 0);
    // Nothing is unread any more, yet the client still calls the SDK and therefore meets the
    // scripted code.
    localSdk->script().set(QStringLiteral("cleanConversationUnreadMessageCount"), ImSdkScriptRule{6999, {}, false, 1});
    EXPECT_EQ(failure(client->markConversationRead(ImConversationKey::c2c(QStringLiteral("bob")))).message(),
        QStringLiteral("更新消息已读状态失败（错误码：6999）"));
}

TEST_F(TencentImChatClientMessagesTest, GroupReceiptsAreReportedAndLoaded)
{
    logIn();
    const QString groupId = createGroup({QStringLiteral("bob")});
    const ImMessage sent = await(client->sendTrackedText(ImConversationKey::group(groupId), QStringLiteral("请确认"), {}, {}));
    // Empty lists never reach the SDK, which would fail here.
    localSdk->script().set(QStringLiteral("getMessageReadReceipts"), ImSdkScriptRule{6999, {}, false, 1});
    EXPECT_TRUE(await(client->loadGroupReadReceipts({})).isEmpty());
    await(client->reportGroupReadReceipts({}));
    // The one-time rule is still unspent at this point, which shows that the empty load above did
    // not use it up.
    const ImClientException failed = failure(client->loadGroupReadReceipts({sent.id}));
    EXPECT_EQ(failed.message(), QStringLiteral("读取群消息回执失败"));
    EXPECT_EQ(failed.code(), 6999);

    await(bobChat().reportGroupReadReceipts({sent.id}));
    const QList<ImGroupReadReceipt> receipts = await(client->loadGroupReadReceipts({sent.id}));
    // One member has read it and none is left: the group is Alice and Bob, and Alice as the sender
    // is not counted.
    EXPECT_EQ(receipts, (QList<ImGroupReadReceipt>{{groupId, sent.id, 1, 0}}));

    // The rule goes on Bob's SDK, since he is the one who reports.
    bobLocal->script().set(QStringLiteral("sendMessageReadReceipts"), ImSdkScriptRule{6999, {}, false, 1});
    const ImClientException reportFailed = failure(bobChat().reportGroupReadReceipts({sent.id}));
    EXPECT_EQ(reportFailed.message(), QStringLiteral("上报群消息回执失败"));
}

TEST_F(TencentImChatClientMessagesTest, ReadMembersArePagedWithProfileNamesBeforeGroupNames)
{
    service.addAccount(QStringLiteral("carol")); // no nickname: the id is shown
    service.addAccount(QStringLiteral("dave"), QStringLiteral("Dave"));
    service.addAccount(QStringLiteral("erin"), QStringLiteral("Erin"));
    // Three members will not have read the message, so a page size of 2 forces a second page.
    service.setReadMemberPageSize(2);
    logIn();
    const QString groupId = createGroup({QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave"), QStringLiteral("erin")});
    const ImMessage sent = await(client->sendTrackedText(ImConversationKey::group(groupId), QStringLiteral("谁看了"), {}, {}));
    await(bobChat().reportGroupReadReceipts({sent.id}));

    // True asks for the members who have read the message, false for those who have not. The empty
    // string asks for the first page.
    const ImGroupReadMemberPage read = await(client->loadGroupReadMembers(sent, QString(), true));
    ASSERT_EQ(read.members.size(), 1);
    EXPECT_EQ(read.members.first().userId, QStringLiteral("bob"));
    EXPECT_EQ(read.members.first().displayName, QStringLiteral("Bob"));
    EXPECT_TRUE(read.isFinished);

    const ImGroupReadMemberPage first = await(client->loadGroupReadMembers(sent, QString(), false));
    ASSERT_EQ(first.members.size(), 2);
    EXPECT_FALSE(first.isFinished);
    // The position returned with the first page is handed back unchanged to get the rest.
    const ImGroupReadMemberPage second = await(client->loadGroupReadMembers(sent, first.nextSeq, false));
    QStringList names;
    for (const auto &member : first.members + second.members)
        names << member.displayName;
    // Carol and Dave fill the first page, Erin the second. Together they show that no member is
    // lost or repeated between pages.
    EXPECT_EQ(names, (QStringList{QStringLiteral("carol"), QStringLiteral("Dave"), QStringLiteral("Erin")}));
    EXPECT_TRUE(second.isFinished);

    ImMessage c2c = sendToBob(QStringLiteral("私聊"));
    // Set so that the message is refused for being one-to-one and not for lacking a receipt. Each
    // of the three messages thus breaks one condition.
    c2c.needsReadReceipt = true;
    ImMessage theirs = sent;
    theirs.isMine = false;
    ImMessage noReceipt = sent;
    noReceipt.needsReadReceipt = false;
    // Set before the loop on purpose: if one of the three reached the SDK, it would fail with the
    // load error instead of the refusal expected there.
    localSdk->script().set(QStringLiteral("getGroupMessageReadMemberList"), ImSdkScriptRule{6999, {}, false});
    for (const ImMessage &message : {c2c, theirs, noReceipt})
        EXPECT_EQ(failure(client->loadGroupReadMembers(message, QString(), true)).message(), QStringLiteral("该消息不支持查看群已读成员"));
    const ImClientException failed = failure(client->loadGroupReadMembers(sent, QString(), true));
    EXPECT_EQ(failed.message(), QStringLiteral("群消息成员名单加载失败"));
    EXPECT_EQ(failed.code(), 6999);
}

TEST_F(TencentImChatClientMessagesTest, GroupCreationReportsTheStageThatFailed)
{
    // The blanks, the repeated member and the empty member test the tidying of the request.
    // "@TGS#new" and a single "bob" are what must be left, as the successful creation at the end
    // shows.
    const ImGroupCreationRequest request{QStringLiteral(" @TGS#new "), QStringLiteral("Public"), QStringLiteral(" 新群 "),
        {QStringLiteral(" bob "), QStringLiteral("bob"), QString()}, QStringLiteral("t-1"), QStringLiteral(" ")};
    // Flattens a failure into stage, kind, message and code, so that one comparison covers all
    // four. Without a failure the list is just "created".
    auto stageOf = [this](const ImGroupCreationRequest &value) {
        try {
            (void)await(client->createGroup(value));
        } catch (const ImGroupCreationException &error) {
            return QStringList{error.stage(), toString(error.failureKind()), error.message(),
                error.code() ? QString::number(*error.code()) : QStringLiteral("none")};
        }
        return QStringList{QStringLiteral("created")};
    };
    // Asked before logIn on purpose: the client's own state is checked first and stops the
    // request.
    EXPECT_EQ(stageOf(request).value(0), QStringLiteral("client_state"));
    logIn();

    ImGroupCreationRequest unusable = request;
    // A ticket made of blanks counts as absent. The request is refused before anything is started,
    // which the kind notStarted tells the caller.
    unusable.creationTicket = QStringLiteral(" ");
    EXPECT_EQ(stageOf(unusable), (QStringList{QStringLiteral("request_validation"), QStringLiteral("ImGroupCreationFailureKind.notStarted"),
                                     QStringLiteral("建群授权信息不完整，请重新发起建群"), QStringLiteral("none")}));

    // The SDK reports success, code 0, but names another group than the one asked for. A group may
    // exist by now, so the kind is unknown and not rejected.
    capturing->createGroupAnswer = ImSdkResult<QString>{0, {}, QStringLiteral("@TGS#other")};
    EXPECT_EQ(stageOf(request), (QStringList{QStringLiteral("group_id_validation"), QStringLiteral("ImGroupCreationFailureKind.unknown"),
                                    QStringLiteral("群聊创建结果异常，请稍后在消息列表查看"), QStringLiteral("0")}));
    // A blank id is caught one stage earlier than a wrong one, as there is nothing to compare.
    capturing->createGroupAnswer = ImSdkResult<QString>{0, {}, QStringLiteral("  ")};
    EXPECT_EQ(stageOf(request).value(0), QStringLiteral("sdk_result_validation"));
    // An error code is a clear answer from the SDK, so this kind is rejected.
    capturing->createGroupAnswer = ImSdkResult<QString>{10021, {}, {}};
    EXPECT_EQ(stageOf(request), (QStringList{QStringLiteral("sdk_create"), QStringLiteral("ImGroupCreationFailureKind.rejected"),
                                    QStringLiteral("创建群聊失败（错误码：10021）"), QStringLiteral("10021")}));
    capturing->createGroupAnswer.reset();
    // An exception in place of an answer leaves open whether the group was created, so the kind is
    // unknown and there is no code to pass on.
    capturing->createGroupThrows = true;
    EXPECT_EQ(stageOf(request), (QStringList{QStringLiteral("sdk_create"), QStringLiteral("ImGroupCreationFailureKind.unknown"),
                                    QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看"), QStringLiteral("none")}));
    // With the fixed answer reset and the throwing switched off, the last creation goes through to
    // the real local service.
    capturing->createGroupThrows = false;

    EXPECT_EQ(await(client->createGroup(request)).groupId, QStringLiteral("@TGS#new"));
    // Alice is a member as the creator, without being in the request. The three member entries
    // came down to one "bob".
    EXPECT_EQ(service.groupMemberIds(QStringLiteral("@TGS#new")), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
}

TEST_F(TencentImChatClientMessagesTest, AReceivedFileIsDownloadedIntoThePrivateFolderAndAForeignPathIsNotUsed)
{
    logIn();
    // The content is 15 bytes long, the size given when Bob sends it.
    const QString sourcePath = writeFile(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 report"));
    (void)await(bobChat().sendFile(ImConversationKey::c2c(QStringLiteral("alice")),
        ImBinarySource{QStringLiteral("季度 报告.pdf"), 15, sourcePath}, {}));
    testsupport::runUntil([&] { return !eventsOf<ImMessageReceived>().isEmpty(); });
    ImMessage received = eventsOf<ImMessageReceived>().first().message;
    ASSERT_EQ(received.kind, ImMessageKind::File);

    // The message names a file elsewhere on this machine: never handed out.
    const QString foreign = writeFile(QStringLiteral("secret.txt"), QByteArray("not yours"));
    received.file->localPath = foreign;
    const ImFileContent opened = await(client->resolveFileOpenSource(received));
    ASSERT_TRUE(opened.localPath);
    EXPECT_NE(*opened.localPath, foreign);
    const QString folder = ChatAttachmentCache().userDirectory(QStringLiteral("alice"));
    EXPECT_EQ(QFileInfo(*opened.localPath).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // The characters outside the plain set become underscores: the stem of the sent name has four
    // Chinese characters and a space, hence five, and the extension is kept.
    EXPECT_TRUE(QFileInfo(*opened.localPath).fileName().endsWith(QStringLiteral("-_____.pdf")));
    QFile downloaded(*opened.localPath);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("%PDF-1.4 report"));
    // No partial file may be left beside the finished download.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.incomplete")}, QDir::Files).isEmpty());

    // A path inside the private folder is the client's own download.
    received.file->localPath = *opened.localPath;
    // The content comes back unchanged, since its path lies in the account's own folder.
    EXPECT_EQ(await(client->resolveFileOpenSource(received)), *received.file);
    // The earlier download has to go, or it could be used again and hide the failing download
    // below.
    QFile::remove(*opened.localPath);

    // Without a local file and without an https address nothing can be opened.
    localSdk->script().set(QStringLiteral("downloadMessage"), ImSdkScriptRule{6999, {}, false, 1});
    ImMessage noUrl = received;
    noUrl.file->localPath.reset();
    // The download fails once, so the client falls back to an https address and leaves the local
    // path empty.
    const ImFileContent remote = await(client->resolveFileOpenSource(noUrl));
    EXPECT_TRUE(remote.url && remote.url->startsWith(QStringLiteral("https://")));
    EXPECT_EQ(remote.localPath, std::nullopt);
    ImMessage notAFile = received;
    // The file content is still set, so it is the kind alone that makes the client refuse.
    notAFile.kind = ImMessageKind::Text;
    EXPECT_EQ(failure(client->resolveFileOpenSource(notAFile)).message(), QStringLiteral("该文件不可打开"));
    // The folder is on the real disk and would outlive the test, so files of this run could turn
    // up in a later one.
    QDir(folder).removeRecursively();
}

TEST_F(TencentImChatClientMessagesTest, AnOwnFilesLocalPathIsUsedAsItIs)
{
    logIn();
    const QString path = writeFile(QStringLiteral("mine.txt"), QByteArray("mine"));
    const ImMessage sent = await(client->sendFile(ImConversationKey::c2c(QStringLiteral("bob")), ImBinarySource{QStringLiteral("mine.txt"), 4, path}, {}));
    ImMessage own = sent;
    // This path lies outside the private folder too, but the message is Alice's own, so the client
    // takes the path as it is. For a received message it would download the file instead.
    own.file->localPath = path;
    const ImFileContent opened = await(client->resolveFileOpenSource(own));
    EXPECT_EQ(opened.localPath, path);
}

TEST_F(TencentImChatClientMessagesTest, AVoiceWithoutItsHandleOrUsableSourceFails)
{
    logIn();
    ImMessage voice;
    voice.id = QStringLiteral("msg-voice");
    voice.conversationKey = ImConversationKey::c2c(QStringLiteral("bob"));
    voice.kind = ImMessageKind::Voice;
    // A voice message without voice content is refused at once, before any lookup.
    EXPECT_EQ(failure(client->resolveVoicePlaybackSource(voice)).message(), QStringLiteral("该语音消息不可播放"));
    // The content now has both an https address and a local path. Neither is enough: this message
    // was not sent, so looking for its handle fails first.
    voice.voice = ImVoiceContent{3, QStringLiteral("https://media.example/v.m4a"), writeFile(QStringLiteral("v.m4a"), "x"), 1};
    // Someone else's path is not played; the message must be found in the conversation instead.
    EXPECT_EQ(failure(client->resolveVoicePlaybackSource(voice)).message(), QStringLiteral("当前会话未找到该语音，请刷新后重试"));
}

} // namespace

namespace {

// Adds nothing to its base; it gives voice playback a suite name of its own with the same helpers.
class TencentImChatClientVoiceTest : public TencentImChatClientMessagesTest {};

TEST_F(TencentImChatClientVoiceTest, AVoiceIsDownloadedOnceIntoThePrivateFolderAndPlayedFromThereAfterwards)
{
    logIn();
    // The local service carries no voice messages: Bob's file stands in for the voice's media.
    const QString sourcePath = writeFile(QStringLiteral("v.ogg"), QByteArray("OggS\0\x02voice-samples", 19));
    (void)await(bobChat().sendFile(ImConversationKey::c2c(QStringLiteral("alice")), ImBinarySource{QStringLiteral("v.ogg"), 19, sourcePath}, {}));
    testsupport::runUntil([&] { return !eventsOf<ImMessageReceived>().isEmpty(); });
    const ImMessage received = eventsOf<ImMessageReceived>().first().message;
    // Joins two things the service cannot give together: the id belongs to Bob's real file, so
    // there is something to download, and the type and element make it a voice.
    ImSdkMessage handle;
    handle.msgId = received.id;
    handle.userId = QStringLiteral("bob");
    handle.sender = QStringLiteral("bob");
    handle.elemType = static_cast<int>(ImSdkElemType::Sound);
    handle.soundElem = ImSdkSoundElem{};
    // Stored by hand under the received id, so that playback finds the voice handle. A reload of
    // the conversation would bring back a file message.
    TencentImChatClientTestAccess::handles(*client).put(QStringLiteral("alice"), received.conversationKey, handle, received.id, received.sentAt);

    ImMessage voice = received;
    voice.kind = ImMessageKind::Voice;
    voice.file.reset();
    // No address and no path in the message, so only the download can supply something to play.
    voice.voice = ImVoiceContent{2, std::nullopt, std::nullopt, 19};
    const ImVoiceContent played = await(client->resolveVoicePlaybackSource(voice));
    ASSERT_TRUE(played.localPath);
    const QString folder = ChatAttachmentCache().userDirectory(QStringLiteral("alice"));
    EXPECT_EQ(QFileInfo(*played.localPath).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(*played.localPath).fileName().startsWith(QStringLiteral("im-voice-")));
    EXPECT_EQ(played.url, std::nullopt); // the service gave no https address
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.incomplete")}, QDir::Files).isEmpty());

    // The cached copy is found again by its key: no second download.
    localSdk->script().set(QStringLiteral("downloadMessage"), ImSdkScriptRule{6999, {}, false});
    // The same path although downloads now fail, so the copy on disk was used.
    EXPECT_EQ(await(client->resolveVoicePlaybackSource(voice)).localPath, played.localPath);

    // A new epoch has a new key, and without a download or an https address nothing can be played.
    await(client->logout());
    logIn();
    // Logging out emptied the handle cache. The handle is put back so that the failures below come
    // from the download and the address, not from the lookup.
    TencentImChatClientTestAccess::handles(*client).put(QStringLiteral("alice"), received.conversationKey, handle, received.id, received.sentAt);
    // The earlier copy is still in the folder, but it belongs to the key of the previous login and
    // is not used.
    EXPECT_EQ(failure(client->resolveVoicePlaybackSource(voice)).message(), QStringLiteral("语音文件下载失败，且播放地址不可用"));
    // Now the request for the address fails as well. The error names that last step and its code
    // instead of the failed download.
    localSdk->script().set(QStringLiteral("getMessageOnlineUrl"), ImSdkScriptRule{6999, {}, false, 1});
    EXPECT_EQ(failure(client->resolveVoicePlaybackSource(voice)).message(), QStringLiteral("获取语音播放地址失败（错误码：6999）"));
    QDir(folder).removeRecursively();
}

} // namespace
