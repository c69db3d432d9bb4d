#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

struct SessionState;

// The signed-in session an item of conversation-list work belongs to: the trimmed user id (empty when there is
// none) and the session generation. Work compares its scope with the current one after every wait.
struct ImConversationSessionScope final {
    QString userId;
    qint64 generation = 0;

    [[nodiscard]] static ImConversationSessionScope fromSession(const SessionState &state);

    // The user id and the generation joined by "@": the key of running jobs.
    [[nodiscard]] QString identity() const { return userId + QLatin1Char('@') + QString::number(generation); }

    friend bool operator==(const ImConversationSessionScope &, const ImConversationSessionScope &) = default;
};

inline size_t qHash(const ImConversationSessionScope &scope, size_t seed = 0) noexcept
{
    return qHashMulti(seed, scope.userId, scope.generation);
}
