#pragma once

#include "core/json.h"

struct ServerContext;

// The companion records as answered: the pictures they hold are served paths made absolute on the origin the
// server answers on (the origin may change between runs; the stored records keep paths).
class CompanionJson final {
public:
    [[nodiscard]] static Json product(const ServerContext &context, Json product);
    [[nodiscard]] static Json booking(const ServerContext &context, Json booking);
    // A companion page: {"items", "next_cursor"} (a null cursor ends the list).
    [[nodiscard]] static Json page(Json items, const QString &nextCursor);
};
