#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The limits and texts of the feedback form, apart from the page so they can be checked on their own.
namespace HelpFeedbackRules {

inline constexpr int kMaxScreenshots = 3;
inline constexpr qint64 kMaxScreenshotBytes = 5'242'880;
inline constexpr int kImageQuality = 92;
// UTF-16 code units: at least this many in the trimmed description...
inline constexpr int kMinDescription = 10;
// ...and at most this many in everything sent (prefix and diagnostics included).
inline constexpr int kMaxSubmission = 2000;
// User-perceived characters the description field takes.
inline constexpr int kDescriptionFieldLimit = 2000;
inline constexpr const char *kEvidencePurpose = "feedback_evidence";

// "image/jpeg" for ".jpg"/".jpeg", "image/png", "image/webp" (trimmed, any case); none for any other name.
[[nodiscard]] std::optional<QString> mimeTypeFor(const QString &fileName);
// The last segment of a picked path; both separators count, since the desktop hands either.
[[nodiscard]] QString fileNameOf(const QString &path);
// The prefix and a blank line, the trimmed description, then the diagnostics block when included and present.
[[nodiscard]] QString submissionText(const std::optional<QString> &prefix, const QString &description,
    bool includeDiagnostics, const std::optional<QString> &diagnostics);
// The trimmed description is long enough and the whole text short enough.
[[nodiscard]] bool withinLength(const QString &description, const QString &submission);
// "feedback.textDraft.v1.<environment>.<user id as the session holds it, or guest>".
[[nodiscard]] QString draftKey(const QString &environment, const std::optional<QString> &userId);

} // namespace HelpFeedbackRules
