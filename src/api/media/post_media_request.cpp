/*
 * Settles a shared request once: the first result or error is stored before the completer is told,
 * and later calls change nothing.
 */
#include "api/media/post_media_request.h"

PostMediaRequest::PostMediaRequest()
    : m_state(std::make_shared<State>())
{
}

void PostMediaRequest::complete(PostMediaSet set) const
{
    if (m_state->completer.isCompleted())
        return;
    m_state->value = set;
    m_state->completer.complete(std::move(set));
}

void PostMediaRequest::fail(std::exception_ptr error) const
{
    if (m_state->completer.isCompleted())
        return;
    m_state->error = error;
    m_state->completer.fail(std::move(error));
}
