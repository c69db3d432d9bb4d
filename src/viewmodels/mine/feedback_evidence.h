#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One screenshot of the feedback form, held in memory until the ticket is sent.
struct FeedbackEvidence final {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    // Set once the upload answered; kept, so a retried submission does not upload it again.
    std::optional<QString> assetId;

    friend bool operator==(const FeedbackEvidence &, const FeedbackEvidence &) = default;
};
