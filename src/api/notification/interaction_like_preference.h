#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

// The like-notification preference has a record of its own, with its own decoding rules; it shares the name
// NotificationPreference with the per-kind record, so it lives in its own namespace.
namespace InteractionLike {

struct NotificationPreference final {
    QString key;
    bool enabled = false;
    bool available = false;
    qint64 version = 0;

    // Flags are true only for true, 1 or "1"; the version is its text form as a decimal integer, so 3.0 is 0.
    // The mine area's preference cache decodes its stored copy with this same reader.
    [[nodiscard]] static NotificationPreference fromJson(const Json &object);

    friend bool operator==(const NotificationPreference &, const NotificationPreference &) = default;
};

} // namespace InteractionLike
