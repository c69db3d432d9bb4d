#pragma once

#include "async/cancel_token.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/with_timeout.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The queue behind the chat's link previews: a few requests run at once, the rest wait in arrival order, and a
// cancelled request leaves the queue at once with nothing as its answer. Every answer is a value or nothing; no
// failure reaches the caller. Included only by the loaders' own sources.
template<class T> class PreviewRequestQueue final {
public:
    using Answer = std::optional<T>;
    using Runner = std::function<QCoro::Task<Answer>(QString key, CancelTokenPtr cancelToken)>;

    struct Limits {
        int maxRunning = 3;
        // Without a bound, every request waits.
        std::optional<int> maxWaiting;
        // A run that takes longer is abandoned: its token is cancelled and its answer is nothing.
        std::optional<std::chrono::milliseconds> runLimit;
    };

    PreviewRequestQueue(Runner runner, Limits limits)
        : m_state(std::make_shared<State>())
    {
        m_state->runner = std::move(runner);
        m_state->limits = limits;
    }

    [[nodiscard]] QCoro::Task<Answer> load(QString key, CancelTokenPtr cancelToken)
    {
        if (!cancelToken || cancelToken->isCancelled())
            return ready(std::nullopt);
        if (m_state->limits.maxWaiting && int(m_state->waiting.size()) >= *m_state->limits.maxWaiting)
            return ready(std::nullopt);
        Request request { ++m_state->lastId, std::move(key), cancelToken, Completer<Answer>() };
        const std::weak_ptr<State> weak = m_state;
        const quint64 id = request.id;
        Completer<Answer> done = request.done;
        // The connection lives with the token; after the answer it only completes an already completed request.
        QObject::connect(cancelToken.get(), &CancelToken::cancelled, cancelToken.get(), [weak, id, done]() mutable {
            if (const auto state = weak.lock())
                state->removeWaiting(id);
            done.complete(std::nullopt);
        });
        m_state->waiting.push_back(std::move(request));
        drain(m_state);
        return done.future();
    }

    [[nodiscard]] int running() const { return m_state->running; }
    [[nodiscard]] int waiting() const { return int(m_state->waiting.size()); }

private:
    struct Request {
        quint64 id = 0;
        QString key;
        CancelTokenPtr cancelToken;
        Completer<Answer> done;
    };

    struct State {
        Runner runner;
        Limits limits;
        std::deque<Request> waiting;
        int running = 0;
        quint64 lastId = 0;

        void removeWaiting(quint64 id)
        {
            for (auto it = waiting.begin(); it != waiting.end(); ++it) {
                if (it->id == id) {
                    waiting.erase(it);
                    return;
                }
            }
        }
    };

    static QCoro::Task<Answer> ready(Answer answer) { co_return answer; }

    static void drain(const std::shared_ptr<State> &state)
    {
        while (state->running < state->limits.maxRunning && !state->waiting.empty()) {
            Request request = std::move(state->waiting.front());
            state->waiting.pop_front();
            if (request.cancelToken->isCancelled()) {
                request.done.complete(std::nullopt);
                continue;
            }
            ++state->running;
            fireAndForget(run(state, std::move(request)));
        }
    }

    static QCoro::Task<void> run(std::shared_ptr<State> state, Request request)
    {
        Answer answer;
        try {
            auto loading = state->runner(request.key, request.cancelToken);
            if (state->limits.runLimit) {
                auto limited = withTimeout(std::move(loading), *state->limits.runLimit);
                answer = co_await std::move(limited);
            } else {
                answer = co_await std::move(loading);
            }
        } catch (const TimeoutError &) {
            request.cancelToken->cancel(QStringLiteral("preview time limit"));
            answer.reset();
        } catch (...) {
            answer.reset();
        }
        request.done.complete(request.cancelToken->isCancelled() ? std::nullopt : std::move(answer));
        --state->running;
        drain(state);
    }

    std::shared_ptr<State> m_state;
};
