#pragma once

#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_member.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class PagedStore;
class ProviderContainer;
struct PagedPage;
struct PageRequest;

struct ChatGroupManagementState final {
    std::optional<ChatGroupDetail> detail;
    // The removable members shown, in list order, and those ticked, in the order they were ticked.
    QList<ChatGroupMember> members;
    QList<ChatGroupMember> selected;
    QString keyword;
    std::optional<QString> nextCursor;
    std::optional<QString> loadError;
    std::optional<QString> removalNotice;
    bool hasMore = false;
    bool loading = true;
    bool loadingMore = false;
    bool removing = false;
    // Same session identity, authenticated, no sign-out running.
    bool current = true;

    [[nodiscard]] bool isSelected(qint64 userId) const;
    [[nodiscard]] bool canManage() const { return detail && detail->canManageMembers(); }
    [[nodiscard]] bool canSubmit() const;
};

// "群管理": the owner or an admin removes members, several at a time. Lists only the members the viewer may remove
// (an owner: admins and members; an admin: members), searches them, and removes the ticked ones one after the
// other, reading the group again before each removal: a change of rights, or a group down to three people, stops
// the run. Never takes the group below three people. Each full load is a paged store of its own: its first page reads
// the group, then the first members; a member met again keeps its place with the later record, or leaves the list
// when that record is not removable; a page that says there is more under a missing or used cursor fails.
class ChatGroupManagementViewModel final : public ScreenStateHolder<ChatGroupManagementState> {
    Q_OBJECT

public:
    static constexpr qint64 kMinimumMembers = 3;
    static constexpr std::chrono::milliseconds kSearchPause { 300 };
    static inline const QString kRightsChanged = QStringLiteral("群管理权限已变化，请重新选择成员");
    static inline const QString kMinimumReached = QStringLiteral("群聊至少保留 3 人，已停止移出成员");

    struct Hooks {
        // The removal confirmation of the ticked members.
        std::function<QCoro::Task<bool>(QList<ChatGroupMember> members)> confirmRemoval;
    };

    // The container and the clock must outlive the holder.
    ChatGroupManagementViewModel(
        ProviderContainer &container, qint64 chatGroupId, Clock &clock, QObject *parent = nullptr);
    ~ChatGroupManagementViewModel() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    [[nodiscard]] qint64 chatGroupId() const { return m_chatGroupId; }
    [[nodiscard]] bool isCurrent() const;
    // Whether the viewer may remove this member under this detail.
    [[nodiscard]] bool canRemove(const ChatGroupMember &member, const ChatGroupDetail &detail) const;

    void start();
    // A full load; keepSelection keeps the ticked members that stay removable (a search).
    QCoro::Task<void> load(bool keepSelection = false);
    QCoro::Task<void> loadMore();
    // Every change of the search box: voids what loads and loads again after a pause.
    void search(const QString &text);
    void toggle(const ChatGroupMember &member);
    QCoro::Task<void> removeSelected();
    // The session moved on (or a sign-out began): the page shows that and every step ends at its next check.
    void sessionChanged();

    // The confirmation text of a run over these members.
    [[nodiscard]] static QString confirmationText(
        const QList<ChatGroupMember> &members, const std::function<QString(const ChatGroupMember &)> &displayName);

protected:
    void showActionError(const QString &) override { }

private:
    [[nodiscard]] std::shared_ptr<PagedStore> makeMembersStore(quint64 generation, QString keyword);
    // A page of the full load of generation: the group first when it is the first page.
    [[nodiscard]] QCoro::Task<PagedPage> fetchPage(quint64 generation, QString keyword, PageRequest request);
    // The ticked members take the page's records; those it withdraws are unticked.
    void acceptSelection(const PagedPage &page);
    void publishMembers(quint64 generation);
    [[nodiscard]] std::optional<QString> roleFilter(const ChatGroupDetail &detail) const;
    [[nodiscard]] bool stale(quint64 generation) const;
    void update(const std::function<void(ChatGroupManagementState &)> &change);

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    Clock &m_clock;
    const SessionIdentity m_identity;
    Hooks m_hooks;
    QString m_searchText;
    // The members of the full load in force.
    std::shared_ptr<PagedStore> m_members;
    std::unique_ptr<ClockTimer> m_searchTimer;
    quint64 m_loadGeneration = 0;
};
