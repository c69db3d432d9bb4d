#pragma once

#include "viewmodels/messages/chat_group_settings_section_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ImConversationsController;
struct ChatGroupDetail;

// The last card of a group's settings.
struct ChatGroupSettingsActionsState final {
    // Shared by the history search and the report page: while one is open the other does not open.
    bool navigationRunning = false;
    bool clearHistoryRunning = false;
    // Shared by leaving and dissolving.
    bool membershipExitRunning = false;

    friend bool operator==(const ChatGroupSettingsActionsState &, const ChatGroupSettingsActionsState &) = default;
};

// The last card: searching the group's history, clearing it (which this chat service cannot do), reporting the
// group, and leaving it, or dissolving it for the owner. Leaving and dissolving go through the conversation list
// controller, which also hides the group's conversation; the page closes after them only while the session is
// unchanged. The confirmations and pages are the page's: each action takes them as a function.
class ChatGroupSettingsActionsHolder final : public ChatGroupSettingsSectionHolder<ChatGroupSettingsActionsState> {
    Q_OBJECT

public:
    using Confirm = std::function<QCoro::Task<bool>()>;
    // Opens a page and completes when it closed: true for a page that answered true.
    using OpenPage = std::function<QCoro::Task<bool>()>;

    static inline const QString kChatNotReady = QStringLiteral("聊天服务尚未就绪");
    static inline const QString kNoDissolutionToken = QStringLiteral("群聊同步尚未完成，暂不能解散");
    static inline const QString kClearUnsupported = QStringLiteral("腾讯 IM Web SDK 暂不支持清空群聊天记录");
    static inline const QString kReported = QStringLiteral("举报已提交");

    ChatGroupSettingsActionsHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen);
    ~ChatGroupSettingsActionsHolder() override;

    QCoro::Task<void> leaveGroup(Confirm confirm);
    // Owner only; without the detail's dissolution token it asks nothing and says why.
    QCoro::Task<void> dissolveGroup(Confirm confirm);
    QCoro::Task<void> clearHistory(Confirm confirm);
    QCoro::Task<void> searchMessages(OpenPage open);
    QCoro::Task<void> reportGroup(OpenPage open);

Q_SIGNALS:
    // The membership ended here (left or dissolved).
    void membershipEnded();

private:
    // Ends the membership through the conversation list controller: true when it did while the session stayed.
    using EndMembership = std::function<QCoro::Task<bool>(ImConversationsController &conversations, ChatGroupDetail detail)>;
    // Asks, then runs end under the screen's guard with leaving and dissolving marked as running.
    QCoro::Task<void> endMembership(Confirm confirm, EndMembership end);
};
