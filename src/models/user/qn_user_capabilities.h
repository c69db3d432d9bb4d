#pragma once

#include "utils/json.h"

#include <QStringList>

// What the server allows the signed-in user to do; absent fields are false or empty.
struct QNUserCapabilities final {
    bool canEnterBusiness = false;
    bool canApplyCreator = false;
    bool canCreateChatGroup = false;
    QStringList restrictedCapabilities;

    // Throws JsonTypeError for a field of the wrong type (or a non-object).
    [[nodiscard]] static QNUserCapabilities fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const QNUserCapabilities &, const QNUserCapabilities &) = default;
};
