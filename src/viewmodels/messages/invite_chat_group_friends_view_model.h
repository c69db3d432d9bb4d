#pragma once

#include "models/chat/chat_group_creation_policy.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invitee.h"
#include "models/chat/chat_group_summary.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/common/toast_kind.h"
#include "viewmodels/messages/chat_group_invite_exclusions_controller.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ChatGroupRepository;
class ProviderContainer;

// What the invite screen is loaded with, once per visit.
struct ChatGroupInviteBootstrapData final {
    ChatGroupDetail group;
    ChatGroupCreationPolicy policy;
    QList<ChatGroupSummary> managedGroups; // the other groups the user manages, highest id first
    qint64 currentUserId = 0; // 0 when the user may not invite

    [[nodiscard]] bool canInvite() const;
    [[nodiscard]] bool canUseManagedGroupSources() const;
    // How many one command may still invite: the per-command limit, the largest group less its owner and the
    // group's free places, whichever is smallest, never below 0.
    [[nodiscard]] qint64 maxSelectionCount() const;
    [[nodiscard]] ChatGroupInviteExclusionScope exclusionScope() const;
};

struct InviteChatGroupFriendsState final {
    AsyncValue<ChatGroupInviteBootstrapData> bootstrap = AsyncValue<ChatGroupInviteBootstrapData>::loading();
    QList<ChatGroupInvitee> selection; // in the order picked
    std::optional<QString> idempotencyKey;
    bool submitting = false;
};

// "邀请成员": members of an active group invite friends (and owners and administrators, members of their other
// groups) with one command. People the exclusion scans find leave the selection; the server judges at last.
class InviteChatGroupFriendsViewModel final : public ScreenStateHolder<InviteChatGroupFriendsState> {
    Q_OBJECT

public:
    static inline const QString kNoCurrentUserText = QStringLiteral("当前用户信息尚未恢复");

    struct Dependencies {
        std::function<std::shared_ptr<ChatGroupRepository>()> repository;
        std::function<std::optional<qint64>()> currentUserId;
        // The exclusions of a scope, for as long as the screen shows it.
        std::function<ChatGroupInviteExclusionsController *(const ChatGroupInviteExclusionScope &)> exclusions;
        std::function<void(const ChatGroupDetail &)> membershipChanged;
        ScreenAction::IdentityReader identity;
        ToastSink toast;
        // Closes the screen after a sent command; false when it cannot go back.
        std::function<bool()> close;
    };

    // The dependencies the container gives (the repository, the user, the exclusions, the membership refresh,
    // the session); the caller adds how the screen closes.
    static Dependencies dependenciesFrom(ProviderContainer &container);

    InviteChatGroupFriendsViewModel(Dependencies dependencies, qint64 chatGroupId, QObject *parent = nullptr);
    ~InviteChatGroupFriendsViewModel() override;

    void setToastSink(ToastSink toast) { m_deps.toast = std::move(toast); }
    [[nodiscard]] qint64 chatGroupId() const { return m_chatGroupId; }
    [[nodiscard]] QCoro::Task<void> load();
    // The ids nobody may pick: the user and the exclusions found so far.
    [[nodiscard]] QList<qint64> blockedUserIds(const ChatGroupInviteExclusionsState &exclusions) const;
    void toggle(qint64 userId, const ChatGroupInviteExclusionsState &exclusions);
    // The whole new selection a member picker handed back: normalised, without the user and the excluded people,
    // cut to the limit; it replaces the old one.
    void replaceSelection(const QList<ChatGroupInvitee> &picked, const ChatGroupInviteExclusionsState &exclusions);
    // The exclusions grew: the people they name leave the selection.
    void removeExcluded(const ChatGroupInviteExclusionsState &exclusions);
    [[nodiscard]] QCoro::Task<void> submit();

protected:
    void showActionError(const QString &message) override;

private:
    void toast(const QString &message, ToastKind kind = ToastKind::guessed) const;

    Dependencies m_deps;
    qint64 m_chatGroupId;
};
