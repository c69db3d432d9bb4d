#pragma once

#include "utils/json.h"

#include <QHashFunctions>
#include <QString>

// The thing a share points at inside the app.
struct ShareTarget final {
    QString type; // "post", "creator" or "community" in use
    qint64 id = 0;

    // Lenient: "type" in its text form (empty when absent or null), "id" parsed from its text form (0 when absent,
    // a fraction, 3.0 or any other text).
    [[nodiscard]] static ShareTarget fromJson(const Json &object);

    friend bool operator==(const ShareTarget &, const ShareTarget &) = default;
};

inline size_t qHash(const ShareTarget &target, size_t seed = 0) noexcept
{
    return qHashMulti(seed, target.type, target.id);
}
