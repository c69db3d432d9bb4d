#pragma once

#include "providers/provider.h"

#include <memory>

class Clock;
class MembershipStatusRepository;

// The status repository over the watched network client; rebuilt with the client.
extern const Provider<std::shared_ptr<MembershipStatusRepository>> membershipStatusRepositoryProvider;
// How membership reads measure the age of a value and time the next transition; tests give a fake clock.
extern const Provider<Clock *> membershipClockProvider;
