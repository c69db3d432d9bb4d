#pragma once

#include "async/completer.h"
#include "platform/im/remote_im_codec.h"

#include <QHash>

#include <utility>

// The calls sent over the chat socket that wait for their answer, by seq. Dropping the table (the SDK object
// going away) leaves every waiting task failing with CancelledError.
class RemoteImPendingCalls final {
public:
    // A new seq and the task that its answer settles.
    [[nodiscard]] std::pair<qint64, QCoro::Task<RemoteImAnswer>> add();
    // Settles the call of this seq; false when none waits for it (an answer nobody asked for, or a late one).
    bool settle(qint64 seq, const RemoteImAnswer &answer);
    // Settles every waiting call with the same answer (the socket closed).
    void settleAll(const RemoteImAnswer &answer);
    [[nodiscard]] qsizetype size() const { return m_calls.size(); }

private:
    qint64 m_lastSeq = 0;
    QHash<qint64, Completer<RemoteImAnswer>> m_calls;
};
