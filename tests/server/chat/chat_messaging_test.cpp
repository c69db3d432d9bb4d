/*
 * Exercises one-to-one and group messaging from the client's side: sending, read receipts, recall,
 * history, the conversation list, automatic replies and image uploads. A request goes out on one
 * user's socket; its answer shows the sender's view, and pushes on the other sockets show what the
 * receivers see. The fixture puts the hub on a clock that stands still unless a test changes
 * offsetMs, so time limits are checked to the millisecond without waiting. Images take a second
 * route: a ticket from the socket, an HTTP upload, then a message that refers to the upload by its
 * uuid.
 */
#include "chat/chat_hub.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "core/times.h"
#include "support/platform_harness.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using servertest::ChatTestSocket;
using servertest::chatCodeOf;
using servertest::chatMessageText;
using servertest::PlatformHarness;

namespace {

// Builds a message with a single text element. Mentions travel in their own array of "u" ids,
// separate from any @name in the text, and that array is empty when nobody is mentioned. The local
// id is fixed, so tests can check who gets to see it.
Json chatText(const QString &text, const QStringList &atUsers = {})
{
    Json at = Json::array();
    for (const auto &user : atUsers)
        at.push_back(json::utf8(user));
    return Json{{"message_local_id", "local-1"}, {"message_group_at_user_array", at},
        {"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", json::utf8(text)}}})}};
}

QByteArray chatPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A QImage created from a size and a format has uninitialised pixels, so it is filled before
    // being encoded.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Three users of group 302 周末约饭 online on sockets of their own, on a platform whose clock the test moves.
class ChatMessagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<PlatformHarness>();
        // One instant for the whole test, moved only by the test.
        chat().setClock([this, base = times::nowMs()] { return base + offsetMs.load(); });
        // Without a delay the answering account's reply is not held back, so the test of it has
        // only the push to wait for.
        chat().setResponderDelayMs(0);
        for (const qint64 user : {10001, 10002, 10005}) {
            sockets[user] = std::make_unique<ChatTestSocket>(harness->origin());
            ASSERT_EQ(chatCodeOf(sockets[user]->login(harness->platform(), user)), 0);
        }
    }

    ChatHub &chat() { return *harness->platform().context().chat; }
    ChatTestSocket &as(qint64 user) { return *sockets.at(user); }

    // Sends a message as one user and returns the full answer, code included. The target holds
    // either "receiver" or "group_id". Extra fields are merged beside the message, not into it,
    // and would replace a field of the same name; need_read_receipt and upload_uuid are passed
    // this way.
    Json send(qint64 from, const Json &target, const Json &message, const Json &extra = Json::object())
    {
        Json data = target;
        data["message"] = message;
        data.update(extra);
        return as(from).call(QStringLiteral("sendMessage"), data);
    }

    // Must be declared before the sockets: members are destroyed in reverse order, so the clients
    // are gone before the server they talk to.
    std::unique_ptr<PlatformHarness> harness;
    std::map<qint64, std::unique_ptr<ChatTestSocket>> sockets;
    // Milliseconds added to the instant captured in SetUp. A test sets it as an absolute distance
    // from that instant, not as a step from the previous value.
    std::atomic<qint64> offsetMs = 0;
};

TEST_F(ChatMessagingTest, AC2cMessageReachesThePeerWithItsConversationAndUnreadCount)
{
    const Json sent = send(10001, Json{{"receiver", "u10002"}}, chatText(QStringLiteral("周六见！")));
    ASSERT_EQ(chatCodeOf(sent), 0);
    const Json &mine = sent["data"];
    // From here the checks follow the sender's copy. The receiver's copy below shares its message
    // id and sequence but differs in the fields that depend on who is looking.
    EXPECT_EQ(mine["message_is_from_self"], true);
    EXPECT_EQ(mine["message_conv_id"], "u10002");
    EXPECT_EQ(mine["message_local_id"], "local-1");
    EXPECT_EQ(mine["message_status"], 2);
    EXPECT_EQ(mine["message_is_peer_read"], false);
    const QString msgId = json::string(mine, "message_msg_id").value_or(QString());
    ASSERT_FALSE(msgId.isEmpty());

    const Json heard = as(10002).waitPush(QStringLiteral("newMessage"));
    ASSERT_TRUE(heard.is_object());
    const Json &theirs = heard["message"];
    EXPECT_EQ(theirs["message_msg_id"], json::utf8(msgId));
    EXPECT_EQ(theirs["message_is_from_self"], false);
    EXPECT_EQ(theirs["message_conv_id"], "u10001"); // the peer as the receiver sees it
    // The local id is the sender's own marker, so the receiver gets it blank.
    EXPECT_EQ(theirs["message_local_id"], "");
    EXPECT_EQ(theirs["message_sender_nick_name"], "林小雨");
    EXPECT_EQ(chatMessageText(theirs), QStringLiteral("周六见！"));
    EXPECT_EQ(theirs["message_seq"], mine["message_seq"]);

    const Json changed = as(10002).waitPush(QStringLiteral("conversationChanged"));
    EXPECT_EQ(changed["conversations"][0]["conversation_id"], "c2c_u10001");
    // This counts only the conversation with 10001, while the total below covers every
    // conversation: one message here plus one already waiting makes 2.
    EXPECT_EQ(changed["conversations"][0]["unread_count"], 1);
    EXPECT_EQ(changed["conversations"][0]["show_name"], "林小雨");
    EXPECT_EQ(as(10002).waitPush(QStringLiteral("totalUnreadChanged"))["total"], 2); // one of the sample world's
    // The sender has its copy in the answer to sendMessage and is not pushed the same message
    // again.
    EXPECT_EQ(as(10001).pushCount(QStringLiteral("newMessage")), 0);

    // Clearing tells the sender that it was read.
    ASSERT_EQ(chatCodeOf(as(10002).call(QStringLiteral("cleanConversationUnreadMessageCount"),
                  Json{{"conversation_id", "c2c_u10001"}})),
        0);
    const Json receipt = as(10001).waitPush(QStringLiteral("c2cReadReceipt"));
    EXPECT_EQ(receipt["receipts"][0]["user_id"], "u10002");
    // Clearing affects one conversation only, so the total falls from 2 to 1 and the sample
    // world's unread message remains.
    EXPECT_EQ(as(10002).call(QStringLiteral("getTotalUnreadMessageCount"))["data"], 1);
    const Json history = as(10001).call(QStringLiteral("getHistoryMessageList"), Json{{"count", 1}, {"user_id", "u10002"}});
    EXPECT_EQ(history["data"][0]["message_is_peer_read"], true);
}

TEST_F(ChatMessagingTest, AGroupMessageReachesEveryOtherMemberAndCountsMentions)
{
    // The receipt flag is sent beside the message, yet the receivers find it inside the message as
    // message_need_read_receipt.
    const Json sent = send(10002, Json{{"group_id", "@TGS#302"}},
        chatText(QStringLiteral("@林小雨 记得带伞"), {QStringLiteral("u10001")}), Json{{"need_read_receipt", true}});
    ASSERT_EQ(chatCodeOf(sent), 0);
    for (const qint64 user : {10001, 10005}) {
        SCOPED_TRACE(user);
        const Json heard = as(user).waitPush(QStringLiteral("newMessage"));
        ASSERT_TRUE(heard.is_object());
        EXPECT_EQ(heard["message"]["message_conv_id"], "@TGS#302");
        EXPECT_EQ(heard["message"]["message_need_read_receipt"], true);
    }
    EXPECT_EQ(as(10002).pushCount(QStringLiteral("newMessage")), 0);
    // Waits for the change of this group's conversation, whatever other conversation may have
    // changed, and returns a copy of the row, so the result outlives the temporary push it was
    // taken from.
    const auto conversationOf = [&](qint64 user) {
        return as(user).waitPush(QStringLiteral("conversationChanged"),
            [](const Json &data) { return data["conversations"][0]["conversation_id"] == "group_@TGS#302"; })["conversations"][0];
    };
    const Json mentioned = conversationOf(10001);
    // Only one message was sent here, so the other unread one was already in the sample world.
    EXPECT_EQ(mentioned["unread_count"], 2);
    ASSERT_EQ(mentioned["group_at_info_list"].size(), 1u);
    EXPECT_EQ(mentioned["group_at_info_list"][0]["at_type"], 1);
    // 10005 received the same message without being mentioned, so its conversation carries no
    // mention entry.
    EXPECT_TRUE(conversationOf(10005)["group_at_info_list"].empty());

    // Receipts: the sender hears who read it, and can list them.
    const QString msgId = json::string(sent["data"], "message_msg_id").value_or(QString());
    ASSERT_EQ(chatCodeOf(as(10001).call(QStringLiteral("sendMessageReadReceipts"), Json{{"msg_ids", Json::array({json::utf8(msgId)})}})), 0);
    const Json receipts = as(10002).waitPush(QStringLiteral("groupReadReceipts"));
    EXPECT_EQ(receipts["receipts"][0]["read_count"], 1);
    // One read and two unread make three: the sender is not counted among the readers of its own
    // message.
    EXPECT_EQ(receipts["receipts"][0]["unread_count"], 2); // 10003 and 10005
    // Filter 0 lists those who have read the message, which at this point is 10001 alone.
    const Json readers = as(10002).call(QStringLiteral("getGroupMessageReadMemberList"),
        Json{{"msg_id", json::utf8(msgId)}, {"filter", 0}, {"next_seq", 0}});
    ASSERT_EQ(readers["data"]["members"].size(), 1u);
    EXPECT_EQ(readers["data"]["members"][0]["member_user_id"], "u10001");
    // Reading twice counts once; a message without receipts refuses them.
    as(10001).call(QStringLiteral("sendMessageReadReceipts"), Json{{"msg_ids", Json::array({json::utf8(msgId)})}});
    EXPECT_EQ(as(10002).call(QStringLiteral("getMessageReadReceipts"), Json{{"msg_ids", Json::array({json::utf8(msgId)})}})
                  ["data"][0]["read_count"],
        1);
    // Sent without need_read_receipt, so a receipt for it is refused with 10034.
    const Json plain = send(10002, Json{{"group_id", "@TGS#302"}}, chatText(QStringLiteral("好")));
    EXPECT_EQ(chatCodeOf(as(10001).call(QStringLiteral("sendMessageReadReceipts"),
                  Json{{"msg_ids", Json::array({plain["data"]["message_msg_id"]})}})),
        10034);

    // A non-member may neither send nor read.
    ChatTestSocket outsider(harness->origin());
    ASSERT_EQ(chatCodeOf(outsider.login(harness->platform(), 10009)), 0);
    // The two refusals differ: no group 399 exists in the sample world, which gives 10010, while
    // group 302 exists but does not have 10009 as a member, which gives 10007.
    EXPECT_EQ(chatCodeOf(send(10001, Json{{"group_id", "@TGS#399"}}, chatText(QStringLiteral("x")))), 10010);
    EXPECT_EQ(chatCodeOf(outsider.call(QStringLiteral("sendMessage"), Json{{"group_id", "@TGS#302"}, {"message", chatText(QStringLiteral("x"))}})), 10007);
}

// The sender recalls within 120 s (exactly 120 s still may), not after; receivers hear it and see no content.
TEST_F(ChatMessagingTest, RecallWorksWithinTwoMinutesByTheSenderOnly)
{
    struct Case {
        const char *name;
        Json target;
        qint64 afterMs;
        qint64 code;
    };
    // The limit is inclusive: 120000 ms passes and 120001 ms does not. A late recall is answered
    // with 20016 in a one-to-one conversation and 10031 in a group.
    const QList<Case> cases{
        {"c2c at once", Json{{"receiver", "u10002"}}, 0, 0},
        {"c2c at exactly 120 s", Json{{"receiver", "u10002"}}, 120000, 0},
        {"c2c after 120 s", Json{{"receiver", "u10002"}}, 120001, 20016},
        {"group at 119 s", Json{{"group_id", "@TGS#302"}}, 119000, 0},
        {"group after 120 s", Json{{"group_id", "@TGS#302"}}, 121000, 10031},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // The previous case left the clock moved forward. Without this reset the third case would
        // send at 120000 and recall at 120001, when the message is 1 ms old, and the recall would
        // succeed.
        offsetMs = 0;
        const Json sent = send(10001, item.target, chatText(QStringLiteral("发错了")));
        const Json msgId = sent["data"]["message_msg_id"];
        // Tried while the message is new, so the refusal comes from who is asking and not from the
        // time limit. It must also leave the message in place for the sender's own attempt below.
        EXPECT_EQ(chatCodeOf(as(10002).call(QStringLiteral("revokeMessage"), Json{{"msg_id", msgId}})), 10033);
        offsetMs = item.afterMs;
        EXPECT_EQ(chatCodeOf(as(10001).call(QStringLiteral("revokeMessage"), Json{{"msg_id", msgId}})), item.code);
        if (item.code != 0)
            continue;
        // Pushes from earlier cases stay on record, so the wait matches on this message's id.
        EXPECT_FALSE(as(10002).waitPush(QStringLiteral("messageRevoked"), [&](const Json &d) { return d["msg_id"] == msgId; }).is_null());
        // Still within the time limit, so 10032 reports that the message was already recalled, not
        // that it is too old.
        EXPECT_EQ(chatCodeOf(as(10001).call(QStringLiteral("revokeMessage"), Json{{"msg_id", msgId}})), 10032);
        const Json seen = as(10002).call(QStringLiteral("getMessage"), Json{{"msg_id", msgId}})["data"];
        // A recalled message can still be fetched by its id: its status becomes 6 and its text is
        // empty.
        EXPECT_EQ(seen["message_status"], 6);
        EXPECT_EQ(chatMessageText(seen), QString());
    }
}

TEST_F(ChatMessagingTest, HistoryPagesNewestFirstAndLeavesHiddenMessagesOut)
{
    // Filled in sending order, oldest first, which is the reverse of how history returns them:
    // ids.at(1) is 第2条.
    QList<Json> ids;
    for (int i = 1; i <= 5; ++i)
        ids.append(send(10001, Json{{"receiver", "u10005"}}, chatText(QStringLiteral("第%1条").arg(i)))["data"]["message_msg_id"]);
    const Json first = as(10005).call(QStringLiteral("getHistoryMessageList"), Json{{"count", 2}, {"user_id", "u10001"}});
    ASSERT_EQ(first["data"].size(), 2u);
    EXPECT_EQ(chatMessageText(first["data"][0]), QStringLiteral("第5条"));
    // The first page held 第5条 and 第4条. The second is anchored on 第4条, which is itself left out,
    // and 第2条 is hidden, so of the three older messages 第3条 and 第1条 remain.
    const Json older = as(10005).call(QStringLiteral("getHistoryMessageList"),
        Json{{"count", 10}, {"user_id", "u10001"}, {"last_msg_id", first["data"][1]["message_msg_id"]},
            {"hidden_msg_ids", Json::array({ids.at(1)})}});
    ASSERT_EQ(older["data"].size(), 2u);
    EXPECT_EQ(chatMessageText(older["data"][0]), QStringLiteral("第3条"));
    EXPECT_EQ(chatMessageText(older["data"][1]), QStringLiteral("第1条"));
    // An anchor of another thread is refused.
    EXPECT_EQ(chatCodeOf(as(10005).call(QStringLiteral("getHistoryMessageList"),
                  Json{{"count", 10}, {"group_id", "@TGS#302"}, {"last_msg_id", ids.at(0)}})),
        6019);
    // The sample world's group history, and exactly the sequences asked for.
    const Json bySeq = as(10001).call(QStringLiteral("getHistoryMessageList"),
        Json{{"count", 10}, {"group_id", "@TGS#302"}, {"message_seq_list", Json::array({1, 3})}});
    // Asking for sequences 1 and 3 gives exactly those two, newest first; a count of 10 does not
    // add neighbours.
    ASSERT_EQ(bySeq["data"].size(), 2u);
    EXPECT_EQ(bySeq["data"][0]["message_seq"], 3);
    EXPECT_EQ(chatMessageText(bySeq["data"][1]), QStringLiteral("这周六吃什么？火锅还是烤肉？"));
}

TEST_F(ChatMessagingTest, PinsOrderTheConversationList)
{
    // By activity alone this group stands fourth in the sample world, so its first place below is
    // due to the pin.
    ASSERT_EQ(chatCodeOf(as(10001).call(QStringLiteral("pinConversation"), Json{{"conversation_id", "group_@TGS#303"}, {"is_pinned", true}})), 0);
    const Json page = as(10001).call(QStringLiteral("getConversationList"), Json{{"next_seq", "0"}})["data"];
    // All five conversations fit on one page, which is why the answer is already marked as
    // finished.
    ASSERT_EQ(page["conversation_list"].size(), 5u);
    EXPECT_EQ(page["is_finished"], true);
    EXPECT_EQ(page["conversation_list"][0]["conversation_id"], "group_@TGS#303");
    EXPECT_EQ(page["conversation_list"][0]["is_pinned"], true);
    EXPECT_EQ(page["conversation_list"][0]["show_name"], "读书会");
    EXPECT_TRUE(json::string(page["conversation_list"][0], "face_url").value_or(QString()).startsWith(harness->origin()));
    // Each id gets its own result: the second names no conversation in the list and yields 6020,
    // while the first is still deleted, leaving four of five.
    const Json deleted = as(10001).call(QStringLiteral("deleteConversationList"),
        Json{{"conversation_ids", Json::array({"c2c_u10002", "c2c_u10012"})}})["data"];
    EXPECT_EQ(deleted[0]["result_code"], 0);
    EXPECT_EQ(deleted[1]["result_code"], 6020);
    EXPECT_EQ(as(10001).call(QStringLiteral("getConversationList"))["data"]["conversation_list"].size(), 4u);
    EXPECT_EQ(as(10001).call(QStringLiteral("getTotalUnreadMessageCount"))["data"], 3);
}

// Newest activity first, whatever order the world's threads were seeded in; clients read each order key as the
// time the conversation last moved, in milliseconds.
TEST_F(ChatMessagingTest, TheConversationListFollowsTheLatestActivity)
{
    const auto listed = [&] {
        QList<std::pair<QString, qint64>> rows;
        // Kept in a named variable because the loop below walks a reference into it; looping over
        // the call's result directly would leave that reference pointing into a destroyed
        // temporary.
        const Json answer = as(10001).call(QStringLiteral("getConversationList"));
        // The type of the default decides the type that value() returns. A plain 0 would read the
        // key as int, which is too small for a time in milliseconds.
        for (const Json &row : answer["data"]["conversation_list"])
            rows.append({json::string(row, "conversation_id").value_or(QString()), row.value("order_key", qint64(0))});
        return rows;
    };
    const auto ids = [](const QList<std::pair<QString, qint64>> &rows) {
        QStringList found;
        for (const auto &row : rows)
            found << row.first;
        return found;
    };
    const QList<std::pair<QString, qint64>> seeded = listed();
    EXPECT_EQ(ids(seeded), (QStringList{QStringLiteral("c2c_u10002"), QStringLiteral("group_@TGS#302"),
                               QStringLiteral("group_@TGS#301"), QStringLiteral("group_@TGS#303"), QStringLiteral("c2c_u10003")}));
    ASSERT_FALSE(seeded.isEmpty());
    // 陈一舟's last message came 25 minutes ago.
    EXPECT_NEAR(static_cast<double>(times::nowMs() - seeded.front().second), 25 * 60 * 1000.0, 60 * 1000.0);

    // This group was fourth in the seeded order, and nothing is pinned in this test, so only the
    // new message can bring it to the front.
    ASSERT_EQ(chatCodeOf(send(10001, Json{{"group_id", "@TGS#303"}}, chatText(QStringLiteral("这本我也读完了")))), 0);
    const QList<std::pair<QString, qint64>> moved = listed();
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.front().first, QStringLiteral("group_@TGS#303"));
    EXPECT_GT(moved.front().second, seeded.front().second);
}

// The answering account reads and answers a C2C text, and answers in group 302 when mentioned.
TEST_F(ChatMessagingTest, TheAnsweringAccountReplies)
{
    send(10001, Json{{"receiver", "u10003"}}, chatText(QStringLiteral("你好呀")));
    EXPECT_FALSE(as(10001).waitPush(QStringLiteral("c2cReadReceipt")).is_null());
    const Json reply = as(10001).waitPush(QStringLiteral("newMessage"));
    ASSERT_TRUE(reply.is_object());
    EXPECT_EQ(reply["message"]["message_sender"], "u10003");
    EXPECT_EQ(chatMessageText(reply["message"]), QStringLiteral("你好呀！我是漫漫，很高兴认识你～今天过得怎么样？"));

    // The private reply above is also a newMessage; dropping it lets the last count cover the
    // group alone.
    as(10001).clearPushes();
    // Nobody is mentioned here, so the answering account should stay silent. The final count of
    // one shows that only the second text was answered.
    send(10001, Json{{"group_id", "@TGS#302"}}, chatText(QStringLiteral("大家周末想吃什么")));
    send(10001, Json{{"group_id", "@TGS#302"}}, chatText(QStringLiteral("@漫漫 想吃什么"), {QStringLiteral("u10003")}));
    const Json groupReply = as(10001).waitPush(QStringLiteral("newMessage"));
    ASSERT_TRUE(groupReply.is_object());
    EXPECT_EQ(groupReply["message"]["message_conv_id"], "@TGS#302");
    EXPECT_TRUE(chatMessageText(groupReply["message"]).startsWith(QStringLiteral("@林小雨 ")));
    // The reply mentions the asker in both ways: in its opening text and in the list of mentioned
    // users.
    EXPECT_EQ(groupReply["message"]["message_group_at_user_array"][0], "u10001");
    EXPECT_EQ(as(10001).pushCount(QStringLiteral("newMessage")), 1);
}

// An image goes up with a one-time ticket; the message carries the server's absolute URLs of it.
TEST_F(ChatMessagingTest, AnUploadedImageIsSentWithTheServersUrls)
{
    const Json ticket = as(10001).call(QStringLiteral("beginUpload"), Json{{"kind", "image"}, {"file_name", "cat.png"}})["data"];
    const QString uploadUrl = json::string(ticket, "upload_url").value_or(QString());
    EXPECT_EQ(uploadUrl, harness->origin() + QStringLiteral("/im/uploads"));
    const QByteArray png = chatPng(400, 200);
    // The ticket's token travels in a header, since the request body is nothing but the image's
    // bytes.
    const QList<QPair<QByteArray, QByteArray>> tokenHeader{{"X-Im-Upload-Token", json::string(ticket, "upload_token").value_or(QString()).toUtf8()}};
    // The body is sent with a generic content type, yet the answer knows the width of 400.
    const auto uploaded = harness->callRaw("POST", QStringLiteral("/im/uploads"), png, "application/octet-stream", {}, tokenHeader);
    ASSERT_EQ(uploaded.status, 200);
    const Json upload = uploaded.data();
    EXPECT_EQ(upload["width"], 400);
    // The ticket is spent.
    EXPECT_EQ(harness->callRaw("POST", QStringLiteral("/im/uploads"), png, "application/octet-stream", {}, tokenHeader).status, 401);

    // The message names only a path on the sender's machine. What ties it to the stored picture is
    // the upload_uuid passed beside it.
    Json message{{"message_elem_array", Json::array({Json{{"elem_type", 3}, {"image_elem_path", "/home/me/cat.png"}}})}};
    // Only its uploader may send it.
    EXPECT_EQ(chatCodeOf(send(10002, Json{{"receiver", "u10001"}}, message, Json{{"upload_uuid", upload["uuid"]}})), 6021);
    // The refused attempt by 10002 did not use up the upload: its owner can still send it with the
    // same uuid.
    const Json sent = send(10001, Json{{"receiver", "u10002"}}, message, Json{{"upload_uuid", upload["uuid"]}});
    ASSERT_EQ(chatCodeOf(sent), 0);
    const Json heard = as(10002).waitPush(QStringLiteral("newMessage"));
    const Json images = heard["message"]["message_elem_array"][0]["image_elem_list"];
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(heard["message"]["message_elem_array"][0]["image_elem_path"], ""); // the sender's path stays with the sender
    // Of the three versions, index 1 is the 198-pixel-wide thumbnail, and index 0 is the original,
    // whose bytes are compared below.
    EXPECT_EQ(images[1]["image_width"], 198);
    const QString url = json::string(images[0], "image_url").value_or(QString());
    ASSERT_TRUE(url.startsWith(harness->origin() + QStringLiteral("/media/")));
    // callRaw takes a path, so the origin is cut off the absolute URL first.
    const auto fetched = harness->callRaw("GET", url.mid(harness->origin().size()), {}, {});
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, png);

    // Not an image.
    const Json second = as(10001).call(QStringLiteral("beginUpload"), Json{{"kind", "image"}})["data"];
    // The first ticket is spent, so this uses a new one. With a valid ticket the answer is 400,
    // for the content, and not 401.
    EXPECT_EQ(harness->callRaw("POST", QStringLiteral("/im/uploads"), "plain text", "text/plain", {},
                  {{"X-Im-Upload-Token", json::string(second, "upload_token").value_or(QString()).toUtf8()}})
                  .status,
        400);
}

// A 1-bit palette picture keeps its colours in the thumbnail both sides' bubbles show.
TEST_F(ChatMessagingTest, AOneBitPalettePictureKeepsItsColoursInItsThumbnail)
{
    QImage stripes(400, 200, QImage::Format_Mono);
    // A Format_Mono image stores one bit per pixel, an index into this table: 0 is red and 1 is
    // blue.
    stripes.setColorTable({qRgb(220, 40, 40), qRgb(40, 40, 220)});
    // Alternating the index by column gives stripes one pixel wide, so shrinking 400 pixels to 198
    // has to combine or choose between the two colours throughout.
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2);
    QByteArray png;
    QBuffer out(&png);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && stripes.save(&out, "PNG"));

    const Json ticket = as(10001).call(QStringLiteral("beginUpload"), Json{{"kind", "image"}, {"file_name", "stripes.png"}})["data"];
    const auto uploaded = harness->callRaw("POST", QStringLiteral("/im/uploads"), png, "application/octet-stream", {},
        {{"X-Im-Upload-Token", json::string(ticket, "upload_token").value_or(QString()).toUtf8()}});
    ASSERT_EQ(uploaded.status, 200);
    Json message{{"message_elem_array", Json::array({Json{{"elem_type", 3}, {"image_elem_path", "/home/me/stripes.png"}}})}};
    ASSERT_EQ(chatCodeOf(send(10001, Json{{"receiver", "u10002"}}, message, Json{{"upload_uuid", uploaded.data()["uuid"]}})), 0);
    const Json images = as(10002).waitPush(QStringLiteral("newMessage"))["message"]["message_elem_array"][0]["image_elem_list"];
    ASSERT_EQ(images.size(), 3u);
    // Index 1 is the thumbnail; the original at index 0 would not show what scaling does to the
    // palette.
    const QString url = json::string(images[1], "image_url").value_or(QString());
    const auto fetched = harness->callRaw("GET", url.mid(harness->origin().size()), {}, {});
    ASSERT_EQ(fetched.status, 200);
    const QImage thumb = QImage::fromData(fetched.body);
    ASSERT_EQ(thumb.width(), 198);
    // Every pixel is a shade between the two colours: red and blue, never the black or white of a hatch.
    for (int y = 0; y < thumb.height(); y += 7)
        for (int x = 0; x < thumb.width(); x += 5) {
            const QRgb pixel = thumb.pixel(x, y);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Both colours have a green value of 40, and so does any blend of them, while white
            // has 255 and fails.
            ASSERT_LT(qGreen(pixel), 90);
            // Red plus blue is 260 for either colour and also for an even blend, 130 + 130. Black
            // gives 0 and fails.
            ASSERT_GT(qRed(pixel) + qBlue(pixel), 200);
        }
}

} // namespace
