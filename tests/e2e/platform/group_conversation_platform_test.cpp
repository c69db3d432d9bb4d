// A group conversation of the running application against the local platform, in the sample world's group 302
// 周末约饭 (its owner 陈一舟 signs in; 林小雨 writes from a client of her own): a member's message arriving live and
// its read receipt, a mention picked from the member panel that the answering account answers, a reply, a pin and
// a recall.
#include "components/messages/conversation_composer_reply_bar.h"
#include "components/messages/conversation_mention_panel.h"
#include "components/messages/group_pinned_message_banner.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include "e2e/platform/chat_platform_journey.h"

namespace e2e {
namespace {

const QString kDinnerGroupKey = QStringLiteral("group:@TGS#302");

class GroupConversationPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // 陈一舟 in group 302's conversation, opened from the messages tab.
    ConversationPage *openDinnerGroup()
    {
        ConversationPage *page = openConversation(kDinnerGroupKey);
        if (page && !reached([page] { return messageWithText(page, QStringLiteral("那就定了，周六中午十二点，我来订位。")); }))
            return nullptr;
        return page;
    }
};

TEST_F(GroupConversationPlatformJourneyTest, AMembersMessageArrivesAndItsReadReceiptReachesTheSender)
{
    signInAs(kSecondPhone);
    PlatformChatPeer &xiaoyu = joinAs(kFirstPhone);
    ConversationPage *page = openDinnerGroup();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->state().load().state().error);

    ImSdkSendParams params;
    const QString text = QStringLiteral("我可能晚到十分钟");
    params.message = testsupport::runTask(xiaoyu.sdk->createTextMessage(text)).data.message;
    params.groupId = kDinnerGroupImId;
    params.needReadReceipt = true;
    const auto sent = testsupport::runTask(xiaoyu.sdk->sendMessage(params, {}));
    ASSERT_EQ(sent.code, 0);
    ASSERT_TRUE(reached([&] { return messageWithText(page, text) != nullptr; }));
    EXPECT_EQ(messageWithText(page, text)->senderId, kXiaoyuImId);
    // Shown in the open conversation: read, and the sender hears it.
    ASSERT_TRUE(reached([&] {
        return std::any_of(xiaoyu.recorder.groupReceipts.cbegin(), xiaoyu.recorder.groupReceipts.cend(),
            [&](const ImSdkGroupReadReceipt &receipt) { return receipt.msgId == sent.data.msgId && receipt.readCount >= 1; });
    }));
}

TEST_F(GroupConversationPlatformJourneyTest, AMentionPickedFromTheMemberPanelIsAnsweredByTheMentionedAccount)
{
    signInAs(kSecondPhone);
    ConversationPage *page = openDinnerGroup();
    ASSERT_TRUE(page);

    QWidget *input = page->composer()->input();
    QKeyEvent at(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("@"));
    QApplication::sendEvent(input, &at);
    ASSERT_TRUE(reached([&] { return page->mentionPanel()->isVisible() && page->mentionPanel()->candidateCount() >= 3; }));
    QWidget *manman = nullptr;
    ASSERT_TRUE(reached([&] {
        manman = page->mentionPanel()->findChild<QWidget *>(QStringLiteral("im_mention_candidate_10003"));
        return manman && manman->isVisible();
    }));
    screenshot(QStringLiteral("group-mention-panel"));
    QTest::mouseClick(manman, Qt::LeftButton, {}, manman->rect().center());
    ASSERT_TRUE(reached([&] { return !page->mentionPanel()->isVisible(); }));
    ASSERT_EQ(page->mentionController()->mentions().size(), 1);
    const qsizetype before = page->state().history().state().messages.size();
    typeAndSend(page, QStringLiteral("周六几点到？"));
    ASSERT_TRUE(reached([&] { return showsSent(page, QStringLiteral("@漫漫 周六几点到？")); }));
    // 漫漫 answers in the group when a text mentions her.
    ASSERT_TRUE(reached([&] {
        const QList<ImMessage> &messages = page->state().history().state().messages;
        return messages.size() > before + 1 && messages.last().senderId == kManmanImId;
    }));
    screenshot(QStringLiteral("group-mention-answered"));
}

TEST_F(GroupConversationPlatformJourneyTest, TheOwnerRepliesPinsAndRecallsInTheGroup)
{
    signInAs(kSecondPhone);
    PlatformChatPeer &xiaoyu = joinAs(kFirstPhone);
    ConversationPage *page = openDinnerGroup();
    ASSERT_TRUE(page);

    const QString wish = QStringLiteral("好呀好呀，我想吃牛肉丸！");
    ASSERT_TRUE(messageWithText(page, wish));
    chooseAction(page, imMessageIdentity(*messageWithText(page, wish)), QStringLiteral("回复"));
    ASSERT_TRUE(reached([&] { return shown<ConversationComposerReplyBar>(window.get()) != nullptr; }));
    const QString answer = QStringLiteral("牛肉丸管够");
    typeAndSend(page, answer);
    ASSERT_TRUE(reached([&] { return xiaoyu.heardText(answer); }));
    EXPECT_TRUE(xiaoyu.recorder.received.last().cloudCustomData.contains(QStringLiteral("reply_to")));
    ASSERT_TRUE(reached([&] { return showsSent(page, answer); }));

    // The owner pins the plan: the banner above the timeline shows it.
    const QString plan = QStringLiteral("那就定了，周六中午十二点，我来订位。");
    chooseAction(page, imMessageIdentity(*messageWithText(page, plan)), QStringLiteral("置顶"));
    ASSERT_TRUE(reached([&] { return page->pinnedBanner() && page->pinnedBanner()->isVisible(); }));
    EXPECT_TRUE(page->pinnedBanner()->text().contains(QStringLiteral("周六中午十二点"))) << page->pinnedBanner()->text().toStdString();
    screenshot(QStringLiteral("group-pinned"));

    const QString sentId = messageWithText(page, answer)->id;
    chooseAction(page, imMessageIdentity(*messageWithText(page, answer)), QStringLiteral("撤回"));
    ASSERT_TRUE(reached([&] { return xiaoyu.recorder.heard(QStringLiteral("revoked:") + sentId); }));
    ASSERT_TRUE(reached([&] { return messageWithText(page, answer) == nullptr; }));
}

} // namespace
} // namespace e2e
