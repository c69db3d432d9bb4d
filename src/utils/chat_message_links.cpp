/*
 * Finds web links in a message text and turns link texts into addresses. parseChatMessageLinks()
 * matches broadly with a pattern, drops matches inside longer words, trims the end and lets
 * chatWebUri() make the final decision, so a link in the list has passed the same checks as a text
 * given to chatWebUri() directly. chatWebOrigin() works on an address already parsed and checks
 * only that it has a host.
 */
#include "utils/chat_message_links.h"

#include "utils/text.h"

#include <QRegularExpression>

namespace {

constexpr int kChatLinkMaxPort = 65535;

// Zero-width and direction marks are invisible or reorder the text around them, so a link holding
// one could look different from the address it opens.
bool isRefusedLinkCharacter(char16_t c)
{
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
        return true;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return true;
    return c == u'\\' || Text::isTrimSpace(c);
}

// The -1 for other schemes never equals a port that was written out, so chatWebOrigin() keeps such
// a port in its result.
int defaultPortOf(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

bool hasValidHostLabels(const QString &host)
{
    if (host.contains(QLatin1Char(':')))
        return true; // an IPv6 literal, already checked by the parser
    // Splitting keeps empty parts, so two dots in a row or a dot at the end of the host give an
    // empty label and refuse it.
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
    }
    return true;
}

// The regular expression engine refuses a subject with a lone surrogate as a whole; a replacement of the
// same length keeps every offset.
QString withoutLoneSurrogates(const QString &text)
{
    QString copy = text;
    const qsizetype size = copy.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = copy.at(i);
        if (c.isHighSurrogate() && i + 1 < size && copy.at(i + 1).isLowSurrogate()) {
            // Steps over the low half of a valid pair; looked at alone it would count as a lone
            // surrogate and be replaced.
            ++i;
        } else if (c.isSurrogate()) {
            copy[i] = QChar::ReplacementCharacter;
        }
    }
    return copy;
}

// Built once, at the first call. The listed code points are full-width and CJK punctuation, so a
// link ends at such a mark, while Chinese letters directly behind a link are still matched as part
// of it.
const QRegularExpression &chatWebLinkPattern()
{
    // "\s" of the Unicode properties mode covers U+3000 and the other Unicode spaces; U+FEFF is added.
    static const QRegularExpression pattern(QStringLiteral(
        "(?:https?://|www\\.)[^\\s\\x{FEFF}<>\"'\\x{FF0C}\\x{3002}\\x{FF01}\\x{FF1F}\\x{FF1B}\\x{3001}"
        "\\x{FF08}\\x{FF09}\\x{3010}\\x{3011}\\x{300C}\\x{300D}\\x{300E}\\x{300F}]+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool isEmbeddedLinkPrefix(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'@' || u == u'/' || u == u':' || u == u'.';
}

// Cuts trailing sentence marks (only without a query or fragment) and closing brackets that have no
// opening partner inside the link.
QString trimmedLinkText(QString raw)
{
    // Taken once, before cutting: neither "?" nor "#" is ever cut, so the answer holds for the
    // whole loop.
    const bool hasQueryOrFragment = raw.contains(QLatin1Char('?')) || raw.contains(QLatin1Char('#'));
    // Closing minus opening brackets, lowered with each cut so that balanced pairs stay. For
    // "x(1))," the surplus is 1: the comma goes, then one bracket, and "x(1)" is left with a
    // surplus of 0. In "x?a=1)." the final dot stays because of the query, and so does the bracket
    // before it.
    qsizetype roundSurplus = raw.count(QLatin1Char(')')) - raw.count(QLatin1Char('('));
    qsizetype squareSurplus = raw.count(QLatin1Char(']')) - raw.count(QLatin1Char('['));
    qsizetype curlySurplus = raw.count(QLatin1Char('}')) - raw.count(QLatin1Char('{'));
    static const QString sentenceMarks = QStringLiteral(".!,;:");
    while (!raw.isEmpty()) {
        const QChar last = raw.back();
        if (!hasQueryOrFragment && sentenceMarks.contains(last)) {
            raw.chop(1);
        } else if (last == QLatin1Char(')') && roundSurplus > 0) {
            raw.chop(1);
            --roundSurplus;
        } else if (last == QLatin1Char(']') && squareSurplus > 0) {
            raw.chop(1);
            --squareSurplus;
        } else if (last == QLatin1Char('}') && curlySurplus > 0) {
            raw.chop(1);
            --curlySurplus;
        } else {
            break;
        }
    }
    return raw;
}

} // namespace

std::optional<QUrl> chatWebUri(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (isRefusedLinkCharacter(c.unicode()))
            return std::nullopt;
    }
    QString candidate = text;
    if (candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        candidate.prepend(QLatin1String("https://"));
    // Tolerant parsing may repair malformed input instead of refusing it, so the character check
    // above has to run on the raw text first.
    const QUrl uri(candidate, QUrl::TolerantMode);
    if (!uri.isValid())
        return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // The encoded form gives international names in ASCII, and the label check below sees that
    // form.
    const QString host = uri.host(QUrl::FullyEncoded);
    // The authority is searched as well, so an "@" is refused even when the user info is empty.
    if (host.isEmpty() || !uri.userInfo().isEmpty() || uri.authority().contains(QLatin1Char('@')))
        return std::nullopt;
    // Without a written port the scheme's default is tested and passes; a written port of 0 is
    // refused.
    const int port = uri.port(defaultPortOf(scheme));
    if (port < 1 || port > kChatLinkMaxPort)
        return std::nullopt;
    if (!hasValidHostLabels(host))
        return std::nullopt;
    return uri;
}

QList<ChatMessageLink> parseChatMessageLinks(const QString &text)
{
    QList<ChatMessageLink> links;
    if (text.isEmpty())
        return links;
    // Used for matching only; the link text is cut from the original, which works because both
    // have the same offsets.
    const QString subject = withoutLoneSurrogates(text);
    auto matches = chatWebLinkPattern().globalMatch(subject);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        if (start > 0 && isEmbeddedLinkPrefix(text.at(start - 1)))
            continue;
        const QString linkText = trimmedLinkText(text.mid(start, match.capturedLength()));
        std::optional<QUrl> uri = chatWebUri(linkText);
        if (!uri)
            continue;
        // The end follows the trimmed text, not the match: a match of 11 characters at 4 that
        // loses a final dot ends at 14. Trimming touches only the end, so the start stays right.
        links.append(ChatMessageLink { start, start + linkText.size(), linkText, *std::move(uri) });
    }
    return links;
}

QString chatWebOrigin(const QUrl &uri)
{
    const QString host = uri.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return {};
    const QString scheme = uri.scheme().toLower();
    QString origin = scheme + QLatin1String("://");
    // QUrl::host() gives an IPv6 address without brackets; without them its colons would run into
    // the port.
    origin += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const int port = uri.port();
    // Compared with the default of this scheme: 443 is left out for https but written for http.
    if (port != -1 && port != defaultPortOf(scheme))
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}
