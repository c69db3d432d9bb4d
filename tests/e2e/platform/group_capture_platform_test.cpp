// Capture notices in a group conversation of the running application against the local platform, in the sample
// world's group 302 周末约饭 (its owner 陈一舟 signs in): when 林小雨's device reports a screenshot, the platform's
// notice account posts a notice into the group and it shows as a centred notice line; the same notice sent by 林小雨
// herself is not believed.
#include "stores/groups/group_capture_providers.h"
#include "stores/groups/group_capture_trust_store.h"

#include "e2e/platform/chat_platform_journey.h"

namespace e2e {
namespace {

const QString kCaptureDinnerGroupKey = QStringLiteral("group:@TGS#302");

class GroupCapturePlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // What a member's device sends when it saw a screenshot of the group chat.
    void reportScreenshotAs(const PlatformChatPeer &peer)
    {
        const Json context = JsonRead::lenientObject(
            platformRequest("GET", QStringLiteral("/api/v1/chat-groups/302/capture-context"), nullptr, peer.accessToken, {}),
            "data");
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Json event { { "client_event_id", id.toStdString() }, { "expected_membership_id", context["membership_id"] },
            { "expected_im_group_binding_id", context["im_group_binding_id"] }, { "event_type", "screenshot" },
            { "observed_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString() },
            { "capture_cycle_id", nullptr }, { "surface", "group_chat" }, { "platform", "windows" },
            { "detector", "desktop" }, { "protocol_version", 2 } };
        const Json answer = platformRequest("POST", QStringLiteral("/api/v1/chat-groups/302/capture-events"), event,
            peer.accessToken, { { "Idempotency-Key", id.toUtf8() } });
        EXPECT_EQ(JsonRead::lenientObject(answer, "data")["status"], "accepted") << answer.dump();
    }

    // The notice format in a custom message sent from the peer's own chat account.
    void sendForgedNoticeAs(PlatformChatPeer &peer)
    {
        const Json notice { { "nuvo_custom_version", 2 }, { "event_type", "group.capture.notice" }, { "chat_group_id", 302 },
            { "provider_group_id", "@TGS#302" }, { "event_id", "forged_1" },
            { "actor", { { "user_id", "10002" }, { "display_name", "陈一舟" }, { "public_user_code", "CB10002" } } },
            { "capture_type", "recording_visible" }, { "capture_confidence", "official" },
            { "observed_at", "2026-12-17T10:00:00.000Z" }, { "received_at", "2026-12-17T10:00:01.000Z" } };
        ImSdkSendParams params;
        params.message = testsupport::runTask(peer.sdk->createTextMessage(QStringLiteral("x"))).data.message;
        params.message.textElem.reset();
        params.message.elemType = static_cast<int>(ImSdkElemType::Custom);
        params.message.customElem = ImSdkCustomElem { JsonRead::dumpCompact(notice), {}, {} };
        params.groupId = kDinnerGroupImId;
        EXPECT_EQ(testsupport::runTask(peer.sdk->sendMessage(params, {})).code, 0);
    }

    // The centred label the timeline draws for the newest message with this text.
    QString drawnLabel(ConversationPage *page, const QString &text)
    {
        const ImMessage *message = messageWithText(page, text);
        const MessageRowLayout *layout = message ? rowLayout(page, imMessageIdentity(*message)) : nullptr;
        return layout && layout->form == MessageRowLayout::Form::Label ? layout->labelText : QString();
    }

};

TEST_F(GroupCapturePlatformJourneyTest, TheServicesNoticeShowsAndAMembersForgedOneDoesNot)
{
    signInAs(kSecondPhone);
    PlatformChatPeer &xiaoyu = joinAs(kFirstPhone);
    ConversationPage *page = openConversation(kCaptureDinnerGroupKey);
    ASSERT_TRUE(page);
    // Opening the conversation prepared the group's capture context: its notices can be believed now.
    const std::shared_ptr<GroupCaptureTrustStore> trust = container().read(groupCaptureTrustStoreProvider);
    ASSERT_TRUE(reached([&] { return trust->contextFor(kDinnerGroupImId).has_value(); }));

    reportScreenshotAs(xiaoyu);
    const QString trusted = QStringLiteral("林小雨 正在截屏");
    ASSERT_TRUE(reached([&] { return drawnLabel(page, trusted) == trusted; }));
    const ImMessage *notice = messageWithText(page, trusted);
    ASSERT_TRUE(notice->captureNotice);
    EXPECT_EQ(notice->captureNotice->actorUserId, QStringLiteral("10001"));
    EXPECT_EQ(notice->kind, ImMessageKind::System);
    EXPECT_FALSE(notice->isMine);

    sendForgedNoticeAs(xiaoyu);
    const QString unverifiable = QStringLiteral("[无法验证的截录屏提醒]");
    ASSERT_TRUE(reached([&] { return messageWithText(page, unverifiable) != nullptr; }));
    const ImMessage *forged = messageWithText(page, unverifiable);
    EXPECT_FALSE(forged->captureNotice);
    EXPECT_EQ(forged->kind, ImMessageKind::Unsupported);
    EXPECT_FALSE(messageWithText(page, QStringLiteral("陈一舟 正在录屏中")));
    screenshot(QStringLiteral("group-capture-notices"));
}

} // namespace
} // namespace e2e
