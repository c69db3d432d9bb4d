#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// Whether the text is a random (version 4) UUID in lower case, as the client makes them for request ids,
// idempotency keys and event ids.
[[nodiscard]] bool isUuidV4(const QString &text);
[[nodiscard]] bool isUuidV4(const QByteArray &text);
// A JSON string holding one.
[[nodiscard]] bool isUuidV4(const Json &value);

} // namespace testsupport
