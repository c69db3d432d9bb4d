/*
 * Matches answers to waiting calls through a rising seq, taking entries out of the table before
 * their completers are settled.
 */
#include "platform/im/remote_im_pending_calls.h"

std::pair<qint64, QCoro::Task<RemoteImAnswer>> RemoteImPendingCalls::add()
{
    const qint64 seq = ++m_lastSeq;
    Completer<RemoteImAnswer> completer;
    auto task = completer.future();
    m_calls.insert(seq, completer);
    return {seq, std::move(task)};
}

bool RemoteImPendingCalls::settle(qint64 seq, const RemoteImAnswer &answer)
{
    const auto found = m_calls.find(seq);
    if (found == m_calls.end())
        return false;
    Completer<RemoteImAnswer> completer = found.value();
    // Erased before completing: should the waiter resume at once and call add(), found is no
    // longer needed.
    m_calls.erase(found);
    completer.complete(answer);
    return true;
}

void RemoteImPendingCalls::settleAll(const RemoteImAnswer &answer)
{
    // Emptied first, so a call added meanwhile waits for its own answer.
    const auto calls = std::exchange(m_calls, {});
    for (auto completer : calls)
        completer.complete(answer);
}
