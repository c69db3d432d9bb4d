#pragma once

#include "api/client/network_request_args.h"
#include "api/client/request_policy_types.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

struct RequestExchange;

// The rest of a request's road for the exchange handed to it: the later policies' steps, the send and the reply
// steps; yields the envelope's data. It owns what it needs, so it may be run again after the call ended.
using RequestRoad = std::function<QCoro::Task<Json>(RequestExchange exchange)>;

// One request as it travels through the network client. Policies read it and may change the query and headers.
struct RequestExchange final {
    // As the caller passed it, without query.
    QString path;
    QString method;
    NetworkRequestArgs args;
    // The caller's decoder as a check that keeps nothing; may run after the call ended.
    ReplyDataCheck check;
    // What a policy remembers between its own steps of this request.
    QHash<const RequestPolicy *, QVariant> notes;
};

// A reply as the reply steps see it: once before the envelope is read (data is null), and once more after the
// envelope was accepted (data points at its "data"), just before the caller decodes.
struct ReceivedReply final {
    const Json &body;
    int statusCode = 0;
    const Json *data = nullptr;
};

// A rule a feature adds to every request on its paths. The client asks appliesTo once per request, then runs
// the steps of the policies that apply, in the order they were registered: each one's beforeSend, then its
// serve around the rest of the road; after the send, every afterReceive before the envelope, then again after it.
class RequestPolicy {
public:
    virtual ~RequestPolicy() = default;

    // The matcher, on the path, method and arguments as the caller gave them.
    [[nodiscard]] virtual bool appliesTo(const RequestExchange &exchange) const = 0;
    // May add query values and headers, may await, may refuse by failing: nothing is sent then. A failure is mapped
    // like a send failure unless the policy passes its failures unchanged.
    virtual QCoro::Task<void> beforeSend(RequestExchange &exchange) const;
    // May check the reply and fail; runs before the envelope (reply.data null) and after it.
    virtual void afterReceive(RequestExchange &exchange, const ReceivedReply &reply) const;
    // May answer in place of the rest of the road, or take its answer or failure (a cache); by default runs it.
    virtual QCoro::Task<Json> serve(RequestExchange exchange, RequestRoad road) const;
    // A gate: its beforeSend failure reaches the caller exactly as thrown.
    [[nodiscard]] virtual bool passesFailuresUnchanged() const { return false; }

protected:
    RequestPolicy() = default;
};
