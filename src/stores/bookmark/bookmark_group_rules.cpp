/*
 * Checks typed group names against the name rules and the existing groups, and turns the error
 * symbol of a rejected command into user text. Parsing reports a broken name rule by throwing
 * ClientError; the functions here turn only the Bookmarks format kind into a plain result and let
 * other errors through.
 */
#include "stores/bookmark/bookmark_group_rules.h"

#include "api/bookmark/bookmark_group_name.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "utils/client_error.h"

namespace {

// The halves of a surrogate pair (0xD800 to 0xDFFF) lie in none of these ranges, so trimming
// cannot split a character.
bool isBookmarkTrimmedUnit(char16_t c)
{
    // Every white space code point of the name rules lies in the BMP, so UTF-16 units can be tested one by one.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::optional<QString> bookmarkStoredNameKey(const QString &name)
{
    try {
        return BookmarkGroupName::parse(name).comparisonKey();
    } catch (const ClientError &error) {
        if (!error.is(ClientError::Domain::Bookmarks, ClientError::Kind::Format))
            throw;
        return std::nullopt;
    }
}

} // namespace

int bookmarkGroupNameLength(const QString &text)
{
    try {
        return BookmarkGroupName::countGraphemes(text);
    } catch (const ClientError &error) {
        if (!error.is(ClientError::Domain::Bookmarks, ClientError::Kind::Format))
            throw;
        return 0;
    }
}

std::optional<QString> bookmarkGroupNameError(
    const QString &text, const QList<BookmarkGroup> &groups, const std::optional<QString> &excludingId)
{
    try {
        // Parsed before the loop, so a broken rule is reported ahead of a duplicate.
        const BookmarkGroupName name = BookmarkGroupName::parse(text);
        for (const BookmarkGroup &group : groups) {
            // Without this skip, a group would clash with its own current name during a rename.
            if (excludingId && group.id == *excludingId)
                continue;
            // A stored name that breaks the client's rules names no duplicate: judging the typed name by it would
            // block every create and rename with an error about a name the user did not type.
            const std::optional<QString> key = bookmarkStoredNameKey(group.name);
            if (key && *key == name.comparisonKey())
                return QStringLiteral("已有同名分组，请换个名称");
        }
        return std::nullopt;
    } catch (const ClientError &error) {
        if (!error.is(ClientError::Domain::Bookmarks, ClientError::Kind::Format))
            throw;
        // This message concerns the typed text: format errors of stored names end inside
        // bookmarkStoredNameKey.
        return error.message();
    }
}

QString bookmarkOperationError(const std::optional<QString> &errorSymbol)
{
    // A missing symbol is handled like an unknown one and gets the general text at the end.
    const QString symbol = errorSymbol.value_or(QString());
    if (symbol == u"version_conflict" || symbol == u"group_revision_conflict"
        || symbol == u"membership_revision_conflict")
        return QStringLiteral("分组或权益已变化，请查看最新状态后修正草稿");
    if (symbol == u"bookmark_group_name_conflict" || symbol == u"group_name_conflict"
        || symbol == u"group_name_duplicate")
        return QStringLiteral("已有同名分组，请换个名称");
    if (symbol == u"bookmark_group_limit_reached" || symbol == u"group_limit_reached" || symbol == u"group_limit")
        return QStringLiteral("已达到当前分组总数上限");
    if (symbol == u"membership_unavailable")
        return QStringLiteral("收藏分组暂未开放，原收藏仍可查看");
    return QStringLiteral("本次操作未保存，请查看最新状态后重试");
}

QString bookmarkGroupNameTrimmed(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBookmarkTrimmedUnit(text.at(first).unicode()))
        ++first;
    // The bound is first, not 0: for text that is all white space, first has already reached the
    // end, so this loop does not run and the result is empty. For two spaces, "ab" and one space,
    // first is 2 and last is 4, which leaves "ab".
    while (last > first && isBookmarkTrimmedUnit(text.at(last - 1).unicode()))
        --last;
    return text.mid(first, last - first);
}
