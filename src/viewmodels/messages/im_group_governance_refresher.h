#pragma once

#include "providers/ref.h"
#include "viewmodels/messages/im_conversation_session_scope.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// What the conversation list does once a group's governance changed: finds the group among the user's active
// groups, polls its pending governance work until it is idle (at most 12 times, a second apart), reloads its
// record, and then lets the group profiles, the message-center counts and the management notices follow. One
// refresh per group at a time; every step goes on only while the list's scope is current. Never fails.
class ImGroupGovernanceRefresher final : public QObject {
    Q_OBJECT

public:
    using ScopeCheck = std::function<bool(const ImConversationSessionScope &scope)>;

    static constexpr int kPolls = 12;
    static constexpr int kPollDelayMs = 1000;

    // ref is the list controller's provider build; isCurrent says whether a scope is still the controller's.
    // ref and the parent outlive this.
    ImGroupGovernanceRefresher(Ref &ref, ScopeCheck isCurrent, QObject *parent);
    ~ImGroupGovernanceRefresher() override;

    [[nodiscard]] QCoro::Task<void> refresh(QString groupId, ImConversationSessionScope scope);

private:
    // The owner still exists and the scope is current: the check after every wait.
    [[nodiscard]] static bool stillCurrent(
        const QPointer<ImGroupGovernanceRefresher> &self, const ImConversationSessionScope &scope);

    Ref &m_ref;
    ScopeCheck m_isCurrent;
    QSet<QString> m_inFlight;
};
