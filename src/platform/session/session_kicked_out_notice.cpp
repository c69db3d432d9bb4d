/*
 * Clears a notice by matching generation: with 5 held, dismiss(4) changes nothing.
 */
#include "platform/session/session_kicked_out_notice.h"

void SessionKickedOutNotice::dismiss(qint64 generation)
{
    if (state() == generation)
        setState(std::nullopt);
}
