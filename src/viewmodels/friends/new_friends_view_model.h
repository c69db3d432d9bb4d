#pragma once

#include "async/cancel_token.h"
#include "api/im/friend_request_summary.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QSet>
#include <QString>

#include <memory>

class PagedStore;
class ProviderContainer;

// What the "新的朋友" screen shows beside its two lists.
struct NewFriendsState final {
    // 0: the requests received ("收到的"), 1: the requests sent ("发出的").
    int tab = 0;
    // Requests whose decision or withdrawal is on its way: their rows show a spinner.
    QSet<qint64> busy;
    // The last toast, told apart from the one before by its serial.
    QString toast;
    quint64 toastSerial = 0;

    friend bool operator==(const NewFriendsState &, const NewFriendsState &) = default;
};

// "新的朋友": the friend requests received and sent, each direction a paged list whose first page is the
// direction's first-page provider (so whoever invalidates it, here or elsewhere, reloads the tab), accepting or
// rejecting a pending received request and withdrawing a pending sent one. Each request's action runs once at a
// time and not twice within 500 ms; a request the service no longer knows as pending (403, 404, 409) reloads both
// lists and the badge.
class NewFriendsViewModel final : public ScreenStateHolder<NewFriendsState> {
    Q_OBJECT

public:
    static constexpr int kIncomingTab = 0;
    static constexpr int kOutgoingTab = 1;
    static inline const QString kStaleText = QStringLiteral("申请已取消或已失效");

    // The container must outlive the holder.
    NewFriendsViewModel(ProviderContainer &container, bool outgoingFirst);
    ~NewFriendsViewModel() override;

    [[nodiscard]] const std::shared_ptr<PagedStore> &incoming() const { return m_incoming; }
    [[nodiscard]] const std::shared_ptr<PagedStore> &outgoing() const { return m_outgoing; }
    [[nodiscard]] const std::shared_ptr<PagedStore> &storeOf(int tab) const;

    void selectTab(int tab);
    // "同意" ("accept") or "拒绝" ("reject") on a pending received request; false when it did not go through.
    QCoro::Task<bool> decide(FriendRequestSummary request, QString decision);
    // "撤回" on a pending sent request.
    QCoro::Task<bool> cancel(FriendRequestSummary request);
    // The refresh button: the selected tab's first page again.
    QCoro::Task<void> refreshSelected();

    // The label of a request that is no longer pending, as the tab shows it.
    [[nodiscard]] static QString terminalLabel(const QString &status, bool outgoing);
    // The second line of a row: the trimmed message, else the direction's default text.
    [[nodiscard]] static QString subtitle(const FriendRequestSummary &request, bool outgoing);
    // The counterpart: the requester on the received tab, the receiver on the sent tab.
    [[nodiscard]] static qint64 counterpartId(const FriendRequestSummary &request, bool outgoing);
    // A refusal that says the request is no longer pending: a business failure with status 403, 404 or 409.
    [[nodiscard]] static bool isStale(std::exception_ptr error);

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<bool> settle(FriendRequestSummary request, QString key, QString decision);
    void setBusy(qint64 id, bool busy);
    // Both first pages, the incoming count and the message center's counts.
    void refreshRequests();

    ProviderContainer &m_container;
    std::shared_ptr<PagedStore> m_incoming;
    std::shared_ptr<PagedStore> m_outgoing;
    ProviderSubscription m_incomingFirst;
    ProviderSubscription m_outgoingFirst;
    CancelTokenPtr m_writes;
};
