#pragma once

#include <qcoro/qcorotask.h>

struct MembershipStatus;

// The signed-in user's membership status as the server sees it now.
class MembershipStatusRepository {
public:
    virtual ~MembershipStatusRepository() = default;

    // Fails with ApiException.
    [[nodiscard]] virtual QCoro::Task<MembershipStatus> loadMembership() = 0;
};
