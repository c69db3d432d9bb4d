#pragma once

#include <qcoro/qcorotask.h>

struct ImSession;

// Where the connection controller gets its chat login tickets.
class ImSessionRepository {
public:
    virtual ~ImSessionRepository() = default;

    // A ticket that is usable and "active". Without forceRefresh it may come from the cache; with it, never a
    // ticket cached before the call. Every failure is an ApiException.
    [[nodiscard]] virtual QCoro::Task<ImSession> createSession(bool forceRefresh) = 0;
};
