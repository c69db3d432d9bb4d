/*
 * Rewrites a legal HTML text with regular expressions rather than a parser. Matching href
 * attributes are cut first; the head tag is then looked up in the shortened text, because offsets
 * taken from the input would no longer fit.
 */
#include "components/legal/legal_html_isolation.h"

#include <QRegularExpression>

namespace {

// href, optional white space, "=", optional white space, then the shortest value between a pair of the same
// quotation mark that stays on one line.
const QRegularExpression &hrefAttribute()
{
    static const QRegularExpression pattern(QStringLiteral(R"(href\s*=\s*(["'])([^\r\n]*?)\1)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &openingHead()
{
    static const QRegularExpression pattern(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Copies the stretches between removed attributes: 'x href="a.html" y' becomes 'x  y', with both
// spaces kept.
QString withoutOutboundLinks(const QString &html)
{
    QString out;
    out.reserve(html.size());
    qsizetype copiedUpTo = 0;
    auto matches = hrefAttribute().globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // copiedUpTo stays put for an anchor, so the attribute is copied along with the next
        // stretch.
        if (match.capturedView(2).startsWith(u'#'))
            continue;
        out += QStringView(html).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        copiedUpTo = match.capturedEnd();
    }
    out += QStringView(html).mid(copiedUpTo);
    return out;
}

} // namespace

QString isolatedLegalHtml(const QString &html)
{
    QString text = withoutOutboundLinks(html);
    const QRegularExpressionMatch head = openingHead().match(text);
    if (!head.hasMatch())
        return text;
    // The new tag replaces the whole match, so attributes of the original head tag are dropped.
    const QString replacement = QStringLiteral("<head><meta http-equiv=\"Content-Security-Policy\" content=\"")
        + QString::fromUtf8(kLegalContentSecurityPolicy) + QStringLiteral("\">");
    text.replace(head.capturedStart(), head.capturedLength(), replacement);
    return text;
}
