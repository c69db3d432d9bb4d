#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The preview of shared content. A restricted preview shows a placeholder and carries no text; a public one
// carries a sanitised title, summary and image address.
struct ImSharePreview final {
    bool restricted = false;
    QString title;
    QString summary;
    QString imageUrl;

    [[nodiscard]] static ImSharePreview restrictedPlaceholder();
    // A public preview with control and direction-override characters blanked, title and summary trimmed and
    // shortened to 80 and 120 characters, and an image address kept only when it is a plain http(s) URL.
    [[nodiscard]] static ImSharePreview publicPreview(
        const QString &title, const QString &summary, const QString &imageUrl);

    // {"version": 1, "disclosure_mode", and for a public preview "title", "summary", "image_url"}.
    [[nodiscard]] Json toJson() const;
    // Any JSON value; none unless it is a preview object of version 1.
    [[nodiscard]] static std::optional<ImSharePreview> tryDecode(const Json &value);

    friend bool operator==(const ImSharePreview &, const ImSharePreview &) = default;
};
