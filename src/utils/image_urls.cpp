/*
 * Chooses a picture address out of several candidates and rewrites single addresses, with no state
 * kept between calls. Both rewriters parse strictly with QUrl and give the address back when a
 * condition does not hold, so the caller still gets a text. The style check works on the
 * still-encoded query: it is split first and each part is decoded afterwards.
 */
#include "utils/image_urls.h"

#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Query names and values decode "+" as a space, the way form-encoded queries are read.
QString decodeQueryComponent(QString segment)
{
    // Must come before the percent decoding: "%2B" then still ends as a real plus, while a bare
    // "+" becomes a space.
    segment.replace(QLatin1Char('+'), QLatin1Char(' '));
    return Text::decodePercent(segment);
}

bool isSingleStyleQuery(const QString &rawQuery)
{
    static const QRegularExpression style = Regex::anchored(QStringLiteral("style/[A-Za-z0-9_.-]{1,63}"));
    QList<QString> values;
    for (const QString &pair : rawQuery.split(QLatin1Char('&'))) {
        // Empty parts are tolerated, so "x-oss-process=style/a&" still counts as one parameter.
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString name = decodeQueryComponent(eq < 0 ? pair : pair.left(eq));
        if (name != QStringLiteral("x-oss-process"))
            return false;
        values.append(eq < 0 ? QString() : decodeQueryComponent(pair.mid(eq + 1)));
    }
    // A repeated parameter is refused even when both values are well formed, and a name without
    // "=" adds a value that cannot match the pattern.
    return values.size() == 1 && Regex::fullMatch(style, values.front());
}

} // namespace

QString firstNonBlankImageUrl(const QVariantList &candidates)
{
    for (const QVariant &candidate : candidates) {
        if (candidate.isNull() || !candidate.canConvert<QString>())
            continue;
        const QString trimmed = Text::trim(candidate.toString());
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString firstNonBlankImageUrl(const QList<std::optional<QString>> &candidates)
{
    for (const std::optional<QString> &candidate : candidates) {
        if (!candidate)
            continue;
        const QString trimmed = Text::trim(*candidate);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString originalOssStyleImageUrl(const QString &url)
{
    const QString trimmed = Text::trim(url);
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid())
        return trimmed;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return trimmed;
    if (parsed.host().isEmpty() || !parsed.userInfo().isEmpty() || parsed.hasFragment() || !parsed.hasQuery())
        return trimmed;
    if (!isSingleStyleQuery(parsed.query(QUrl::FullyEncoded)))
        return trimmed;
    // Cuts the text instead of rebuilding it from QUrl, so what stays keeps its exact spelling.
    // The checks above guarantee a query and no fragment, so the first "?" starts the query.
    return trimmed.left(trimmed.indexOf(QLatin1Char('?')));
}

QString secureTestOssUrl(const QString &url, const QString &testBucketHost)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // An empty bucket host switches the upgrade off, rather than being compared with the address's
    // host.
    if (!parsed.isValid() || parsed.scheme().toLower() != QLatin1String("http") || testBucketHost.isEmpty()
        || parsed.host().compare(testBucketHost, Qt::CaseInsensitive) != 0)
        return url;
    QUrl secure = parsed;
    secure.setScheme(QStringLiteral("https"));
    return secure.toString(QUrl::FullyEncoded);
}
