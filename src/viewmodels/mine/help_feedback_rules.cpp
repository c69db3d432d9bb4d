/*
 * Pure helpers for the feedback form: they judge screenshot names, build the text that is sent or
 * copied, check its length and name the draft's storage key.
 */
#include "viewmodels/mine/help_feedback_rules.h"

#include "utils/text.h"

std::optional<QString> HelpFeedbackRules::mimeTypeFor(const QString &fileName)
{
    const QString name = Text::trim(fileName).toLower();
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QString HelpFeedbackRules::fileNameOf(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name is kept whole. In
    // "C:\shots/a.png" the cuts are 2 and 8; the larger wins and leaves "a.png".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString HelpFeedbackRules::submissionText(const std::optional<QString> &prefix, const QString &description,
    bool includeDiagnostics, const std::optional<QString> &diagnostics)
{
    QString text = prefix ? *prefix + QStringLiteral("\n\n") : QString();
    text += Text::trim(description);
    if (includeDiagnostics && diagnostics)
        text += QStringLiteral("\n\n诊断信息：\n") + *diagnostics;
    return text;
}

bool HelpFeedbackRules::withinLength(const QString &description, const QString &submission)
{
    // The minimum looks at the description alone, the maximum at everything: 1900 units plus 150
    // of diagnostics and their 8-unit heading make 2058, which is refused.
    return Text::trim(description).size() >= kMinDescription && submission.size() <= kMaxSubmission;
}

QString HelpFeedbackRules::draftKey(const QString &environment, const std::optional<QString> &userId)
{
    return QStringLiteral("feedback.textDraft.v1.") + environment + QLatin1Char('.')
        + userId.value_or(QStringLiteral("guest"));
}
