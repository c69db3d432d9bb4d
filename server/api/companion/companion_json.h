#pragma once

#include "core/json.h"
#include "http/api_reply.h"
#include "http/api_router.h"

#include <functional>

class ApiRequest;
class Database;
struct ServerContext;

// The companion records as answered: the pictures they hold are served paths made absolute on the origin the
// server answers on (the origin may change between runs; the stored records keep paths).
class CompanionJson final {
public:
    [[nodiscard]] static Json product(const ServerContext &context, Json product);
    [[nodiscard]] static Json booking(const ServerContext &context, Json booking);
    // The list's "service_date", a Beijing day "yyyy-MM-dd" (empty without one); any other text is 400.
    [[nodiscard]] static QString serviceDay(const ApiRequest &request);
    // A companion write: signed in, replayed for the same "Idempotency-Key" and body.
    static inline const RouteOptions kWrite{RouteAccess::User, true, {}};
    // Runs the write in one transaction (nothing of it stays when it is refused) and answers what it gives.
    [[nodiscard]] static ApiReply written(Database &db, const std::function<Json()> &write);
};
