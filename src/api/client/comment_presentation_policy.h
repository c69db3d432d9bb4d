#pragma once

#include <QString>

// The feed paths whose comments the server shapes by presentation rule "v2". GETs on them ask for it and insist
// that the reply confirms it, so an older server cannot silently show comments the old way.
namespace CommentPresentationPolicy {

// Case-sensitive full match of the path exactly as the caller passed it (no query).
[[nodiscard]] bool applies(const QString &path);

} // namespace CommentPresentationPolicy
