/*
 * Builds the text and pictures of one row of the chats list from a conversation and the source
 * maps, and tests rows against a search. resolve() branches on the conversation's kind: a C2C row
 * draws on friend data, any other on group profiles. Both settle competing names with
 * firstNonEmpty, so the order of the arguments is the priority. The search names resolve() fills
 * are read later by matchesSearch, whose query has to come from searchQuery, since only the row's
 * side is lower-cased there.
 */
#include "viewmodels/messages/conversation_row_rules.h"

#include "stores/groups/chat_group_title_overrides.h"
#include "utils/text.h"
#include "viewmodels/messages/messages_page_texts.h"

#include <QDate>

namespace {

const QString &conversationWeekdayName(int dayOfWeek)
{
    static const QString kNames[] = { QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日") };
    // QDate counts Monday as 1 and Sunday as 7, and gives 0 for an invalid date; the clamp keeps
    // that 0 from indexing before the table.
    return kNames[qBound(1, dayOfWeek, 7) - 1];
}

bool rowProfileHasPicture(const std::optional<ChatGroupSummary> &profile)
{
    return profile && (!Text::isBlank(profile->avatarUrl) || !profile->avatarMembers.isEmpty());
}

std::optional<QString> nameOf(const std::optional<ChatGroupSummary> &profile)
{
    return profile ? std::optional<QString>(profile->name) : std::nullopt;
}

} // namespace

namespace ConversationRowRules {

QString firstNonEmpty(const std::optional<QString> &a, const std::optional<QString> &b, const std::optional<QString> &c,
    const std::optional<QString> &d)
{
    // The list holds pointers, so the optionals are not copied. With a = "  " and b = " Ann " the
    // result is "Ann".
    for (const std::optional<QString> *value : { &a, &b, &c, &d }) {
        if (!*value)
            continue;
        const QString trimmed = Text::trim(**value);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString formatConversationTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime local = time->toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return local.toString(QStringLiteral("HH:mm"));
    // Counts calendar days, not hours: a message from 23:59 read at 00:01 gives 1 and shows as
    // yesterday. A time on a future day gives a negative count and falls through to the month and
    // day form.
    const qint64 days = day.daysTo(today);
    if (days == 1)
        return MessagesPageTexts::kYesterday;
    // Stops at six because seven days ago has the same weekday name as today.
    if (days >= 2 && days <= 6)
        return conversationWeekdayName(day.dayOfWeek());
    return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

QString badgeText(qint64 count)
{
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString secondLineText(const ImConversation &conversation)
{
    if (!conversation.lastMessageText || Text::isBlank(*conversation.lastMessageText))
        return MessagesPageTexts::kNoMessage;
    return *conversation.lastMessageText;
}

ConversationRowContent resolve(const ImConversation &conversation, const ConversationRowSources &sources)
{
    ConversationRowContent row;
    row.conversation = conversation;
    row.keyValue = conversation.key.value();
    // Every map is keyed by the trimmed id.
    const QString id = Text::trim(conversation.key.targetId);
    if (conversation.key.kind == ImConversationKind::C2c) {
        const auto found = sources.friendsByChatId.constFind(id);
        if (found != sources.friendsByChatId.cend())
            row.friendSummary = *found;
        const std::optional<QString> nickname
            = row.friendSummary ? std::optional<QString>(row.friendSummary->nickname) : std::nullopt;
        const std::optional<QString> friendAvatar
            = row.friendSummary ? std::optional<QString>(row.friendSummary->avatarUrl) : std::nullopt;
        row.title = firstNonEmpty(sources.friendRemarks.value(id), nickname, conversation.title);
        row.searchTitle = row.title;
        // Leaves the remark out, so a friend shown under a remark is still found by nickname or,
        // without one, by the conversation's title.
        row.searchSecondName = firstNonEmpty(nickname, conversation.title);
        row.imageUrl = firstNonEmpty(friendAvatar, conversation.avatarUrl);
        return row;
    }

    const auto input = sources.groupProfiles.constFind(id);
    std::optional<ChatGroupSummary> tabProfile;
    if (input != sources.groupProfiles.cend())
        tabProfile = *input;
    // tabProfile is kept apart because row.groupProfile may be replaced below, while the search
    // names must come from the tab's profile alone.
    row.groupProfile = tabProfile;
    if (!row.groupProfile) {
        const auto override = sources.profileOverrides.constFind(id);
        if (override != sources.profileOverrides.cend())
            row.groupProfile = *override;
    }
    if (!rowProfileHasPicture(row.groupProfile)) {
        // Set even when a lookup result is already at hand. That result replaces the whole
        // profile, name included; without one, the profile that lacks a picture stays and still
        // supplies the name.
        row.needsProfileLookup = true;
        const auto lookup = sources.profileLookups.constFind(id);
        if (lookup != sources.profileLookups.cend())
            row.groupProfile = *lookup;
    }
    const QString providerKey = ChatGroupTitleOverrides::providerKey(id);
    const std::optional<QString> remark = sources.groupRemarks.value(id);
    const std::optional<QString> titleOverride = sources.titleOverrides.value(providerKey);
    row.title = firstNonEmpty(remark, titleOverride, nameOf(row.groupProfile), conversation.title);
    row.searchTitle = firstNonEmpty(remark, titleOverride, nameOf(tabProfile), conversation.title);
    row.searchSecondName = firstNonEmpty(nameOf(tabProfile), conversation.title);
    row.groupImageUrl = firstNonEmpty(sources.avatarOverrides.value(providerKey),
        row.groupProfile ? std::optional<QString>(row.groupProfile->avatarUrl) : std::nullopt);
    if (row.groupProfile)
        row.memberAvatars = row.groupProfile->avatarMembers;
    row.fallbackImageUrl = firstNonEmpty(conversation.avatarUrl);
    return row;
}

QString fallbackCharacter(const QString &title)
{
    const QString initial = Text::avatarInitial(title);
    return initial.isEmpty() ? MessagesPageTexts::kFallbackCharacter : initial;
}

QString searchQuery(const QString &searchText)
{
    return Text::trim(searchText).toLower();
}

bool matchesSearch(const ConversationRowContent &row, const QString &query)
{
    if (query.isEmpty())
        return true;
    // The spaces keep neighbouring fields from running together: for the names "Ann" and "Bob",
    // "annb" finds nothing but "ann bob" matches.
    const QString haystack = row.searchTitle.toLower() + u' ' + row.searchSecondName.toLower() + u' '
        + row.conversation.lastMessageText.value_or(QString()).toLower();
    return haystack.contains(query);
}

} // namespace ConversationRowRules
