#pragma once

#include <QString>

// The sources of "Idempotency-Key" values: next() for a fresh intent kept until it is retried, stable() for an id
// derived from the intent itself (the same text always gives the same key).
namespace RequestIds {

// A random UUID version 4 in its usual lower-case text form.
[[nodiscard]] QString next();
// The lower-case hexadecimal SHA-256 (64 characters) of the UTF-8 bytes of text.
[[nodiscard]] QString stable(const QString &text);

} // namespace RequestIds
