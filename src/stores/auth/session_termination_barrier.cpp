/*
 * Holds a bool that starts false, with the barrier down.
 */
#include "stores/auth/session_termination_barrier.h"

SessionTerminationBarrier::SessionTerminationBarrier()
    : StateHolder<bool>(false)
{
}
