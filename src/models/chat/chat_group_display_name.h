#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

// The name a group record shows: "群聊(N人)" with the current member count in place of N for a generated name,
// "社群" without a name.
[[nodiscard]] QString chatGroupDisplayName(const Json &object, qint64 memberCount);
