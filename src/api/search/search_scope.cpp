/*
 * Maps each search scope to its API text, tab label and tab position. Reading a text back compares
 * it with the texts that are sent, so the two directions cannot drift apart.
 */
#include "api/search/search_scope.h"

namespace searchScope {

// This order decides indexOf: All is 0, Communities 3. A scope missing here would get -1 there and
// be read back as All.
const QList<SearchScope> &all()
{
    static const QList<SearchScope> kAll { SearchScope::All, SearchScope::Content, SearchScope::Creators,
        SearchScope::Communities };
    return kAll;
}

QString apiValue(SearchScope scope)
{
    switch (scope) {
    case SearchScope::Content:
        return QStringLiteral("content");
    case SearchScope::Creators:
        return QStringLiteral("creators");
    case SearchScope::Communities:
        return QStringLiteral("communities");
    // Leaves the switch for the final return, which also answers for a value outside the enum.
    case SearchScope::All:
        break;
    }
    return QStringLiteral("all");
}

SearchScope fromApiValue(const QString &text)
{
    for (const SearchScope scope : all()) {
        if (apiValue(scope) == text)
            return scope;
    }
    return SearchScope::All;
}

QString label(SearchScope scope)
{
    switch (scope) {
    case SearchScope::Content:
        return QStringLiteral("内容");
    case SearchScope::Creators:
        return QStringLiteral("UP主");
    case SearchScope::Communities:
        return QStringLiteral("社区");
    case SearchScope::All:
        break;
    }
    return QStringLiteral("综合");
}

int indexOf(SearchScope scope)
{
    return int(all().indexOf(scope));
}

} // namespace searchScope
