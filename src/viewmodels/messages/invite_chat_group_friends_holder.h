#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/chat_group_invite_exclusions_controller.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class InviteChatGroupFriendsViewModel;
class FriendPickerCandidates;
class ProviderContainer;
struct ChatGroupSummary;

struct InviteChatGroupFriendsPickState final {
    // Whose invitation the server would refuse anyway, as far as scanned.
    ChatGroupInviteExclusionsState exclusions;

    friend bool operator==(const InviteChatGroupFriendsPickState &, const InviteChatGroupFriendsPickState &) = default;
};

// "邀请成员" on the member picker: the group's friends to pick from (in letter order, without the user and the
// people the exclusion scans find, who also leave the selection), the limit and the scans' progress under the
// search field, and "邀请(n)", which sends the one command (InviteChatGroupFriendsViewModel) and closes the
// screen. Owners and administrators pick members of their other groups as well, through the managed groups'
// own picker.
class InviteChatGroupFriendsHolder final : public ScreenStateHolder<InviteChatGroupFriendsPickState>,
                                           public MemberPickerHolder {
    Q_OBJECT

public:
    static inline const QString kLoadFailedText = QStringLiteral("邀请好友列表加载失败");
    static inline const QString kNotMemberText = QStringLiteral("仅 active 群成员可以邀请好友");

    // The container must outlive the holder; close closes the screen after a sent command (false when it
    // cannot).
    InviteChatGroupFriendsHolder(ProviderContainer &container, qint64 chatGroupId, std::function<bool()> close,
        QObject *parent = nullptr);
    ~InviteChatGroupFriendsHolder() override;

    // Loads the group, its limits and the managed groups.
    void start();
    void setGroupPicker(ManagedGroupPicker picker) { m_groupPicker = std::move(picker); }
    [[nodiscard]] InviteChatGroupFriendsViewModel *invitation() const { return m_invitation; }
    // The other groups the user manages to pick members from; none where the user may not.
    [[nodiscard]] std::optional<QList<ChatGroupSummary>> sourceGroups() const;
    // Picks members of one of them through its picker, which hands back the whole new selection.
    void pickFromGroup(const ChatGroupSummary &group);

    // The picker page's view of this holder.
    [[nodiscard]] QObject *holderObject() override { return this; }
    [[nodiscard]] MemberPickerTexts texts() const override;
    [[nodiscard]] Readiness readiness() const override;
    [[nodiscard]] QString readinessMessage() const override;
    void retry() override;
    [[nodiscard]] std::shared_ptr<PagedStore> candidateStore() const override;
    // Loads the friends for the trimmed keyword; nothing when it is the one in force and its first page is not
    // loading.
    void search(const QString &keyword) override;
    [[nodiscard]] bool narrowsLoaded() const override { return true; }
    void toggle(const ChatGroupMember &member) override;
    [[nodiscard]] bool isSelected(qint64 userId) const override;
    [[nodiscard]] bool isLocked(qint64) const override { return false; }
    // "来自管理群" under a friend picked through a managed group.
    [[nodiscard]] QString subtitle(const ChatGroupMember &member) const override;
    [[nodiscard]] QString sectionOf(const ChatGroupMember &member) const override;
    [[nodiscard]] qsizetype selectionCount() const override;
    [[nodiscard]] QVariant confirmResult() const override { return {}; }
    [[nodiscard]] bool confirmEnabled() const override;
    [[nodiscard]] bool confirmActs() const override { return true; }
    // Sends the invitations.
    void confirm() override;
    [[nodiscard]] bool busy() const override;
    // Nobody may be picked once the group has no place left.
    [[nodiscard]] bool picksEnabled() const override;
    [[nodiscard]] bool isCurrent() const override;
    void setToastSink(ToastSink toast) override;
    void onChanged(QObject *context, std::function<void()> changed) override;
    void onCandidatesChanged(QObject *context, std::function<void()> changed) override;

protected:
    void showActionError(const QString &) override { }

private:
    // The bootstrap came or changed: the exclusions of its scope are followed and the friends loaded.
    void invitationChanged();
    void setExclusions(const ChatGroupInviteExclusionsState &exclusions);

    ProviderContainer &m_container;
    InviteChatGroupFriendsViewModel *m_invitation;
    std::optional<ChatGroupInviteExclusionScope> m_scope;
    // The people the friends leave out, read by every page the candidates load.
    std::shared_ptr<QSet<qint64>> m_leftOut = std::make_shared<QSet<qint64>>();
    FriendPickerCandidates *m_candidates;
    ManagedGroupPicker m_groupPicker;
};
