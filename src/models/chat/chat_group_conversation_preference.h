#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The viewer's settings of one group conversation; `version` goes back in If-Match.
struct ChatGroupConversationPreference final {
    bool muteNotifications = false;
    bool pinned = false;
    std::optional<QString> conversationRemark;
    qint64 version = 0;

    [[nodiscard]] static ChatGroupConversationPreference fromJson(const Json &object);
};
