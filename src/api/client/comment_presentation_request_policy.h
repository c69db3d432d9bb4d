#pragma once

#include "api/client/request_policy.h"

// Comment presentation "v2" on CommentPresentationPolicy's paths: a GET there asks for it with the query value
// "comment_presentation" = "v2" (replacing the caller's) and fails with the business ApiException
// "当前服务版本暂不支持评论展示规则，请稍后重试" when a reply of code 0 does not confirm it.
class CommentPresentationRequestPolicy final : public RequestPolicy {
public:
    [[nodiscard]] bool appliesTo(const RequestExchange &exchange) const override;
    QCoro::Task<void> beforeSend(RequestExchange &exchange) const override;
    void afterReceive(RequestExchange &exchange, const ReceivedReply &reply) const override;
};
