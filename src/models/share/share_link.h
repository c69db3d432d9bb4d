#pragma once

#include "models/share/share_presentation.h"
#include "models/share/share_target.h"
#include "utils/json.h"

#include <QString>

// A public link the server created for a target.
struct ShareLink final {
    qint64 shareId = 0;
    QString shareUrl;
    QString disclosureMode;
    SharePresentation presentation;
    ShareTarget target;

    // Never fails; odd fields take their defaults. A restricted link keeps only the title and the author name of
    // its presentation, so nothing downstream can show its picture, summary or counts.
    [[nodiscard]] static ShareLink fromJson(const Json &object);

    // The server's placeholder for content that may not be shown outside the app.
    [[nodiscard]] bool restricted() const { return disclosureMode == kRestrictedPlaceholder; }

    static inline const QString kRestrictedPlaceholder = QStringLiteral("restricted_placeholder");

    friend bool operator==(const ShareLink &, const ShareLink &) = default;
};
