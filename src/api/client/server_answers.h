#pragma once

#include "providers/provider.h"

#include <QObject>

#include <memory>

class HttpInterceptor;

// The REST API answered a request (a status in 200-299): the sign, for whatever waits for the platform after an
// outage, that it is reachable again. The app HTTP client reports every such answer here; answers a policy serves
// from a cache are not the platform's and never reach it.
class ServerAnswers final : public QObject {
    Q_OBJECT

public:
    void report() { Q_EMIT answered(); }

    // The interceptor that reports each answer of its client; it holds the receiver weakly.
    [[nodiscard]] static std::shared_ptr<HttpInterceptor> interceptor(std::weak_ptr<ServerAnswers> answers);

Q_SIGNALS:
    void answered();
};

// The container's one receiver, for the life of the container.
extern const Provider<std::shared_ptr<ServerAnswers>> serverAnswersProvider;
