#pragma once

struct MembershipStatus;

// Whether two statuses describe the same membership. The server's clock ("server_time") and the next transition
// are left out: a re-read that only moved in time is no change.
[[nodiscard]] bool sameMembership(const MembershipStatus &a, const MembershipStatus &b);
