/*
 * Adds a query value to matching GETs before they are sent, then looks in the reply body for the
 * server's confirmation and throws when it is absent.
 */
#include "api/client/comment_presentation_request_policy.h"

#include "api/client/api_exception.h"
#include "api/client/api_exception_mapper.h"
#include "api/client/comment_presentation_policy.h"
#include "utils/json_read.h"

bool CommentPresentationRequestPolicy::appliesTo(const RequestExchange &exchange) const
{
    // The method is compared case-sensitively, so "get" is not covered.
    return exchange.method == QLatin1String("GET") && CommentPresentationPolicy::applies(exchange.path);
}

QCoro::Task<void> CommentPresentationRequestPolicy::beforeSend(RequestExchange &exchange) const
{
    exchange.args.queryParameters["comment_presentation"] = "v2";
    co_return;
}

void CommentPresentationRequestPolicy::afterReceive(RequestExchange &, const ReceivedReply &reply) const
{
    // Judged on the body before the envelope; a failed envelope is left to the envelope's own check.
    if (reply.data || !reply.body.is_object() || ApiExceptionMapper::readCode(reply.body) != 0)
        return;
    // Absent data, an absent value and a value other than the string "v2" all fail alike: code 0
    // with an empty data object throws.
    const Json *data = JsonRead::find(reply.body, "data");
    const Json *presentation = data ? JsonRead::find(*data, "comment_presentation") : nullptr;
    if (!presentation || *presentation != Json("v2"))
        throw ApiException(ApiExceptionType::business, QStringLiteral("当前服务版本暂不支持评论展示规则，请稍后重试"));
}
