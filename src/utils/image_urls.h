#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// Address helpers of the network images.

// The first candidate whose text, trimmed, is not empty, returned trimmed; empty when there is none.
// Null variants and values without a text form count as blank.
[[nodiscard]] QString firstNonBlankImageUrl(const QVariantList &candidates);
[[nodiscard]] QString firstNonBlankImageUrl(const QList<std::optional<QString>> &candidates);

// The unstyled, full-size address of an object-store picture: an http(s) address whose only query is one
// "x-oss-process" of "style/<name>" loses its query; anything else comes back trimmed and unchanged.
[[nodiscard]] QString originalOssStyleImageUrl(const QString &url);

// Plain-HTTP addresses of the test bucket are upgraded to HTTPS; everything else stays as it is.
[[nodiscard]] QString secureTestOssUrl(const QString &url, const QString &testBucketHost);
