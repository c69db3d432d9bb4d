#pragma once

// Internal to LocalImSdk's sources: how a call is answered.

#include "async/completer.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_result.h"
#include "platform/im/local_im_sdk.h"

namespace localimsdk {

template<typename T> ImSdkResult<T> gateFailure(int code)
{
    ImSdkResult<T> result;
    result.code = code;
    result.desc = code == ImSdkCode::kSdkNotInitialized ? QStringLiteral("sdk not initialized") : QStringLiteral("not logged in");
    return result;
}

} // namespace localimsdk

// Settles the call's task on a later turn (after the script's delay), running `work` then; a scripted
// code answers without the work, a scripted drop never answers.
template<typename T> QCoro::Task<ImSdkResult<T>> LocalImSdk::answer(const QString &call, std::function<ImSdkResult<T>()> work)
{
    Completer<ImSdkResult<T>> completer;
    auto future = completer.future();
    const auto rule = m_script.take(call);
    if (rule && rule->drop) {
        m_dropped.push_back(std::make_shared<Completer<ImSdkResult<T>>>(completer));
        return future;
    }
    const std::optional<int> code = rule ? rule->code : std::nullopt;
    schedule(rule ? rule->delay : std::chrono::milliseconds(0), [completer, work = std::move(work), code]() mutable {
        if (code) {
            ImSdkResult<T> scripted;
            scripted.code = *code;
            scripted.desc = QStringLiteral("scripted answer");
            completer.complete(scripted);
            return;
        }
        completer.complete(work());
    });
    return future;
}

