#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One evidence picture, held in memory until the report is filed.
struct ReportEvidence final {
    QByteArray bytes;
    QString fileName; // the upload file name
    QString mimeType;
    // Set once uploaded; kept, so a retried filing does not upload it again.
    std::optional<QString> assetId;

    friend bool operator==(const ReportEvidence &, const ReportEvidence &) = default;
};

// Everything the report screen shows.
struct ReportTargetState final {
    std::optional<QString> reasonCode;
    // As typed, cut at the note's limit.
    QString note;
    QList<ReportEvidence> evidence;
    bool submitting = false;
    bool picking = false;
    // Held from the first submit until the filing changes, so a retry is recorded once.
    std::optional<QString> idempotencyKey;
    // The "举报记录" action shows.
    bool moderationEnabled = false;
    // Set once the report was filed: the page closes with true.
    bool filed = false;
    // A toast to show once; the serial tells a new one from the last, also when both read the same.
    quint64 messageSerial = 0;
    QString message;

    [[nodiscard]] bool canSubmit() const { return reasonCode.has_value() && !submitting && !picking; }

    friend bool operator==(const ReportTargetState &, const ReportTargetState &) = default;
};
