#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/toast_kind.h"

#include <QObject>
#include <QString>

class ProviderContainer;

// What every holder of one group's settings shares: the container, the group's id, the session identity the
// screen opened under, and the toasts any of them may ask for. It holds no screen state of its own.
class ChatGroupSettingsContext final : public QObject {
    Q_OBJECT

public:
    // The container must outlive the context; the page identity is the session identity of now.
    ChatGroupSettingsContext(ProviderContainer &container, qint64 chatGroupId);
    ~ChatGroupSettingsContext() override;

    [[nodiscard]] ProviderContainer &container() const { return m_container; }
    [[nodiscard]] qint64 chatGroupId() const { return m_chatGroupId; }
    [[nodiscard]] const SessionIdentity &pageIdentity() const { return m_identity; }
    // The application's session identity now.
    [[nodiscard]] SessionIdentity sessionIdentity() const;
    // The same session identity as at the start, and no sign-out running.
    [[nodiscard]] bool isCurrent() const;

    void toast(const QString &message, ToastKind kind = ToastKind::guessed) { Q_EMIT toastRequested(message, kind); }

Q_SIGNALS:
    void toastRequested(const QString &message, ToastKind kind);

private:
    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    const SessionIdentity m_identity;
};
