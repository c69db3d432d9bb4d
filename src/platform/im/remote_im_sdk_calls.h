#pragma once

// Internal to RemoteImSdk's sources: how a call is answered.

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/remote_im_connection.h"
#include "platform/im/remote_im_sdk.h"

#include <QPointer>
#include <QTimer>

namespace remoteimsdk {

// A result known at once, settled on a later turn all the same.
template<typename T> QCoro::Task<ImSdkResult<T>> later(QObject *context, ImSdkResult<T> result)
{
    Completer<ImSdkResult<T>> completer;
    auto task = completer.future();
    QTimer::singleShot(0, context, [completer, result = std::move(result)]() mutable { completer.complete(result); });
    return task;
}

template<typename T> ImSdkResult<T> failure(int code)
{
    ImSdkResult<T> result;
    result.code = code;
    result.desc = code == ImSdkCode::kSdkNotInitialized ? QStringLiteral("sdk not initialized") : QStringLiteral("not logged in");
    return result;
}

template<typename T> ImSdkResult<T> failureOf(const RemoteImAnswer &answer)
{
    ImSdkResult<T> result;
    result.code = answer.code;
    result.desc = answer.desc;
    return result;
}

template<typename T>
QCoro::Task<ImSdkResult<T>> answerAs(QCoro::Task<RemoteImAnswer> call, std::function<T(const Json &)> decode)
{
    const RemoteImAnswer answer = co_await std::move(call);
    ImSdkResult<T> result = failureOf<T>(answer);
    if (answer.code == 0)
        result.data = decode(answer.data);
    co_return result;
}

// After a wait: the SDK object went away, so the call ends as a cancelled one.
inline void requireAlive(const QPointer<RemoteImSdk> &self)
{
    if (!self)
        throw CancelledError(QStringLiteral("chat SDK destroyed"));
}

} // namespace remoteimsdk

template<typename T>
QCoro::Task<ImSdkResult<T>> RemoteImSdk::ask(const QString &op, const Json &data, std::function<T(const Json &)> decode)
{
    if (const int code = gate())
        return remoteimsdk::later(this, remoteimsdk::failure<T>(code));
    return remoteimsdk::answerAs<T>(m_connection->call(op, data), std::move(decode));
}
