#pragma once

#include <QList>
#include <QString>

#include <optional>

// One reason a user can give for a report.
struct ReportReason final {
    QString code;
    QString label;

    friend bool operator==(const ReportReason &, const ReportReason &) = default;
};

// The limits and choices of the report form: the seven reasons, the note's length and the evidence pictures.
class ReportRules final {
public:
    ReportRules() = delete;

    static constexpr int kMaxEvidence = 3;
    static constexpr qsizetype kMaxEvidenceBytes = 5 * 1024 * 1024;
    static constexpr int kNoteLimit = 500;
    static constexpr int kPickImageQuality = 92;
    static constexpr const char *kEvidencePurpose = "report_evidence";

    // In the order the form lists them.
    [[nodiscard]] static const QList<ReportReason> &reasons();
    // The declared type when it is one of JPEG, PNG or WebP (trimmed, any case); otherwise the name's ending,
    // compared without case; none for anything else.
    [[nodiscard]] static std::optional<QString> mimeTypeFor(const QString &declaredType, const QString &name);
    // The last segment of a picker path split at "/" and "\\".
    [[nodiscard]] static QString nameOf(const QString &path);
    // The trimmed name when it has a full stop, else "report-evidence." with the type's ending.
    [[nodiscard]] static QString uploadFileName(const QString &name, const QString &mimeType);
};
