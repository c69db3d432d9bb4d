/*
 * These tests cover messages between users: sending, reading, history, recall, conversation lists,
 * files and the JSON form. A message is first created, which gives it a local id, and then sent,
 * which gives it the msgId and seq that later calls refer to. Every user has an own view of a
 * conversation, named after the other side, so the same message is checked from both ends. Awaited
 * calls return codes and data, while the effects on the other user are read from the listener
 * after draining events.
 */
#include "local_im_test_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

class LocalImMessagingTest : public LocalImFixture {};

TEST_F(LocalImMessagingTest, C2cMessageUpdatesTheReceiverAndReadReceiptReachesTheSender)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));

    auto created = await(alice->sdk->createTextMessage(QStringLiteral("你好")));
    ImSdkSendParams params;
    params.message = created.data.message;
    params.receiver = QStringLiteral("bob");
    params.cloudCustomData = QStringLiteral("{\"im_meta_version\":1}");
    QString assignedId;
    // The callback hands over the message id, which must match the one in the final answer.
    // Capturing the local by reference is fine because await returns only after the call has
    // finished.
    const auto sent = await(alice->sdk->sendMessage(params, [&](const QString &id) { assignedId = id; }));
    testsupport::drainEvents();

    ASSERT_EQ(sent.code, 0);
    EXPECT_FALSE(sent.data.msgId.isEmpty());
    EXPECT_EQ(assignedId, sent.data.msgId);
    // The local id from creation survives sending, so a caller can match the sent message with the
    // one it made.
    EXPECT_EQ(sent.data.localMsgId, created.data.message.localMsgId);
    EXPECT_EQ(sent.data.seq, 1);
    // The service stamps whole seconds from the test clock, hence the division of milliseconds by
    // 1000.
    EXPECT_EQ(sent.data.timestamp, clock.now().toMillis() / 1000);
    EXPECT_TRUE(sent.data.isSelf);
    EXPECT_EQ(sent.data.isPeerRead, false);
    EXPECT_EQ(sent.data.userId, QStringLiteral("bob"));

    ASSERT_EQ(bob->listener.received.size(), 1);
    // A reference into the listener's list. It stays valid because bob receives nothing more in
    // this test.
    const auto &got = bob->listener.received[0];
    EXPECT_EQ(got.msgId, sent.data.msgId);
    EXPECT_EQ(got.sender, QStringLiteral("alice"));
    // userId names the other side of the conversation, so it is "alice" in bob's copy and "bob" in
    // alice's.
    EXPECT_EQ(got.userId, QStringLiteral("alice"));
    EXPECT_FALSE(got.isSelf);
    EXPECT_EQ(got.textElem->text, QStringLiteral("你好"));
    EXPECT_EQ(got.cloudCustomData, QStringLiteral("{\"im_meta_version\":1}"));
    const auto bobView = bob->listener.conversation(QStringLiteral("c2c_alice"));
    ASSERT_TRUE(bobView);
    EXPECT_EQ(bobView->unreadCount, 1);
    EXPECT_EQ(bobView->showName, QStringLiteral("ALICE"));
    EXPECT_EQ(bobView->lastMessage->msgId, sent.data.msgId);
    EXPECT_EQ(bob->listener.totals, QList<qint64>{1});
    EXPECT_EQ(alice->listener.conversation(QStringLiteral("c2c_bob"))->unreadCount, 0);

    // Clearing the unread count doubles as reading: bob's total drops from 1 to 0 and alice gets a
    // receipt.
    ASSERT_EQ(await(bob->sdk->cleanConversationUnreadMessageCount(QStringLiteral("c2c_alice"))).code, 0);
    testsupport::drainEvents();
    EXPECT_EQ(bob->listener.totals, (QList<qint64>{1, 0}));
    ASSERT_EQ(alice->listener.c2cReceipts.size(), 1);
    EXPECT_EQ(alice->listener.c2cReceipts[0].userId, QStringLiteral("bob"));
    // The receipt changes the stored message. The sent value above is a copy taken earlier, so the
    // history has to be asked again.
    const auto history = await(alice->sdk->getHistoryMessageList(c2cQuery(QStringLiteral("bob"), 10))).data;
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].isPeerRead, true);
}

TEST_F(LocalImMessagingTest, RefusedSendsAnswerTheServiceCode)
{
    auto alice = connect(QStringLiteral("alice"));
    const auto text = await(alice->sdk->createTextMessage(QStringLiteral("hi"))).data.message;
    // Each 'a' takes one byte in UTF-8, so this is one byte over the limit. Creating it succeeds;
    // only sending is refused.
    const auto tooLong = await(alice->sdk->createTextMessage(QString(kImSdkMaxTextBytes + 1, u'a'))).data.message;
    struct Case {
        const char *name;
        ImSdkMessage message;
        QString receiver;
        QString groupId;
        int code;
    };
    // Each case breaks one rule. In "receiver and group" the group does not exist either, but the
    // answer is invalid parameters, so naming both targets is caught before the group is looked
    // up.
    const Case cases[] = {
        {"receiver without account", text, QStringLiteral("ghost"), {}, ImSdkCode::kReceiverNotEnabled},
        {"unknown group", text, {}, QStringLiteral("nogroup"), ImSdkCode::kGroupNotFound},
        {"receiver and group", text, QStringLiteral("alice"), QStringLiteral("g"), ImSdkCode::kInvalidParameters},
        {"text too long", tooLong, QStringLiteral("alice"), {}, ImSdkCode::kTextTooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImSdkSendParams params;
        params.message = c.message;
        params.receiver = c.receiver;
        params.groupId = c.groupId;
        EXPECT_EQ(await(alice->sdk->sendMessage(params, {})).code, c.code);
    }
}

TEST_F(LocalImMessagingTest, HistoryPagesByCountAnchorAndLocalDeletion)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    QList<ImSdkMessage> sent;
    // Alice sends the odd messages and bob the even ones. Both directions share one numbering, so
    // message i has seq i and sits at sent[i - 1].
    for (int i = 1; i <= 5; ++i)
        sent << sendText(i % 2 ? *alice : *bob, QStringLiteral("m%1").arg(i), i % 2 ? QStringLiteral("bob") : QStringLiteral("alice"));

    const auto seqs = [](const QList<ImSdkMessage> &page) {
        QList<qint64> out;
        for (const auto &m : page)
            out << m.seq.value_or(-1);
        return out;
    };
    auto query = c2cQuery(QStringLiteral("bob"), 2);
    EXPECT_EQ(seqs(await(alice->sdk->getHistoryMessageList(query)).data), (QList<qint64>{5, 4}));
    // sent[3] has seq 4. The anchor itself is not returned, so the page goes on with 3 and 2.
    query.lastMsgId = sent[3].msgId;
    EXPECT_EQ(seqs(await(alice->sdk->getHistoryMessageList(query)).data), (QList<qint64>{3, 2}));
    // A cursor kept as the message's JSON form continues below it.
    query.lastMsgId.clear();
    // sent[1] has seq 2, so only seq 1 is left and the page is shorter than the two asked for.
    query.lastMsg = ImSdkMessage::fromJson(Json::parse(sent[1].toJson().dump()));
    EXPECT_EQ(seqs(await(alice->sdk->getHistoryMessageList(query)).data), QList<qint64>{1});

    // Removes seq 3 from alice's local history only. Her local query skips it, while the cloud
    // query and bob's history still have it.
    ASSERT_EQ(await(alice->sdk->deleteMessageFromLocalStorage(sent[2])).code, 0);
    auto all = c2cQuery(QStringLiteral("bob"), 10);
    EXPECT_EQ(seqs(await(alice->sdk->getHistoryMessageList(all)).data), (QList<qint64>{5, 4, 2, 1}));
    all.getType = static_cast<int>(ImSdkHistoryType::CloudOlder);
    EXPECT_EQ(seqs(await(alice->sdk->getHistoryMessageList(all)).data), (QList<qint64>{5, 4, 3, 2, 1}));
    EXPECT_EQ(seqs(await(bob->sdk->getHistoryMessageList(c2cQuery(QStringLiteral("alice"), 10))).data), (QList<qint64>{5, 4, 3, 2, 1}));

    auto bySeq = c2cQuery(QStringLiteral("bob"), 2);
    bySeq.messageSeqList = {1, 3};
    // Picking messages by seq is refused in a conversation between two users; the group test shows
    // it working there.
    EXPECT_EQ(await(alice->sdk->getHistoryMessageList(bySeq)).code, ImSdkCode::kInvalidParameters);
    auto unknownAnchor = c2cQuery(QStringLiteral("bob"), 2);
    unknownAnchor.lastMsgId = QStringLiteral("nope");
    // An unknown anchor is an error, not a fresh start from the newest message.
    EXPECT_EQ(await(alice->sdk->getHistoryMessageList(unknownAnchor)).code, ImSdkCode::kMessageNotFound);
}

TEST_F(LocalImMessagingTest, RecallOnlyBySenderWithinTheLimit)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    struct Case {
        const char *name;
        std::chrono::microseconds age;
        bool bySender;
        int code;
    };
    // The limit is inclusive: 120 seconds still passes and one microsecond more does not. The
    // receiver's attempt comes after one second, well within the limit, so being the wrong user is
    // its only fault.
    const Case cases[] = {
        {"at once", 0s, true, 0},
        {"exactly at the limit", 120s, true, 0},
        {"just past the limit", 120s + 1us, true, ImSdkCode::kRecallTimeLimitC2c},
        {"by the receiver", 1s, false, ImSdkCode::kRecallNotSender},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = sendText(*alice, QStringLiteral("oops"), QStringLiteral("bob"));
        // The clock is not set back between cases. Ages still hold because every case sends a new
        // message and counts from there.
        clock.setNow(clock.now() + c.age);
        const auto &recaller = c.bySender ? *alice : *bob;
        EXPECT_EQ(await(recaller.sdk->revokeMessage(message)).code, c.code);
        testsupport::drainEvents();
        // The event carries the message id, so recalls from earlier cases cannot satisfy this
        // check.
        EXPECT_EQ(bob->listener.events.contains(QStringLiteral("revoked:") + message.msgId), c.code == 0);
        // A count of 1 gives the newest message, which is the one sent in this case.
        const auto stored = await(bob->sdk->getHistoryMessageList(c2cQuery(QStringLiteral("alice"), 1))).data.value(0);
        EXPECT_EQ(stored.status == static_cast<int>(ImSdkMessageStatus::LocalRevoked), c.code == 0);
        if (c.code == 0) {
            // A message can be recalled once. The second attempt is answered as not recallable,
            // not as a success.
            EXPECT_EQ(await(alice->sdk->revokeMessage(message)).code, ImSdkCode::kRecallNotRecallable);
        }
    }
}

TEST_F(LocalImMessagingTest, ConversationPagesPinsAndDeletion)
{
    service.setConversationPageSize(2);
    auto alice = connect(QStringLiteral("alice"));
    const QStringList peers{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p5")};
    for (const auto &peer : peers) {
        service.addAccount(peer);
        sendText(*alice, QStringLiteral("hi"), peer);
    }
    // Pinning puts p2 ahead of conversations with newer messages. The rest follow newest first:
    // p5, p4, p3, p1.
    ASSERT_EQ(await(alice->sdk->pinConversation(QStringLiteral("c2c_p2"), true)).code, 0);

    QStringList order;
    QString nextSeq = QStringLiteral("0");
    QStringList cursors;
    // Three pages are expected. The guard ends the loop after five even if no page ever says it is
    // finished.
    for (int guard = 0; guard < 5; ++guard) {
        const auto page = await(alice->sdk->getConversationList(nextSeq));
        ASSERT_EQ(page.code, 0);
        for (const auto &conversation : page.data.conversationList)
            order << conversation.conversationId;
        if (page.data.isFinished)
            break;
        nextSeq = page.data.nextSeq;
        cursors << nextSeq;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("c2c_p2"), QStringLiteral("c2c_p5"), QStringLiteral("c2c_p4"),
                         QStringLiteral("c2c_p3"), QStringLiteral("c2c_p1")}));
    // The cursor counts the conversations already handed out: p2 and p5 give "2", p4 and p3 give
    // "4", and the last page with p1 is finished before its cursor is noted.
    EXPECT_EQ(cursors, (QStringList{QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_EQ(await(alice->sdk->getConversationList(QStringLiteral("x"))).code, ImSdkCode::kInvalidParameters);

    const auto deleted = await(alice->sdk->deleteConversationList({QStringLiteral("c2c_p1"), QStringLiteral("c2c_ghost")}));
    ASSERT_EQ(deleted.code, 0);
    ASSERT_EQ(deleted.data.size(), 2);
    // Results follow the order of the request, one for each id. The call as a whole answers 0 even
    // though one id is unknown.
    EXPECT_EQ(deleted.data[0].resultCode, 0);
    EXPECT_EQ(deleted.data[1].resultCode, ImSdkCode::kConversationNotFound);
    testsupport::drainEvents();
    EXPECT_EQ(alice->listener.events.last(), QStringLiteral("deleted:c2c_p1"));
    // Pinning does not bring a deleted conversation back.
    EXPECT_EQ(await(alice->sdk->pinConversation(QStringLiteral("c2c_p1"), true)).code, ImSdkCode::kConversationNotFound);
}

TEST_F(LocalImMessagingTest, FileUploadReportsProgressAndDownloadsForTheReceiver)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("报告.txt"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("file body");
    // Closing flushes the nine bytes to disk before the sdk looks at the file; fileSize below
    // counts them.
    file.close();

    auto created = await(alice->sdk->createFileMessage(source, QStringLiteral("报告.txt")));
    ASSERT_EQ(created.code, 0);
    ImSdkSendParams params;
    params.message = created.data.message;
    params.receiver = QStringLiteral("bob");
    const auto sent = await(alice->sdk->sendMessage(params, {}));
    ASSERT_EQ(sent.code, 0);
    // Sending includes the upload, which reports its progress to the sender's listener at the half
    // and at the end.
    EXPECT_EQ(alice->listener.progress, (QList<int>{50, 100}));
    EXPECT_TRUE(sent.data.fileElem->url.startsWith(QLatin1String("https://")));
    EXPECT_EQ(sent.data.fileElem->fileSize, 9);
    // A missing file is refused when the message is created, before there is anything to send.
    EXPECT_EQ(await(alice->sdk->createFileMessage(dir.filePath(QStringLiteral("missing")), QStringLiteral("m"))).code,
        ImSdkCode::kFileNotFound);

    const QString target = dir.filePath(QStringLiteral("down"));
    QList<ImSdkDownloadProgress> reports;
    // Bob passes the message as alice's send returned it. His download is still accepted because
    // he takes part in the conversation.
    const auto download = await(bob->sdk->downloadMessage(sent.data, target,
        [&](const ImSdkMessage &message, const ImSdkDownloadProgress &progress) {
            reports << progress;
            EXPECT_EQ(message.msgId, sent.data.msgId);
        }));
    ASSERT_EQ(download.code, 0);
    ASSERT_EQ(reports.size(), 2);
    // The last report marks the end and names the path where the file now lies.
    EXPECT_TRUE(reports.last().isFinished);
    EXPECT_EQ(reports.last().path, target);
    QFile downloaded(target);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("file body"));

    service.addAccount(QStringLiteral("eve"));
    auto eve = connect(QStringLiteral("eve"));
    // Holding the message object is not enough: eve is not part of the conversation, so for her
    // the message does not exist.
    EXPECT_EQ(await(eve->sdk->downloadMessage(sent.data, dir.filePath(QStringLiteral("eve")), {})).code, ImSdkCode::kMessageNotFound);
}

TEST_F(LocalImMessagingTest, MessageJsonRoundTripsAndReadsOddValues)
{
    ImSdkMessage message;
    message.msgId = QStringLiteral("m-1");
    message.groupId = QStringLiteral("g1");
    message.sender = QStringLiteral("alice");
    message.timestamp = 1'700'000'000;
    message.status = 2;
    message.seq = 7;
    message.random = 99;
    message.elemType = static_cast<int>(ImSdkElemType::Image);
    message.imageElem = ImSdkImageElem{QStringLiteral("/tmp/a.png"), {{0, QStringLiteral("u"), QStringLiteral("https://x/a"), 10, 20, 300}}};
    message.groupAtUserList = {QStringLiteral("bob")};
    message.needReadReceipt = true;
    // Goes through text, not just the Json object, so values have to survive being written and
    // parsed.
    const auto back = ImSdkMessage::fromJson(Json::parse(message.toJson().dump()));
    EXPECT_EQ(back.toJson(), message.toJson());
    // Fields are also checked one by one, since one that toJson left out would be missing on both
    // sides of the comparison above.
    EXPECT_EQ(back.groupId, QStringLiteral("g1"));
    EXPECT_EQ(back.imageElem->imageList.value(0).height, 20);

    // Input with the wrong types must not throw. Numbers written as strings are read, so "12"
    // becomes 12 and the type "1" makes "bob" a user id. Values that cannot be read fall back: "x"
    // leaves the timestamp unset, "yes" counts as false and a string in place of the element array
    // gives type 0.
    const auto odd = ImSdkMessage::fromJson(Json::parse(
        R"({"message_conv_type":"1","message_conv_id":"bob","message_seq":"12","message_server_time":"x",)"
        R"("message_is_from_self":"yes","message_elem_array":"none"})"));
    EXPECT_EQ(odd.userId, QStringLiteral("bob"));
    EXPECT_EQ(odd.seq, 12);
    EXPECT_FALSE(odd.timestamp);
    EXPECT_FALSE(odd.isSelf);
    EXPECT_EQ(odd.elemType, 0);
    // An array where an object belongs gives an empty message.
    EXPECT_TRUE(ImSdkMessage::fromJson(Json::array()).msgId.isEmpty());
}

} // namespace
