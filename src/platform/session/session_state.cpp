/*
 * Builds the two kinds of session state, blank or taken from a stored snapshot, and decides when
 * one counts as signed in. The generation comes from the caller, because a snapshot carries none.
 */
#include "platform/session/session_state.h"

bool SessionState::isAuthenticated() const
{
    return accessToken && !accessToken->isEmpty() && refreshToken && !refreshToken->isEmpty();
}

SessionState SessionState::empty(qint64 generation)
{
    SessionState state;
    state.generation = generation;
    return state;
}

SessionState SessionState::fromSnapshot(const AuthTokenSnapshot &snapshot, qint64 generation)
{
    SessionState state;
    state.accessToken = snapshot.accessToken;
    state.refreshToken = snapshot.refreshToken;
    state.nextStep = snapshot.nextStep;
    state.userId = snapshot.userId;
    state.generation = generation;
    return state;
}
