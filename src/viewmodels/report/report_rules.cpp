/*
 * Holds the pure decisions behind the report form's evidence: which reasons exist, which picture
 * type a file counts as and what name it is uploaded under. A picked path goes through nameOf(),
 * then mimeTypeFor(), and both results feed uploadFileName().
 */
#include "viewmodels/report/report_rules.h"

#include "utils/text.h"

#include <algorithm>

const QList<ReportReason> &ReportRules::reasons()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const QList<ReportReason> kReportReasons {
        { QStringLiteral("spam"), QStringLiteral("垃圾广告") },
        { QStringLiteral("harassment"), QStringLiteral("骚扰或人身攻击") },
        { QStringLiteral("pornography"), QStringLiteral("色情低俗") },
        { QStringLiteral("violence"), QStringLiteral("暴力或危险内容") },
        { QStringLiteral("fraud"), QStringLiteral("诈骗或虚假信息") },
        { QStringLiteral("illegal_content"), QStringLiteral("违法违规内容") },
        { QStringLiteral("other"), QStringLiteral("其他问题") },
    };
    return kReportReasons;
}

std::optional<QString> ReportRules::mimeTypeFor(const QString &declaredType, const QString &name)
{
    const QString declared = Text::trim(declaredType).toLower();
    // An unlisted declared type is no refusal; the name decides instead, so
    // "application/octet-stream" with "shot.PNG" gives image/png.
    if (declared == QLatin1String("image/jpeg") || declared == QLatin1String("image/png")
        || declared == QLatin1String("image/webp"))
        return declared;
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QString ReportRules::nameOf(const QString &path)
{
    // A local path of either separator: only the file's own name reaches the server and the toasts.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    // Without a separator cut is -1 and the whole text is kept; "C:\pics/a.png" has its last
    // separator at 7 and gives "a.png".
    return path.mid(cut + 1);
}

QString ReportRules::uploadFileName(const QString &name, const QString &mimeType)
{
    const QString trimmed = Text::trim(name);
    if (!trimmed.isEmpty() && trimmed.contains(QLatin1Char('.')))
        return trimmed;
    if (mimeType == QLatin1String("image/png"))
        return QStringLiteral("report-evidence.png");
    if (mimeType == QLatin1String("image/webp"))
        return QStringLiteral("report-evidence.webp");
    // JPEG is the fallback for every type not matched above.
    return QStringLiteral("report-evidence.jpg");
}
