/*
 * Tests a path against one anchored pattern, built on first use: "/users/12/posts" matches,
 * "/users/me/posts" does not, since ids must be digits.
 */
#include "api/client/comment_presentation_policy.h"

#include "utils/regex.h"

bool CommentPresentationPolicy::applies(const QString &path)
{
    static const QRegularExpression kPattern = Regex::anchored(QStringLiteral(
        "/(home|feeds/(discovery|following)|me/(posts|bookmarks)|communities/[0-9]+/posts|users/[0-9]+/(profile|posts)"
        "|creators/[0-9]+(/posts)?|search/results)"));
    return kPattern.match(path).hasMatch();
}
