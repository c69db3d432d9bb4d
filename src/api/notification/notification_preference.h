#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One kind of in-app notification the user switches on or off (comments, new followers, community updates,
// moderation results, activity reminders). `available` tells whether the kind is offered at all; `version` is
// the record's version for If-Match. Decoding is lenient.
struct NotificationPreference final {
    QString key;
    bool enabled = false;
    qint64 version = 0;
    bool available = true;
    std::optional<Instant> enabledSince;

    [[nodiscard]] static NotificationPreference fromJson(const Json &object);

    // "interaction_comment", "interaction_new_follower", "community_update", "moderation_result",
    // "activity_reminder", in this order.
    [[nodiscard]] static const QStringList &supportedKeys();

    friend bool operator==(const NotificationPreference &, const NotificationPreference &) = default;
};
