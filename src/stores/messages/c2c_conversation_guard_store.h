#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

class C2cGuardSnapshot;

// Where the guard snapshot of each user is kept between runs, keyed by the session's trimmed user id.
class C2cConversationGuardStore {
public:
    virtual ~C2cConversationGuardStore() = default;

    // Waits for the user's pending save. A format or type error means a damaged store.
    [[nodiscard]] virtual QCoro::Task<C2cGuardSnapshot> loadSnapshot(QString userId) = 0;
    // The peers of the first format (read only).
    [[nodiscard]] virtual QCoro::Task<QSet<QString>> load(QString userId) = 0;
    // Saves of one user run in issue order; a failed save does not stop the next.
    [[nodiscard]] virtual QCoro::Task<void> saveSnapshot(QString userId, C2cGuardSnapshot snapshot) = 0;
};
