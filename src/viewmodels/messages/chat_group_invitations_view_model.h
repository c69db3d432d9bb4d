#pragma once

#include "models/chat/chat_group_invitation_summary.h"
#include "services/chat/chat_group_readiness.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/common/toast_kind.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class ChatGroupReadinessService;
class ChatGroupRepository;
class PagedStore;
class ProviderContainer;

// The wait for the membership of the last accepted invitation.
struct ChatGroupInvitationJoinProgress final {
    ChatGroupInvitationSummary invitation;
    bool isWaiting = false;
    std::optional<ChatGroupReadinessResult> result;
    std::optional<QString> errorMessage;

    // The line under the group's name.
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] bool canEnterChat() const { return !isWaiting && result && result->canEnterChat(); }
};

struct ChatGroupInvitationsState final {
    int selected = 0; // 0 "待处理", 1 "已发出"
    QSet<qint64> deciding;
    QSet<qint64> cancelling;
    std::optional<ChatGroupInvitationJoinProgress> joinProgress;
};

// "群申请" with its two tabs: the invitations waiting for this user's answer, and those the user sent. Accepting
// one waits until the membership reached the chat service, then offers to enter the chat. A decision or a
// withdrawal carries a key derived from its intent, so a retry is the same request.
class ChatGroupInvitationsViewModel final : public ScreenStateHolder<ChatGroupInvitationsState> {
    Q_OBJECT

public:
    static inline const QString kFailedText = QStringLiteral("操作失败，请稍后重试");
    static inline const QString kCancelFailedText = QStringLiteral("撤回失败，请稍后重试");

    struct Dependencies {
        std::function<std::shared_ptr<ChatGroupRepository>()> repository;
        std::function<std::shared_ptr<ChatGroupReadinessService>()> readiness;
        ScreenAction::IdentityReader identity;
        std::function<void()> refreshSummary;
        // Opens the group's conversation above this screen.
        std::function<void(const QString &location)> enter;
        ToastSink toast;
        ChatGroupReadinessPollingPolicy polling = ChatGroupReadinessPollingPolicy::standard();
    };

    // The dependencies the container gives (the repository, the readiness service, the session, the summary);
    // the caller adds its navigation.
    static Dependencies dependenciesFrom(ProviderContainer &container);

    ChatGroupInvitationsViewModel(Dependencies dependencies, int initialTab, QObject *parent = nullptr);
    ~ChatGroupInvitationsViewModel() override;

    void setToastSink(ToastSink toast) { m_deps.toast = std::move(toast); }
    [[nodiscard]] const std::shared_ptr<PagedStore> &incoming() const { return m_incoming; }
    [[nodiscard]] const std::shared_ptr<PagedStore> &outgoing() const { return m_outgoing; }

    void select(int tab);
    // Both lists from their first page (a pushed invitation, an action).
    void reloadLists();
    [[nodiscard]] QCoro::Task<void> refreshSelected();
    [[nodiscard]] QCoro::Task<void> decide(ChatGroupInvitationSummary invitation, QString decision);
    [[nodiscard]] QCoro::Task<void> cancel(ChatGroupInvitationSummary invitation);
    // Starts a new wait for the same invitation ("手动刷新").
    [[nodiscard]] QCoro::Task<void> waitForMembership(ChatGroupInvitationSummary invitation);
    void enterReadyGroup();

    // "chat-group-invitation:" + id + ":" + decision, hashed: the same intent always sends the same key.
    [[nodiscard]] static QString decisionKey(qint64 invitationId, const QString &decision);

protected:
    void showActionError(const QString &message) override;

private:
    void toast(const QString &message, ToastKind kind = ToastKind::guessed) const;
    void setProgress(std::optional<ChatGroupInvitationJoinProgress> progress);
    void setFlag(QSet<qint64> ChatGroupInvitationsState::*set, qint64 id, bool on);

    Dependencies m_deps;
    std::shared_ptr<PagedStore> m_incoming;
    std::shared_ptr<PagedStore> m_outgoing;
    std::shared_ptr<CancelToken> m_readinessToken;
};
