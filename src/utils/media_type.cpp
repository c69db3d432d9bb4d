/*
 * Matches a whole text against a media type pattern that is compiled once.
 */
#include "utils/media_type.h"

#include "utils/regex.h"

#include <QRegularExpression>

bool MediaType::isValid(const QString &text)
{
    static const QString token = QStringLiteral("[!#$%&'*+.^_`|~0-9A-Za-z-]+");
    // Blanks may surround ";" but not "=": "text/plain; charset=utf-8" passes.
    static const QRegularExpression pattern(token + u'/' + token + QStringLiteral("(?:[ \\t]*;[ \\t]*") + token
        + QStringLiteral("=(?:") + token + QStringLiteral("|\"[^\"]*\"))*"));
    return Regex::fullMatch(pattern, text);
}
