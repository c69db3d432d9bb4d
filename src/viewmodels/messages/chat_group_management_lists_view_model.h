#pragma once

#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_join_application.h"
#include "models/chat/chat_group_member.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/common/toast_kind.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class PagedStore;
class ProviderContainer;

// One list of the management section as its paged store shows it: the first page as loaded, or, once a page was
// added or an item changed here, the items kept locally (which then stay in front of every reload of the first
// page).
template<typename T> struct ChatGroupManagedList final {
    bool loading = true;
    bool failed = false;
    QList<T> items;
    bool hasMore = false;
    bool loadingMore = false;
};

struct ChatGroupManagementListsState final {
    ChatGroupManagedList<ChatGroupJoinApplication> applications;
    ChatGroupManagedList<ChatGroupMember> members;
    // Members with an action in flight.
    QSet<qint64> pendingMemberIds;
};

// An entry of a member's action menu.
struct ChatGroupMemberMenuEntry final {
    QString value; // "mute", "promote", "demote", "remove"
    QString label;
    bool muted = false;

    friend bool operator==(const ChatGroupMemberMenuEntry &, const ChatGroupMemberMenuEntry &) = default;
};

// The management section of the group detail page for its owner and admins: the pending join applications with
// their decisions, and the active members in role order with mute, admin and removal actions. Each list is a paged
// store (a member met again on a later page keeps its first place with its latest record); both show the first page
// and load further pages on request, which, like an edit here, makes the list local: reloads of the first page no
// longer replace it. Made afresh for every membership refresh value of the group; bound to the session identity it
// was made in.
class ChatGroupManagementListsViewModel final : public ScreenStateHolder<ChatGroupManagementListsState> {
    Q_OBJECT

public:
    static inline const QString kMuteFailed = QStringLiteral("禁言设置失败，请刷新后重试");
    static inline const QString kRemovalUnconfirmed = QStringLiteral("移出结果暂未确认，正在刷新名单");

    struct Hooks {
        ToastSink toast;
        // Starts a push of a location; false when the navigation failed.
        std::function<bool(QString location)> push;
        std::function<bool()> routeIsCurrent;
        // The removal confirmation of a member.
        std::function<QCoro::Task<bool>(ChatGroupMember member)> confirmRemoval;
        // The group detail as the page shows it, and its reload.
        std::function<std::optional<ChatGroupDetail>()> currentDetail;
        std::function<void()> reloadDetail;
    };

    // The container and the clock must outlive the holder.
    ChatGroupManagementListsViewModel(
        ProviderContainer &container, qint64 chatGroupId, QString myRole, Clock &clock, QObject *parent = nullptr);
    ~ChatGroupManagementListsViewModel() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    [[nodiscard]] const QString &myRole() const { return m_myRole; }
    // The member as lists show it (the viewer's own current nickname and avatar on the viewer's record).
    [[nodiscard]] ChatGroupMember shownMember(const ChatGroupMember &member) const;
    [[nodiscard]] static QList<ChatGroupMemberMenuEntry> menuFor(const ChatGroupMember &member, const QString &myRole);
    // Mounted, the same session identity, authenticated, no sign-out running.
    [[nodiscard]] bool isCurrent() const;
    // The session identity now (a menu's choice applies only under the one it opened in).
    [[nodiscard]] SessionIdentity sessionIdentity() const;

    void start();
    // Both first pages again (pull to refresh of the page); the local items stay.
    void reload();
    // "重试" of a failed first page: back to the first page alone.
    void retryApplications();
    void retryMembers();

    QCoro::Task<void> loadMoreApplications();
    QCoro::Task<void> loadMoreMembers();
    QCoro::Task<void> decideApplication(ChatGroupJoinApplication application, QString decision);
    // A menu choice, applied only under the session identity the menu opened in.
    QCoro::Task<void> runMenuChoice(ChatGroupMember member, QString value, SessionIdentity openedUnder);
    QCoro::Task<void> openProfile(qint64 userId);

protected:
    void showActionError(const QString &message) override;

private:
    void makeApplicationsStore();
    void makeMembersStore();
    // Loads the list's first page again unless the list is local.
    void reloadApplications();
    void reloadMembers();
    void publishApplications();
    void publishMembers();
    // The next page of a list (again, when the last one failed); a failure is toasted, else failedText.
    [[nodiscard]] QCoro::Task<void> loadMoreOf(std::shared_ptr<PagedStore> store, QString failedText);
    [[nodiscard]] QCoro::Task<void> runMemberAction(ChatGroupMember member, QString value);
    [[nodiscard]] QCoro::Task<void> updateRole(ChatGroupMember member, QString role);
    [[nodiscard]] QCoro::Task<void> toggleMute(ChatGroupMember member);
    [[nodiscard]] QCoro::Task<void> removeMember(ChatGroupMember member);
    void replaceMember(const ChatGroupMember &member);
    void update(const std::function<void(ChatGroupManagementListsState &)> &change);
    void toast(const QString &message, ToastKind kind = ToastKind::guessed) const;

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    const QString m_myRole;
    Clock &m_clock;
    const SessionIdentity m_identity;
    Hooks m_hooks;
    std::shared_ptr<PagedStore> m_applications;
    std::shared_ptr<PagedStore> m_members;
    bool m_applicationsLocal = false;
    bool m_membersLocal = false;
    bool m_openingProfile = false;
};
