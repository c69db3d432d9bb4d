/*
 * Turns each response that passes through an HTTP client into a signal on a shared receiver. The
 * interceptor made here overrides only the response step and hands the response on as it came.
 */
#include "api/client/server_answers.h"

#include "platform/http/http_interceptor.h"

namespace {

class ServerAnswerReporter final : public HttpInterceptor {
public:
    explicit ServerAnswerReporter(std::weak_ptr<ServerAnswers> answers)
        : m_answers(std::move(answers))
    {
    }

    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override
    {
        // The lock keeps the receiver alive while it reports; once it is gone, responses still
        // pass.
        if (const std::shared_ptr<ServerAnswers> answers = m_answers.lock())
            answers->report();
        co_return ResponseDecision::next(std::move(response));
    }

private:
    std::weak_ptr<ServerAnswers> m_answers;
};

} // namespace

std::shared_ptr<HttpInterceptor> ServerAnswers::interceptor(std::weak_ptr<ServerAnswers> answers)
{
    return std::make_shared<ServerAnswerReporter>(std::move(answers));
}

const Provider<std::shared_ptr<ServerAnswers>> serverAnswersProvider(
    "serverAnswersProvider", [](Ref &) { return std::make_shared<ServerAnswers>(); });
