/*
 * Turns an SDK recall code into an exception pointer that the caller can test for null and
 * rethrow.
 */
#include "services/im/im_recall_outcome_unknown_exception.h"

#include <utility>

ImRecallOutcomeUnknownException::ImRecallOutcomeUnknownException(QString message)
    : ImClientException(std::move(message), std::nullopt, ImFailureKind::Unknown)
{
}

std::exception_ptr imRecallFailureForCode(qint64 code)
{
    // The results share one failure kind, so the exception's type is what separates an outcome
    // still to be confirmed (6012, 10030) from a definite refusal, which is a plain
    // ImClientException.
    switch (code) {
    case 6012:
        return std::make_exception_ptr(ImRecallOutcomeUnknownException(QStringLiteral("撤回请求超时，正在确认最终结果")));
    case 10030:
        return std::make_exception_ptr(ImRecallOutcomeUnknownException(QStringLiteral("消息状态已变化，正在确认撤回结果")));
    case 6223:
    case 10031:
    case 20016:
        return std::make_exception_ptr(
            ImClientException(QStringLiteral("已超过消息可撤回时间"), std::nullopt, ImFailureKind::Unknown));
    case 10032:
    case 10033:
        return std::make_exception_ptr(
            ImClientException(QStringLiteral("当前消息不支持撤回"), std::nullopt, ImFailureKind::Unknown));
    default:
        return nullptr;
    }
}
