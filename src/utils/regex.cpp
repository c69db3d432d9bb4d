#include "utils/regex.h"

#include <QHash>

#include <utility>

namespace Regex {

namespace {

// Patterns come from code almost always; the bound only stops run-time patterns from piling up.
constexpr qsizetype kCacheLimit = 256;

} // namespace

QRegularExpression anchored(const QString &pattern, QRegularExpression::PatternOptions options)
{
    // One cache per thread: no locks, and a decoder running on a worker stays safe.
    thread_local QHash<std::pair<QString, int>, QRegularExpression> cache;
    const std::pair<QString, int> key(pattern, int(options.toInt()));
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() >= kCacheLimit)
        cache.clear();
    QRegularExpression expression(QRegularExpression::anchoredPattern(pattern), options);
    expression.optimize();
    cache.insert(key, expression);
    return expression;
}

bool fullMatch(const QRegularExpression &pattern, const QString &text)
{
    if (!pattern.isValid())
        return false;
    return anchored(pattern.pattern(), pattern.patternOptions()).match(text).hasMatch();
}

} // namespace Regex
