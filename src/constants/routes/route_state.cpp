/*
 * Splits a location string into path and query, and reads typed values back out of the result.
 * fromLocation leaves pattern, name and pathParameters empty, so pathParameter and integerId give
 * none until those are filled in. The integer readers go through the text readers, so a missing
 * key ends as none before any parsing.
 */
#include "constants/routes/route_state.h"

#include "utils/text.h"

#include <QUrl>

std::optional<QString> RouteState::pathParameter(const QString &key) const
{
    const auto found = pathParameters.constFind(key);
    if (found == pathParameters.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<qint64> RouteState::integerId(const QString &key) const
{
    const auto text = pathParameter(key);
    return text ? Text::parseDecimalInt(*text) : std::nullopt;
}

std::optional<QString> RouteState::queryValue(const QString &key) const
{
    // Tells "?tab=" from no "tab" at all: the first gives an empty string, the second none.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

std::optional<qint64> RouteState::queryInteger(const QString &key) const
{
    const auto text = queryValue(key);
    if (!text)
        return std::nullopt;
    return Text::parseDecimalInt(*text);
}

RouteState RouteState::fromLocation(const QString &location, const QVariant &extra)
{
    RouteState state;
    state.location = location;
    state.extra = extra;
    // The fragment goes first, so a "?" behind "#" starts no query: "/a?x=1#b?c" gives path "/a"
    // and query "x=1".
    const qsizetype fragment = location.indexOf(u'#');
    const QString withoutFragment = fragment < 0 ? location : location.left(fragment);
    const qsizetype question = withoutFragment.indexOf(u'?');
    state.path = question < 0 ? withoutFragment : withoutFragment.left(question);
    if (question >= 0) {
        // "+" is a space in our query encoding; QUrlQuery leaves it alone.
        QString queryText = withoutFragment.mid(question + 1);
        // Must happen before decoding: a real plus is still "%2B" here and survives, so "a+b%2Bc"
        // reads back as "a b+c".
        queryText.replace(u'+', QStringLiteral("%20"));
        state.query = QUrlQuery(queryText);
    }
    return state;
}
