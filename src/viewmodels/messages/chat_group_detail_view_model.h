#pragma once

#include "models/chat/chat_group_detail.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/common/toast_kind.h"

#include <QMetaType>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class ChatGroupManagementListsViewModel;
class Clock;
class ClockTimer;
class ProviderContainer;
template<typename T> class SharedTask;

// An invitation the detail page redeems when the user joins: the invite code and the idempotency key of its
// redemption. A caller that retries the same redemption passes the same key.
struct ChatGroupInviteRouteContext final {
    QString inviteCode;
    QString idempotencyKey;
};

struct ChatGroupDetailPageState final {
    // The first detail loads, or its load failed (shown until a detail came once).
    bool loading = true;
    bool loadFailed = false;
    // The last detail of the group's own load, and the newer one a chat check fetched (which wins until the load
    // brings another detail).
    std::optional<ChatGroupDetail> loadedDetail;
    std::optional<ChatGroupDetail> latestDetail;
    bool busy = false;
    bool checking = false;
    bool checksScheduled = false;
    bool checkDone = false;
    std::optional<QString> checkError;
    // The known pinned notice of the group, even an empty one, over the detail's own.
    std::optional<QString> noticeOverride;
    // This group's membership refresh generation plus that of every group: a new value rebuilds the management
    // section.
    qint64 refreshValue = 0;

    [[nodiscard]] const ChatGroupDetail *detail() const
    {
        return latestDetail ? &*latestDetail : loadedDetail ? &*loadedDetail : nullptr;
    }
};

// The screen of one chat group as a visitor, applicant or member sees it: loads the group (again on every
// membership refresh of it), joins, applies, withdraws and leaves, and, for a member without chat access yet,
// checks the detail again by itself at 1.2 s and 2.5 s and on request, then opens the group chat. Work of an
// earlier session identity, or of a check superseded by a newer one, changes nothing.
class ChatGroupDetailViewModel final : public ScreenStateHolder<ChatGroupDetailPageState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFirstCheck { 1200 };
    static constexpr std::chrono::milliseconds kSecondCheck { 2500 };

    // What the page answers for the holder.
    struct Hooks {
        ToastSink toast;
        std::function<void(QString location)> push;
        std::function<void(QString location)> replace;
        // The page's route is the one on screen.
        std::function<bool()> routeIsCurrent;
        // The application text sheet: the trimmed text, or none when dismissed.
        std::function<QCoro::Task<std::optional<QString>>()> askApplicationMessage;
        // The leave (or withdraw, when pending) confirmation.
        std::function<QCoro::Task<bool>(bool pending)> confirmLeave;
    };

    // The container and the clock must outlive the holder.
    ChatGroupDetailViewModel(ProviderContainer &container, qint64 chatGroupId,
        std::optional<ChatGroupInviteRouteContext> invite, Clock &clock, QObject *parent = nullptr);
    ~ChatGroupDetailViewModel() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    [[nodiscard]] qint64 chatGroupId() const { return m_chatGroupId; }
    [[nodiscard]] bool inviteMode() const { return m_invite.has_value(); }
    // Same session identity, authenticated, no sign-out running.
    [[nodiscard]] bool isSessionCurrent(const SessionIdentity &identity) const;

    // The first load.
    void start();
    // The group's load again (the error view's "重试", a decision or removal in the management section); the
    // shown detail stays meanwhile.
    void reloadDetail();

    QCoro::Task<void> join();
    QCoro::Task<void> leave();
    QCoro::Task<void> openChat();
    QCoro::Task<void> manualCheck();
    // Pull to refresh: a fresh detail for the checks; the management lists reload through onListsRefresh.
    QCoro::Task<void> refreshDetail();
    void setListsRefresh(std::function<void()> refresh) { m_listsRefresh = std::move(refresh); }
    // The holder of the management section for the viewer's role, on this screen's container and clock; the
    // caller owns it.
    [[nodiscard]] ChatGroupManagementListsViewModel *makeManagementLists(const QString &myRole) const;

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] QCoro::Task<void> load(quint64 ticket);
    void takeLoadedDetail(ChatGroupDetail detail);
    void scheduleChecks(const ChatGroupDetail &detail);
    void cancelScheduledChecks();
    [[nodiscard]] QCoro::Task<std::optional<ChatGroupDetail>> checkChat(std::optional<quint64> generation);
    [[nodiscard]] QCoro::Task<std::optional<ChatGroupDetail>> fetchLatestDetail(quint64 generation);
    [[nodiscard]] bool isCurrentCheck(quint64 generation, const SessionIdentity &identity) const;
    [[nodiscard]] bool canNavigateAfterCheck(const SessionIdentity &identity) const;
    void navigateToChat(const ChatGroupDetail &detail);
    [[nodiscard]] QCoro::Task<void> changeMembership(
        bool join, std::optional<QString> applicationMessage, std::optional<ChatGroupDetail> leavingGroup);
    [[nodiscard]] QCoro::Task<void> redeemInvite(ChatGroupDetail detail, std::optional<QString> applicationMessage);
    void update(const std::function<void(ChatGroupDetailPageState &)> &change);
    void toast(const QString &message, ToastKind kind = ToastKind::guessed) const;
    [[nodiscard]] SessionIdentity identity() const;

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    const std::optional<ChatGroupInviteRouteContext> m_invite;
    Clock &m_clock;
    Hooks m_hooks;
    std::function<void()> m_listsRefresh;
    quint64 m_loadTicket = 0;
    quint64 m_checkGeneration = 0;
    std::unique_ptr<ClockTimer> m_firstCheckTimer;
    std::unique_ptr<ClockTimer> m_secondCheckTimer;
    std::shared_ptr<SharedTask<std::optional<ChatGroupDetail>>> m_latestFetch;
    std::shared_ptr<CancelToken> m_readinessToken;
};

Q_DECLARE_METATYPE(ChatGroupInviteRouteContext)
