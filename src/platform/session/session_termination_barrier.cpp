/*
 * Starts lowered, so session writes are accepted until a sign-out raises it.
 */
#include "platform/session/session_termination_barrier.h"

SessionTerminationBarrier::SessionTerminationBarrier()
    : StateHolder<bool>(false)
{
}
