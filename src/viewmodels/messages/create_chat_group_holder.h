#pragma once

#include "models/chat/chat_group_creation_draft.h"
#include "providers/async_value.h"
#include "services/chat/chat_group_invitation_source.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/create_chat_group_view_model.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FriendPickerCandidates;
class ProviderContainer;

struct CreateChatGroupPickState final {
    bool eligible = true;
    AsyncValue<ChatGroupCreationDraft> draft = AsyncValue<ChatGroupCreationDraft>::loading();
    AsyncValue<CreateChatGroupBootstrapData> bootstrap = AsyncValue<CreateChatGroupBootstrapData>::loading();
};

// What the group's picture card shows.
struct CreateChatGroupAvatarState final {
    bool shown = false; // once the group has its first two people
    QString url; // none until one is uploaded
    bool uploading = false;
    bool creating = false;
};

// "发起群聊" on the member picker: the user's friends to pick the new group's first members from (in letter order,
// without the user), kept in the creation draft so leaving, reopening and restarting keep them; members of the
// groups the user manages are picked through those groups' own picker. "完成(n)" starts the creation
// (CreateChatGroupViewModel), "继续进入" resumes a draft that records a created group. An account that may not
// start a group is told so instead.
class CreateChatGroupHolder final : public ScreenStateHolder<CreateChatGroupPickState>, public MemberPickerHolder {
    Q_OBJECT

public:
    static inline const QString kNotEligibleText = QStringLiteral("当前账号暂时无法发起群聊");
    static inline const QString kNotAllowedText = QStringLiteral("当前账号没有发起群聊权限");
    static inline const QString kDraftFailedText = QStringLiteral("建群草稿暂时无法恢复");

    // The container must outlive the holder; dependencies are the creation's (dependenciesFrom and the route's
    // navigation and picture picker).
    CreateChatGroupHolder(
        ProviderContainer &container, CreateChatGroupViewModel::Dependencies dependencies, QObject *parent = nullptr);
    ~CreateChatGroupHolder() override;

    void setGroupPicker(ManagedGroupPicker picker) { m_groupPicker = std::move(picker); }
    [[nodiscard]] CreateChatGroupViewModel *creation() const { return m_creation; }
    [[nodiscard]] std::optional<ChatGroupCreationPolicy> policy() const;
    [[nodiscard]] CreateChatGroupAvatarState avatar() const;
    void pickAvatar();
    void removeAvatar();
    // Picks members of a managed group through its picker; what it hands back replaces the selection.
    void pickFromGroup(const ChatGroupSummary &group);
    // Loads the managed groups and the limits again.
    void retryBootstrap();

    // The picker page's view of this holder.
    [[nodiscard]] QObject *holderObject() override { return this; }
    [[nodiscard]] MemberPickerTexts texts() const override;
    [[nodiscard]] Readiness readiness() const override;
    [[nodiscard]] QString readinessMessage() const override;
    // Reads the draft again after it failed.
    void retry() override;
    [[nodiscard]] std::shared_ptr<PagedStore> candidateStore() const override;
    void search(const QString &keyword) override;
    [[nodiscard]] bool narrowsLoaded() const override { return true; }
    void toggle(const ChatGroupMember &member) override;
    [[nodiscard]] bool isSelected(qint64 userId) const override;
    [[nodiscard]] bool isLocked(qint64) const override { return false; }
    // "已从管理群选择" under a friend picked through a managed group.
    [[nodiscard]] QString subtitle(const ChatGroupMember &member) const override;
    [[nodiscard]] QString sectionOf(const ChatGroupMember &member) const override;
    [[nodiscard]] qsizetype selectionCount() const override;
    [[nodiscard]] QVariant confirmResult() const override { return {}; }
    [[nodiscard]] bool confirmEnabled() const override;
    [[nodiscard]] bool confirmActs() const override { return true; }
    // Creates the group (or resumes the one the draft records) and opens its conversation.
    void confirm() override;
    [[nodiscard]] bool busy() const override;
    // Friends are picked under the creation's limits, once they are known.
    [[nodiscard]] bool picksEnabled() const override { return policy().has_value(); }
    [[nodiscard]] QString fallbackLocation() const override { return QStringLiteral("/messages"); }
    [[nodiscard]] bool isCurrent() const override;
    void setToastSink(ToastSink toast) override;
    void onChanged(QObject *context, std::function<void()> changed) override;
    void onCandidatesChanged(QObject *context, std::function<void()> changed) override;

protected:
    void showActionError(const QString &) override { }

private:
    void update(const std::function<void(CreateChatGroupPickState &)> &change);
    [[nodiscard]] QList<ChatGroupAvatarMember> loadedFriends() const;

    ProviderContainer &m_container;
    CreateChatGroupViewModel *m_creation = nullptr;
    // The draft's owner, whom the friends leave out; read by every page the candidates load.
    std::shared_ptr<qint64> m_ownerUserId = std::make_shared<qint64>(0);
    FriendPickerCandidates *m_candidates = nullptr;
    ManagedGroupPicker m_groupPicker;
};
