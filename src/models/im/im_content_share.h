#pragma once

#include "models/im/im_share_preview.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// A post, creator or community shared into a chat message. Carried in the message metadata and stored by the
// chat read cache in the form toJson() writes.
struct ImContentShare final {
    QString type; // "post", "creator" or "community"
    QString id; // decimal, 1 to 2^53 - 1, no leading zero
    QString origin; // "https://" and a lower-case host, nothing else
    std::optional<ImSharePreview> preview;

    [[nodiscard]] bool isValid() const;

    // {"version": 1, "type", "id", "origin"} and "preview" when present.
    [[nodiscard]] Json toJson() const;
    // Any JSON value; none unless it is a share object of version 1 that is valid. An unreadable preview is
    // dropped and the share kept.
    [[nodiscard]] static std::optional<ImContentShare> tryDecode(const Json &value);

    friend bool operator==(const ImContentShare &, const ImContentShare &) = default;
};
