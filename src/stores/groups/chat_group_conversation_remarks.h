#pragma once

#include "platform/session/session_identity.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConversationPreferenceRepository;

// The user's private remark of each group conversation by trimmed chat group id, never blank. Loaded whole from
// the server's conversation preferences and changed locally when the settings page saves one; a local change made
// while a load runs wins over that load. One store per session identity.
class ChatGroupConversationRemarks final : public StateHolder<QHash<QString, QString>> {
    Q_OBJECT

public:
    struct Dependencies {
        std::function<std::shared_ptr<ConversationPreferenceRepository>()> repository;
        std::function<SessionIdentity()> sessionIdentity;
    };

    explicit ChatGroupConversationRemarks(Dependencies dependencies);

    // A blank remark (none included) removes the group's entry; a blank chat group id does nothing.
    void offer(const QString &imGroupId, const std::optional<QString> &remark);
    // Reads every page; the result replaces the state only when no offer came meanwhile and the session identity
    // is unchanged. A failing page fails the call and leaves the state as it was.
    [[nodiscard]] QCoro::Task<void> refresh();

private:
    Dependencies m_dependencies;
    quint64 m_edits = 0;
};
