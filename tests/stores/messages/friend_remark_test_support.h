/*
 * Supplies the inputs that the remark and display-name tests feed to a ProviderContainer:
 * preference snapshots, a scripted repository that serves them, and signed-in sessions. A test
 * sets the page, directly or through answer, before anything fetches, and afterwards reads the
 * recorded cursors to see how many fetches ran. One session helper gives the tokens a container
 * starts with, while the other replaces the session of a container already in use.
 */
#pragma once

#include "api/im/conversation_preference_repository.h"
#include "api/im/conversation_preference_repository_providers.h"
#include "api/im/conversation_preference_snapshot.h"
#include "async/completer.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace remarktest {

inline ConversationPreferenceSnapshot preference(qint64 friendUserId, std::optional<QString> imUserId,
    std::optional<QString> remark, qint64 version, bool muted = false)
{
    ConversationPreferenceSnapshot snapshot;
    snapshot.id = QString::number(friendUserId);
    snapshot.providerId = std::move(imUserId);
    snapshot.conversationRemark = std::move(remark);
    snapshot.version = version;
    snapshot.muteNotifications = muted;
    snapshot.hasPreference = true;
    return snapshot;
}

// Answers every fetch with the page the test scripts; a gate holds the answer until the test opens it.
class ScriptedPreferenceRepository final : public ConversationPreferenceRepository {
public:
    std::function<CursorPage<ConversationPreferenceSnapshot>(int index, const std::optional<QString> &cursor)> page;
    QList<std::optional<QString>> cursors;
    std::optional<Completer<void>> gate;

    // One page holding these entries, with no more after it.
    void answer(QList<ConversationPreferenceSnapshot> items)
    {
        page = [items](int, const std::optional<QString> &) {
            CursorPage<ConversationPreferenceSnapshot> result;
            result.items = items;
            return result;
        };
    }

    QCoro::Task<CursorPage<ConversationPreferenceSnapshot>> fetch(
        std::optional<QString> cursor, ConversationPreferenceType) override
    {
        // Recorded before the gate, so a test can see a fetch that is still being held. The first
        // fetch has index 0.
        cursors.append(cursor);
        const int index = int(cursors.size()) - 1;
        if (gate) {
            // The local copy keeps the awaited completer alive in the coroutine even if the test
            // replaces the gate meanwhile.
            const Completer<void> waiting = *gate;
            co_await waiting.future();
        }
        // A page must be set by now, as calling an empty std::function throws. A page that throws
        // makes the fetch fail.
        co_return page(index, cursor);
    }
};

inline AuthTokenSnapshot signedInAs(const QString &userId)
{
    return AuthTokenSnapshot { QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), userId };
}

inline void switchAccount(ProviderContainer &container, const QString &userId)
{
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
            { .persist = false, .userId = userId });
}

} // namespace remarktest
