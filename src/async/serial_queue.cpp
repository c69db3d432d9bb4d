/*
 * Opens, closes and counts a queue through state shared with its jobs.
 */
#include "async/serial_queue.h"

SerialQueue::SerialQueue()
    : m_state(std::make_shared<State>())
{
    // The first job waits on this tail, so it must start out settled.
    m_state->tail.complete();
}

SerialQueue::~SerialQueue()
{
    m_state->closed = true;
}

int SerialQueue::pending() const
{
    return m_state->pending;
}
