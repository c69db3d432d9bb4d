/*
 * Checks how TencentImModelMapper turns SDK messages, conversations and read receipts into the
 * app's models. Small builders make valid SDK structs, and each test changes a few fields, so a
 * failed expectation points at one rule. The fixture shares one trust store between mapper and
 * tests, which lets a test switch the account and map again with the same mapper. Much of the
 * expected behaviour concerns poor input: blank strings, absent elements, negative numbers and
 * unknown types must end in a fallback, an empty optional or a rejection.
 */
#include "services/im/tencent_im_model_mapper.h"

#include "models/im/im_message_merge.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_types.h"
#include "platform/logging/log_recorder.h"
#include "stores/groups/group_capture_trust_store.h"
#include "support/fake_clock.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

// The capture payload spells this id out again as a literal, so the two have to change together.
const QString kMapperGroup = QStringLiteral("@TGS#cap");

// Without a group id this is a one-to-one message with alice as the peer; with one, userId stays
// empty, so only one of the two targets is set. The other message builders start from it and swap
// the element, which keeps their id, time and status valid.
ImSdkMessage textMessage(const QString &text, const QString &groupId = {})
{
    ImSdkMessage m;
    m.msgId = QStringLiteral("m-1");
    m.sender = QStringLiteral("alice");
    m.groupId = groupId;
    m.userId = groupId.isEmpty() ? QStringLiteral("alice") : QString();
    m.timestamp = 1'700'000'000;
    m.status = static_cast<int>(ImSdkMessageStatus::SendSucc);
    m.elemType = static_cast<int>(ImSdkElemType::Text);
    m.textElem = ImSdkTextElem { text };
    return m;
}

// The sender is a separate parameter because belief in a capture notice depends on who sent it,
// not on the actor named in the payload.
ImSdkMessage customMessage(const Json &payload, const QString &groupId, const QString &sender)
{
    ImSdkMessage m = textMessage({}, groupId);
    // The text element has to go, so that the custom element alone decides the content.
    m.textElem.reset();
    m.sender = sender;
    m.elemType = static_cast<int>(ImSdkElemType::Custom);
    m.customElem = ImSdkCustomElem { JsonRead::dumpCompact(payload), {}, {} };
    return m;
}

ImSdkMessage tipsMessage(ImSdkGroupTipsElem tips)
{
    ImSdkMessage m = textMessage({}, kMapperGroup);
    m.textElem.reset();
    m.elemType = static_cast<int>(ImSdkElemType::GroupTips);
    m.groupTipsElem = std::move(tips);
    return m;
}

// A type of nullopt gives a report element without a type, which is not the same as a message
// without a report element; both cases are tested.
ImSdkMessage reportMessage(std::optional<int> type)
{
    ImSdkMessage m = textMessage({}, kMapperGroup);
    m.textElem.reset();
    m.elemType = static_cast<int>(ImSdkElemType::GroupReport);
    m.groupReportElem = ImSdkGroupReportElem { type, kMapperGroup };
    return m;
}

// Nick and card are both possible sources of the display name; an empty nick lets a test see the
// card step in.
ImSdkGroupMemberInfo member(const QString &id, const QString &nick, const QString &card = {})
{
    return { id, nick, card, {} };
}

// The group ids agree with captureContext, and actor 1001 is the account the fixture signs in,
// which makes the notice the user's own. The capture type picks the wording, recording or
// screenshot.
Json captureNoticePayload(const char *captureType = "recording_visible")
{
    return Json { { "nuvo_custom_version", 2 }, { "event_type", "group.capture.notice" }, { "chat_group_id", 77 },
        { "provider_group_id", "@TGS#cap" }, { "event_id", "evt-9" },
        { "actor", { { "user_id", "1001" }, { "display_name", "小林" }, { "public_user_code", "CB9" } } },
        { "capture_type", captureType }, { "observed_at", "2024-05-01T04:00:00Z" },
        { "received_at", "2024-05-01T04:00:01Z" } };
}

// Lists capture_bot as the only trusted sender and covers kMapperGroup alone, so a test can step
// outside it by changing either the sender or the group.
GroupCaptureContext captureContext()
{
    GroupCaptureContext context;
    context.enabled = true;
    context.chatGroupId = 77;
    context.providerGroupId = kMapperGroup;
    context.membershipId = QStringLiteral("ms-1");
    context.imGroupBindingId = QStringLiteral("bind-1");
    context.trustedSenderAccounts = { QStringLiteral("capture_bot") };
    return context;
}

class TencentImModelMapperTest : public ::testing::Test {
protected:
    // Account first, context second: the test that switches accounts follows the same order and
    // registers the context again after the reset.
    TencentImModelMapperTest()
    {
        trust->resetForAccount(QStringLiteral("1001"));
        trust->remember(captureContext());
    }

    testsupport::FakeClock clock;
    std::shared_ptr<GroupCaptureTrustStore> trust = std::make_shared<GroupCaptureTrustStore>();
    // Declared last because members are initialised in declaration order and the mapper is built
    // from the clock and the trust store.
    TencentImModelMapper mapper { trust, clock };
};

TEST_F(TencentImModelMapperTest, SendTimesInSecondsOrMillisecondsAndTheirFallbacks)
{
    struct Row {
        std::optional<qint64> timestamp;
        std::optional<qint64> expectedMillis; // none: the fallback time
    };
    // Values up to 1'000'000'000'000 are multiplied by 1000, larger ones are taken as
    // milliseconds, so 1'700'000'000 and 1'700'000'000'000 give the same instant. The highest
    // accepted time is 8'640'000'000'000'000 ms; one more is refused, just like zero, a negative
    // number or no value.
    const Row rows[] = {
        { 1'700'000'000, 1'700'000'000'000 },
        { 1'000'000'000'000, 1'000'000'000'000'000 }, // the largest value still read as seconds
        { 1'700'000'000'000, 1'700'000'000'000 },
        { 8'640'000'000'000'000, 8'640'000'000'000'000 },
        { 8'640'000'000'000'001, std::nullopt },
        { 0, std::nullopt },
        { -5, std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.timestamp.value_or(-1));
        ImSdkMessage c2c = textMessage(QStringLiteral("hi"));
        c2c.timestamp = row.timestamp;
        ImSdkMessage group = textMessage(QStringLiteral("hi"), kMapperGroup);
        group.timestamp = row.timestamp;
        // The fallback depends on the conversation: a one-to-one message gets the default Instant,
        // a group message the current time of the clock.
        EXPECT_EQ(mapper.message(c2c).sentAt, row.expectedMillis ? Instant::fromMillis(*row.expectedMillis) : Instant());
        EXPECT_EQ(mapper.message(group).sentAt, row.expectedMillis ? Instant::fromMillis(*row.expectedMillis) : clock.now());
    }
}

TEST_F(TencentImModelMapperTest, ElementContents)
{
    // U+3000 is the ideographic space. Text made up of blanks alone counts as no text, so the
    // message ends as Unsupported.
    ImSdkMessage blank = textMessage(QStringLiteral("  \u3000 "));
    ImSdkMessage image = textMessage({});
    image.textElem.reset();
    image.elemType = static_cast<int>(ImSdkElemType::Image);
    // The thumbnail stands first in the list, so simply taking the first entry would fail. The
    // content must take its address and its size of 4000 by 2000 from the origin entry and the
    // trimmed thumbnail address from the 100 by 50 one. The file address is not usable and must
    // lose, although its 9000 by 9000 is the largest size.
    image.imageElem = ImSdkImageElem { QStringLiteral("/tmp/local.png"),
        { { 1, {}, QStringLiteral(" https://cdn/thumb.jpg "), 100, 50, {} },
            { 0, {}, QStringLiteral("https://cdn/origin.jpg"), 4000, 2000, {} },
            { 2, {}, QStringLiteral("file:///nope.jpg"), 9000, 9000, {} },
            { 2, {}, QStringLiteral("https://cdn/large.jpg"), 1000, 500, {} } } };
    ImSdkMessage imageWithoutUrl = image;
    // A local path alone gives no image content, yet the message keeps its Image kind.
    imageWithoutUrl.imageElem = ImSdkImageElem { QStringLiteral("/tmp/local.png"), {} };
    ImSdkMessage sound = textMessage({});
    // elemType still says Text here and for the file below: the content follows from which element
    // is set, not from the declared type.
    sound.textElem.reset();
    // The ftp address and the -1 are unusable and must become empty optionals, while the local
    // path and the 7 survive.
    sound.soundElem = ImSdkSoundElem { QStringLiteral("/rec/a.m4a"), {}, QStringLiteral("ftp://x"), {}, -1, 7 };
    ImSdkMessage file = textMessage({});
    file.textElem.reset();
    // The path is trimmed, the blank string counts as absent, and with no name to show the file
    // gets the placeholder name.
    file.fileElem = ImSdkFileElem { QStringLiteral(" /docs/a.pdf "), {}, QStringLiteral("  "), {}, {}, 2048 };
    ImSdkMessage remoteFile = file;
    remoteFile.fileElem->url = QStringLiteral("https://cdn/a.pdf");
    ImSdkMessage custom = customMessage(Json { { "kind", "card" } }, {}, QStringLiteral("alice"));

    EXPECT_EQ(mapper.message(blank).kind, ImMessageKind::Unsupported);
    EXPECT_EQ(mapper.message(blank).text, QStringLiteral("[暂不支持的消息类型]"));
    EXPECT_EQ(mapper.message(textMessage(QStringLiteral(" 你好 "))).text, QStringLiteral("你好"));

    const ImMessage mappedImage = mapper.message(image);
    EXPECT_EQ(mappedImage.kind, ImMessageKind::Image);
    EXPECT_EQ(mappedImage.text, QStringLiteral("[图片]"));
    EXPECT_EQ(mappedImage.image,
        (ImImageContent { QStringLiteral("https://cdn/origin.jpg"), QStringLiteral("https://cdn/thumb.jpg"), 4000, 2000 }));
    const ImMessage noUrl = mapper.message(imageWithoutUrl);
    EXPECT_EQ(noUrl.kind, ImMessageKind::Image);
    EXPECT_FALSE(noUrl.image);

    EXPECT_EQ(mapper.message(sound).voice,
        (ImVoiceContent { 7, std::nullopt, QStringLiteral("/rec/a.m4a"), std::nullopt }));
    EXPECT_EQ(mapper.message(sound).text, QStringLiteral("[语音]"));
    EXPECT_EQ(mapper.message(file).file,
        (ImFileContent { QStringLiteral("未命名文件"), 2048, std::nullopt, QStringLiteral("/docs/a.pdf") }));
    // For a file the remote address replaces the local path: once the url is usable, localPath is
    // empty.
    EXPECT_EQ(mapper.message(remoteFile).file->url, QStringLiteral("https://cdn/a.pdf"));
    EXPECT_FALSE(mapper.message(remoteFile).file->localPath);
    EXPECT_EQ(mapper.message(custom).kind, ImMessageKind::Unsupported);
}

TEST_F(TencentImModelMapperTest, GroupTipsAndReports)
{
    // The last argument holds pairs of a change type and its value; it matters for tips of type 7
    // only.
    const auto tips = [](int type, std::optional<ImSdkGroupMemberInfo> op, QList<ImSdkGroupMemberInfo> members,
                          QList<ImSdkGroupChangeInfo> changes = {}) {
        return ImSdkGroupTipsElem { type, kMapperGroup, std::move(op), std::move(members), std::move(changes) };
    };
    struct Row {
        const char *why;
        ImSdkGroupTipsElem tips;
        // A missing operator reads 群主 and missing targets read 群成员. Several targets are joined
        // with 、, and names are trimmed, so " 老王 " appears as 老王.
        QString text;
        // True for tips that become a management notice: admins set or removed, and the owner
        // changed. The others are plain system text.
        bool hasNotice;
    };
    // A type 7 tip is an owner transfer only if its changes include type 5, whose value is the new
    // owner's id. With u9 the name 新人 is found among the members; u7 is not listed, so the text
    // says 新群主. With change type 1 alone it remains a general information update.
    const Row rows[] = {
        { "admin set without members", tips(5, member("op", " 老王 "), {}), "老王将群成员设为管理员", true },
        { "no operator", tips(5, std::nullopt, { member("u1", "", "名片一") }), "群主将名片一设为管理员", true },
        { "admin removed", tips(6, member("op", "", "管家"), { member("u1", "甲"), member("u2", "乙") }),
            "管家取消了甲、乙的管理员身份", true },
        { "owner transfer", tips(7, member("op", "老王"), { member("u9", "新人") }, { { 1, "n" }, { 5, "u9" } }),
            "老王将群主转让给了新人", true },
        { "owner transfer to someone unlisted", tips(7, member("op", "老王"), {}, { { 5, "u7" } }),
            "老王将群主转让给了新群主", true },
        { "other information change", tips(7, member("op", "老王"), {}, { { 1, "name" } }), "群资料已更新", false },
        { "join", tips(1, member("op", "老王"), { member("u1", "甲") }), "新成员加入群聊", false },
        { "pinned", tips(10, std::nullopt, {}), "已置顶一条群消息", false },
        { "unknown", tips(42, std::nullopt, {}), "群聊动态", false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        const ImMessage mapped = mapper.message(tipsMessage(row.tips));
        EXPECT_EQ(mapped.kind, ImMessageKind::System);
        EXPECT_EQ(mapped.text, row.text);
        EXPECT_EQ(mapped.managementNotice.has_value(), row.hasNotice);
    }
    // Rows are picked by index, here the transfer to u9 and below the first admin row, so new rows
    // belong at the end of the table.
    const ImMessage transfer = mapper.message(tipsMessage(rows[3].tips));
    EXPECT_EQ(transfer.managementNotice->kind, QStringLiteral("transfer"));
    EXPECT_EQ(transfer.managementNotice->targets, (QList<ImGroupNoticePerson> { { "u9", "新人" } }));
    // The label is built again from the stored people through a name resolver. This one returns
    // the id itself, so op and u9 stand where the names were.
    EXPECT_EQ(transfer.managementNotice->label([](const QString &id, const QString &) { return id; }),
        QStringLiteral("op将群主转让给了u9"));
    // A tips message that lost its element reads the same as a tip of unknown type.
    ImSdkMessage withoutElement = tipsMessage(rows[0].tips);
    withoutElement.groupTipsElem.reset();
    EXPECT_EQ(mapper.message(withoutElement).text, QStringLiteral("群聊动态"));

    EXPECT_EQ(mapper.message(reportMessage(5)).text, QStringLiteral("群聊已解散"));
    EXPECT_EQ(mapper.message(reportMessage(24)).text, QStringLiteral("收到待审核的群聊邀请"));
    // An unknown report type and an absent one share the generic text, so a new type from the
    // provider still shows something.
    EXPECT_EQ(mapper.message(reportMessage(99)).text, QStringLiteral("群系统通知"));
    EXPECT_EQ(mapper.message(reportMessage(std::nullopt)).text, QStringLiteral("群系统通知"));
    // Hiding rests on the type inside the report element. Type 6 is hidden, but the same report
    // without its element is included, and so is an element without a type: in doubt the message
    // stays visible.
    for (int hidden : { 6, 8, 11, 15, 20, 21 })
        EXPECT_FALSE(mapper.shouldIncludeMessage(reportMessage(hidden))) << hidden;
    EXPECT_TRUE(mapper.shouldIncludeMessage(reportMessage(5)));
    EXPECT_TRUE(mapper.shouldIncludeMessage(reportMessage(std::nullopt)));
    ImSdkMessage reportWithoutElement = reportMessage(6);
    reportWithoutElement.groupReportElem.reset();
    EXPECT_TRUE(mapper.shouldIncludeMessage(reportWithoutElement));
}

TEST_F(TencentImModelMapperTest, CaptureNoticesAreBelievedOnlyFromTrustedSenders)
{
    // The accepted case: a listed sender, in a group whose context is remembered, with a payload
    // that names that same group. The rejected rows further down each depart from it.
    const ImMessage trusted = mapper.message(customMessage(captureNoticePayload(), kMapperGroup, "capture_bot"));
    EXPECT_EQ(trusted.kind, ImMessageKind::System);
    EXPECT_EQ(trusted.text, QStringLiteral("小林 正在录屏中"));
    EXPECT_EQ(trusted.captureNotice, (ImGroupCaptureNotice { "evt-9", "1001", "小林", "recording_visible" }));
    EXPECT_TRUE(trusted.isMine); // the actor is the signed-in user
    // The identity uses the event id and not the message id m-1, so two messages that carry the
    // same event in this group share one identity.
    EXPECT_EQ(imMessageIdentity(trusted), QStringLiteral("group:@TGS#cap:capture:evt-9"));

    const ImMessage screenshot = mapper.message(customMessage(captureNoticePayload("screenshot"), kMapperGroup, "capture_bot"));
    EXPECT_EQ(screenshot.text, QStringLiteral("小林 正在截屏"));
    // The context is remembered again after the switch, so only the account differs: actor 1001 is
    // no longer the signed-in user 2002, and isMine turns false.
    trust->resetForAccount(QStringLiteral("2002"));
    trust->remember(captureContext());
    EXPECT_FALSE(mapper.message(customMessage(captureNoticePayload(), kMapperGroup, "capture_bot")).isMine);

    // Without a store no sender can be checked, and the notice is refused even when it comes from
    // capture_bot.
    TencentImModelMapper withoutStore(nullptr, clock);
    GroupCaptureTrustStore emptyStore;
    const QString unverifiable = QStringLiteral("[无法验证的截录屏提醒]");
    // A refused notice is not dropped: it stays in the chat as an Unsupported message with a fixed
    // text and without captureNotice. A one-to-one chat never qualifies, not even for the older
    // version 1 payload.
    const std::pair<const char *, ImMessage> rejected[] = {
        { "untrusted sender", mapper.message(customMessage(captureNoticePayload(), kMapperGroup, "mallory")) },
        { "no store", withoutStore.message(customMessage(captureNoticePayload(), kMapperGroup, "capture_bot")) },
        { "no context for the group",
            mapper.message(customMessage(captureNoticePayload(), QStringLiteral("@TGS#other"), "capture_bot")) },
        { "one-to-one", mapper.message(customMessage(captureNoticePayload(), {}, "capture_bot")) },
        { "legacy payload one-to-one",
            mapper.message(customMessage(Json { { "nuvo_custom_version", 1 }, { "event_type", "group.screenshot" } },
                {}, "alice")) },
    };
    for (const auto &[why, message] : rejected) {
        SCOPED_TRACE(why);
        EXPECT_EQ(message.kind, ImMessageKind::Unsupported);
        EXPECT_EQ(message.text, unverifiable);
        EXPECT_FALSE(message.captureNotice);
    }

    // This version 1 payload names no actor, so the sentence uses the SDK sender, trimmed from "
    // acc_7 " to acc_7, with 你 in front when the message is the user's own. The sender is not on
    // the trusted list, and the text only says that a device reported it. An empty sender reads
    // 未知发送者.
    ImSdkMessage legacy = customMessage(
        Json { { "nuvo_custom_version", 1 }, { "event_type", "group.recording.stopped" } }, kMapperGroup, " acc_7 ");
    legacy.isSelf = true;
    EXPECT_EQ(mapper.message(legacy).text, QStringLiteral("旧版设备提醒：你（acc_7） 的设备曾报告录屏结束"));
    legacy.isSelf = false;
    legacy.sender.clear();
    EXPECT_EQ(mapper.message(legacy).text, QStringLiteral("旧版设备提醒：未知发送者 的设备曾报告录屏结束"));
    EXPECT_EQ(mapper.message(legacy).kind, ImMessageKind::System);
}

TEST_F(TencentImModelMapperTest, RecalledMessagesDropTheirContent)
{
    ImSdkMessage sdk = textMessage(QStringLiteral("@小明 看这个"), kMapperGroup);
    sdk.status = static_cast<int>(ImSdkMessageStatus::LocalRevoked);
    sdk.groupAtUserList = { QStringLiteral("im_2") };
    // The mention entry starts at offset 0 and is 3 long, which covers @小明 at the start of the
    // text.
    sdk.cloudCustomData = QStringLiteral(
        R"({"im_meta_version":1,"reply_to":{"provider_message_id":"m0","sender_im_user_id":"bob","message_kind":"text","sent_at":"2024-05-01T04:00:00.000Z","preview":"x"},"mentions":[[0,3,2,"im_2"]]})");
    // The same message with a sent status must yield the reply and the mention. Otherwise the
    // empty fields checked on the recalled one would prove nothing.
    const ImMessage live = mapper.message([&] {
        ImSdkMessage copy = sdk;
        copy.status = static_cast<int>(ImSdkMessageStatus::SendSucc);
        return copy;
    }());
    ASSERT_TRUE(live.replyTo);
    ASSERT_EQ(live.mentions.size(), 1);

    const ImMessage recalled = mapper.message(sdk);
    EXPECT_EQ(recalled.kind, ImMessageKind::System);
    EXPECT_EQ(recalled.text, QStringLiteral("消息已撤回"));
    // A recall is not a delivery failure: the state stays Sent, and visibility is what marks the
    // recall.
    EXPECT_EQ(recalled.deliveryState, ImMessageDeliveryState::Sent);
    EXPECT_EQ(recalled.visibility, ImMessageVisibility::Recalled);
    EXPECT_FALSE(recalled.replyTo);
    EXPECT_FALSE(recalled.share);
    EXPECT_TRUE(recalled.mentions.isEmpty());
    EXPECT_TRUE(recalled.mentionedImUserIds.isEmpty());
    // Applying asRecalled to the mapped result must change nothing, so the mapper and the model
    // agree on what a recall strips.
    EXPECT_EQ(recalled.asRecalled(), recalled);

    // With a sent status this very payload and sender give a capture notice; the recall takes
    // precedence over the trust.
    ImSdkMessage recalledNotice = customMessage(captureNoticePayload(), kMapperGroup, "capture_bot");
    recalledNotice.status = static_cast<int>(ImSdkMessageStatus::LocalRevoked);
    EXPECT_FALSE(mapper.message(recalledNotice).captureNotice);
}

TEST_F(TencentImModelMapperTest, MessageFields)
{
    ImSdkMessage sdk = textMessage(QStringLiteral("hello"), kMapperGroup);
    // The list becomes blank, u0, u0, u1 and so on. Blanks and repeats must go before the cut to
    // 30, which then ends at u29. If the first 30 raw entries were taken and cleaned afterwards,
    // only 28 would be left, ending at u27.
    for (int i = 0; i < 40; ++i)
        sdk.groupAtUserList << QStringLiteral(" u%1 ").arg(i);
    sdk.groupAtUserList.insert(0, QStringLiteral("   "));
    sdk.groupAtUserList.insert(2, QStringLiteral("u0"));
    // A blank nickname counts as absent, so the trimmed group card becomes the sender name.
    sdk.nickName = QStringLiteral("  ");
    sdk.nameCard = QStringLiteral(" 群名片 ");
    sdk.faceUrl = QStringLiteral(" https://cdn/face.png ");
    // A negative sequence becomes an empty optional instead of being passed on as a number.
    sdk.seq = -1;
    sdk.random = 12;
    sdk.isPeerRead = true;
    sdk.needReadReceipt = true;
    const ImMessage group = mapper.message(sdk);
    ASSERT_EQ(group.mentionedImUserIds.size(), 30);
    EXPECT_EQ(group.mentionedImUserIds.first(), QStringLiteral("u0"));
    EXPECT_EQ(group.mentionedImUserIds.last(), QStringLiteral("u29"));
    EXPECT_EQ(group.senderName, QStringLiteral("群名片"));
    EXPECT_EQ(group.senderAvatarUrl, QStringLiteral("https://cdn/face.png"));
    EXPECT_EQ(group.sequence, std::nullopt);
    EXPECT_EQ(group.random, 12);
    // Each flag counts in one kind of chat only: peerRead in one-to-one chats, needsReadReceipt in
    // groups. Both are set in both messages here to show that the other kind ignores them.
    EXPECT_EQ(group.peerRead, std::nullopt);
    EXPECT_TRUE(group.needsReadReceipt);
    EXPECT_EQ(group.conversationKey, ImConversationKey::group(kMapperGroup));

    ImSdkMessage c2c = textMessage(QStringLiteral("hi"));
    // Without a provider id the local id takes its place, so the message still has something to be
    // found by.
    c2c.msgId.clear();
    c2c.localMsgId = QStringLiteral("local-7");
    c2c.isPeerRead = false;
    c2c.needReadReceipt = true;
    c2c.isSelf = true;
    const ImMessage mappedC2c = mapper.message(c2c);
    EXPECT_EQ(mappedC2c.id, QStringLiteral("local-7"));
    // In a one-to-one chat false is a real answer and differs from the empty optional a group
    // message gets.
    EXPECT_EQ(mappedC2c.peerRead, false);
    EXPECT_FALSE(mappedC2c.needsReadReceipt);
    EXPECT_TRUE(mappedC2c.isMine);
    EXPECT_EQ(mappedC2c.conversationKey, ImConversationKey::c2c(QStringLiteral("alice")));

    // Plain numbers pin the SDK values independently of the enum. Codes 4 and 5 and a missing
    // status become Unknown and not Failed.
    const std::pair<std::optional<int>, ImMessageDeliveryState> states[] = {
        { 1, ImMessageDeliveryState::Sending }, { 2, ImMessageDeliveryState::Sent },
        { 3, ImMessageDeliveryState::Failed }, { 4, ImMessageDeliveryState::Unknown },
        { 5, ImMessageDeliveryState::Unknown }, { 6, ImMessageDeliveryState::Sent },
        { std::nullopt, ImMessageDeliveryState::Unknown },
    };
    for (const auto &[status, state] : states) {
        c2c.status = status;
        EXPECT_EQ(mapper.message(c2c).deliveryState, state) << status.value_or(0);
    }
}

TEST_F(TencentImModelMapperTest, MetadataIsReadOnlyWhereItApplies)
{
    const QString share = QStringLiteral(
        R"({"im_meta_version":1,"share":{"version":1,"type":"post","id":"12","origin":"https://example.com"}})");
    ImSdkMessage text = textMessage(QStringLiteral("看看这个"));
    text.cloudCustomData = share;
    // Carries the same metadata as the text message, so only the kind of content can explain why
    // the share is missing.
    ImSdkMessage image = text;
    image.textElem.reset();
    image.imageElem = ImSdkImageElem { QStringLiteral("https://cdn/a.png"), {} };
    EXPECT_EQ(mapper.message(text).share->id, QStringLiteral("12"));
    EXPECT_FALSE(mapper.message(image).share);

    // Mentions need the SDK's group mention list, whatever the metadata says.
    ImSdkMessage mention = textMessage(QStringLiteral("@小明 你好"), kMapperGroup);
    mention.cloudCustomData = QStringLiteral(R"({"im_meta_version":1,"mentions":[[0,3,2,"im_2"]]})");
    EXPECT_TRUE(mapper.message(mention).mentions.isEmpty());
    mention.groupAtUserList = { QStringLiteral("im_2") };
    // The metadata holds no name. It is cut from the text: offset 0 and length 3 give @小明, and the
    // entity keeps 小明 without the sign.
    EXPECT_EQ(mapper.message(mention).mentions,
        (QList<ImMentionEntity> { { 2, QStringLiteral("im_2"), QStringLiteral("小明"), 0, 3 } }));
}

// Any type other than 2 gets the one-to-one form, type 3 included. A type 3 conversation thus has
// a usable id and user, and its rejection can only come from the type.
ImSdkConversation sdkConversation(int type, const QString &target)
{
    ImSdkConversation c;
    c.type = type;
    c.conversationId = (type == 2 ? QStringLiteral("group_") : QStringLiteral("c2c_")) + target;
    if (type == 2)
        c.groupId = target;
    else
        c.userId = target;
    return c;
}

TEST_F(TencentImModelMapperTest, ConversationsAreRejectedWithALogLineAndASyncRequest)
{
    LogRecorder logs;
    ImSdkConversation system = sdkConversation(1, QStringLiteral("x"));
    // The system conversation, recognised after trimming, is refused quietly: asking for a sync
    // because of it would be pointless, as it is refused by its id.
    system.conversationId = QStringLiteral(" @TIM#SYSTEM ");
    EXPECT_FALSE(mapper.conversation(system));
    EXPECT_FALSE(mapper.shouldRequestSyncAfterRejectedConversation(system));

    // A blank group id, an empty user id and an unknown type: each leaves no valid key, and each
    // should ask for a sync.
    const ImSdkConversation rejected[] = { sdkConversation(2, QStringLiteral("  ")),
        sdkConversation(1, QString()), sdkConversation(3, QStringLiteral("x")) };
    for (const ImSdkConversation &conversation : rejected) {
        EXPECT_FALSE(mapper.conversation(conversation));
        EXPECT_TRUE(mapper.shouldRequestSyncAfterRejectedConversation(conversation));
    }
    // Exactly three lines for three rejections. The system conversation adds none, and neither do
    // the calls that ask whether to sync.
    EXPECT_EQ(logs.lines(QStringLiteral("im.conversations")),
        QStringList(3, QStringLiteral("conversation_mapping_rejected error=ImConversationRejected")));
}

TEST_F(TencentImModelMapperTest, ConversationFields)
{
    ImSdkConversation group = sdkConversation(2, QStringLiteral(" @TGS#g "));
    group.showName = QStringLiteral(" 周末群 ");
    group.faceUrl = QStringLiteral("  ");
    group.unreadCount = 4;
    group.isPinned = true;
    group.orderKey = 1'700'000'100;
    // One entry with at type 3 is enough to set the mention flag, although the other has type 2.
    group.groupAtInfoList = { { 1, 2 }, { 2, 3 } };
    group.lastMessage = textMessage(QStringLiteral(" 晚上见 "), QStringLiteral("@TGS#g"));
    const ImConversation mapped = *mapper.conversation(group);
    EXPECT_EQ(mapped.key, ImConversationKey::group(QStringLiteral("@TGS#g")));
    // The title keeps the spaces of showName, unlike the key and the preview, which are trimmed. A
    // showName of blanks alone is replaced by the user id, as the bob case below shows.
    EXPECT_EQ(mapped.title, QStringLiteral(" 周末群 "));
    EXPECT_EQ(mapped.unreadCount, 4);
    EXPECT_FALSE(mapped.avatarUrl);
    EXPECT_EQ(mapped.lastMessageText, QStringLiteral("晚上见"));
    EXPECT_EQ(mapped.lastMessageAt, Instant::fromMillis(1'700'000'000'000));
    // updatedAt follows the last message and sortAt the order key, which is in seconds. The two
    // lie 100 seconds apart, so mixing them up would be noticed.
    EXPECT_EQ(mapped.updatedAt, Instant::fromMillis(1'700'000'000'000));
    EXPECT_EQ(mapped.sortAt, Instant::fromMillis(1'700'000'100'000));
    EXPECT_TRUE(mapped.isPinned);
    EXPECT_TRUE(mapped.hasUnreadMention);

    struct MentionRow {
        int type;
        int atType;
        bool expected;
    };
    // At types 1 and 3 count as a mention of the user, type 2 on its own does not, and a
    // one-to-one chat has no mention flag even with type 1.
    for (const MentionRow row : { MentionRow { 2, 1, true }, MentionRow { 2, 2, false }, MentionRow { 2, 3, true },
             MentionRow { 1, 1, false } }) {
        ImSdkConversation c = sdkConversation(row.type, QStringLiteral("t"));
        c.groupAtInfoList = { { 1, row.atType } };
        EXPECT_EQ(mapper.conversation(c)->hasUnreadMention, row.expected) << row.type << row.atType;
    }

    ImSdkConversation c2c = sdkConversation(1, QStringLiteral(" bob "));
    c2c.showName = QStringLiteral("   ");
    c2c.faceUrl = QStringLiteral(" https://cdn/b.png ");
    const ImConversation bare = *mapper.conversation(c2c);
    EXPECT_EQ(bare.title, QStringLiteral("bob"));
    EXPECT_EQ(bare.avatarUrl, QStringLiteral("https://cdn/b.png"));
    // With neither a last message nor an order key the fields stay empty instead of holding a
    // made-up time.
    EXPECT_FALSE(bare.lastMessageText);
    EXPECT_FALSE(bare.updatedAt);
    EXPECT_FALSE(bare.sortAt);

    c2c.orderKey = 1'700'000'050;
    // With no last message, updatedAt falls back on the order key and equals sortAt.
    const ImConversation byOrderKey = *mapper.conversation(c2c);
    EXPECT_EQ(byOrderKey.updatedAt, Instant::fromMillis(1'700'000'050'000));
    EXPECT_EQ(byOrderKey.sortAt, Instant::fromMillis(1'700'000'050'000));

    struct PreviewRow {
        const char *why;
        ImSdkMessage last;
        std::optional<QString> text;
    };
    ImSdkMessage recalled = textMessage(QStringLiteral("秘密"));
    recalled.status = static_cast<int>(ImSdkMessageStatus::LocalRevoked);
    // A hidden report leaves the preview empty, but the conversation itself is still mapped. The
    // capture notice comes from a trusted sender and group, yet the preview shows the unsupported
    // text where message() would give 小林 正在录屏中.
    const PreviewRow previews[] = {
        { "hidden report", reportMessage(6), std::nullopt },
        { "shown report", reportMessage(5), QStringLiteral("群聊已解散") },
        { "recalled", recalled, QStringLiteral("消息已撤回") },
        { "capture notice", customMessage(captureNoticePayload(), kMapperGroup, "capture_bot"),
            QStringLiteral("[暂不支持的消息类型]") },
    };
    for (const PreviewRow &row : previews) {
        SCOPED_TRACE(row.why);
        c2c.lastMessage = row.last;
        EXPECT_EQ(mapper.conversation(c2c)->lastMessageText, row.text);
    }
}

TEST_F(TencentImModelMapperTest, ConversationKeysFromProviderIds)
{
    // The prefix decides the kind and is case-sensitive, so C2C_alice gives no key. Spaces around
    // the id and right after the prefix are trimmed, and a prefix with nothing behind it is
    // refused.
    const std::pair<QString, std::optional<ImConversationKey>> rows[] = {
        { QStringLiteral(" c2c_alice "), ImConversationKey::c2c(QStringLiteral("alice")) },
        { QStringLiteral("group_@TGS#1"), ImConversationKey::group(QStringLiteral("@TGS#1")) },
        { QStringLiteral("group_ @TGS#1"), ImConversationKey::group(QStringLiteral("@TGS#1")) },
        { QStringLiteral("c2c_   "), std::nullopt },
        { QStringLiteral("group_"), std::nullopt },
        { QStringLiteral("alice"), std::nullopt },
        { QStringLiteral("C2C_alice"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto &[id, key] : rows)
        EXPECT_EQ(TencentImModelMapper::conversationKeyFromProviderId(id), key) << id.toStdString();
}

TEST_F(TencentImModelMapperTest, ReadReceipts)
{
    // Ids are trimmed; a blank group or message id or a negative count drops the receipt. Counts
    // of zero are valid, so m4 stays.
    const QList<ImGroupReadReceipt> group = mapper.groupReadReceipts({ { QStringLiteral(" g1 "), QStringLiteral(" m1 "), 3, 2 },
        { QStringLiteral("g1"), QStringLiteral(" "), 1, 1 }, { QStringLiteral(""), QStringLiteral("m2"), 1, 1 },
        { QStringLiteral("g1"), QStringLiteral("m3"), -1, 1 }, { QStringLiteral("g1"), QStringLiteral("m4"), 0, 0 } });
    EXPECT_EQ(group, (QList<ImGroupReadReceipt> { { "g1", "m1", 3, 2 }, { "g1", "m4", 0, 0 } }));

    // bob appears twice, once with spaces. Both receipts merge into one that keeps the later time,
    // 1'700'000'200, at the place of his first entry. The zero time and the blank user are
    // dropped.
    const QList<ImSdkC2cReadReceipt> laterFirst { { QStringLiteral("bob"), 1'700'000'200 },
        { QStringLiteral("carol"), 1'700'000'000 }, { QStringLiteral(" bob "), 1'700'000'100 },
        { QStringLiteral("dave"), 0 }, { QStringLiteral(" "), 1'700'000'000 } };
    const QList<ImC2cReadReceipt> expected { { "bob", Instant::fromMillis(1'700'000'200'000) },
        { "carol", Instant::fromMillis(1'700'000'000'000) } };
    EXPECT_EQ(mapper.c2cReadReceipts(laterFirst), expected);
    QList<ImSdkC2cReadReceipt> laterLast = laterFirst;
    // Now bob's earlier receipt comes first. The result must be the same, so the later time wins
    // by value and not by position.
    std::swap(laterLast[0], laterLast[2]);
    EXPECT_EQ(mapper.c2cReadReceipts(laterLast), expected);
}

} // namespace
