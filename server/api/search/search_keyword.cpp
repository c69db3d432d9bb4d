/*
 * Builds the LIKE pattern for substring matches on user keywords.
 */
#include "api/search/search_keyword.h"

namespace searchKeyword {

QString containing(const QString &keyword)
{
    QString escaped = keyword;
    // Backslashes go first; otherwise this would double the later escapes.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace searchKeyword
