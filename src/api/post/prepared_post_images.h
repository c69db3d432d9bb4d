#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// A publication prepared by the server from uploaded source images. state is "ready" when it may be published and
// "published" once the post exists (postId names it); anything else is not settled yet. imageUrls holds one URL per
// source id sent, in that order, each showing the image as it will be published.
struct PreparedPostImages final {
    QString id;
    QString state;
    QStringList imageUrls;
    std::optional<qint64> postId;

    // id, state and image_urls are required. The id later travels as the "Idempotency-Key" header, so an id that is
    // empty or holds anything a header value cannot carry (control characters, non-ASCII, white space at an end) is
    // refused like any malformed field: JsonFormatError.
    [[nodiscard]] static PreparedPostImages fromJson(const Json &json);

    friend bool operator==(const PreparedPostImages &, const PreparedPostImages &) = default;
};
