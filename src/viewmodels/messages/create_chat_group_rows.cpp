/*
 * Turns the friend list, the creation draft and the search text into the flat row list of the
 * create-group page. Friends are filtered first, then grouped by index letter, then sorted inside
 * their group, and a heading goes ahead of each group. Check marks are read from the draft, so the
 * rows hold no selection of their own and have to be rebuilt when the draft changes. The hint
 * about the selection limits is built here too.
 */
#include "viewmodels/messages/create_chat_group_rows.h"

#include "models/chat/chat_group_creation_draft.h"
#include "models/chat/chat_group_creation_policy.h"
#include "stores/groups/chat_group_creation_draft_controller.h"
#include "utils/text.h"

#include <QMap>

#include <algorithm>

namespace {

bool isIndexLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

QString friendRowOrderKey(const FriendSummary &person)
{
    // The id is compared as text, so of two friends equal in key and nickname, id 10 comes before
    // id 9.
    return person.nicknameSortKey.toLower() + QLatin1Char('|') + person.nickname + QLatin1Char('|')
        + QString::number(person.userId);
}

} // namespace

QString chatGroupFriendLetter(const FriendSummary &person)
{
    for (const QString &text : { Text::trim(person.nicknameSortKey), Text::trim(person.nickname) }) {
        // An empty text gives a null character, which is no index letter, so the loop moves on: an
        // empty sort key with the nickname "amy" gives "A".
        const QChar first = text.isEmpty() ? QChar() : text.at(0).toUpper();
        if (isIndexLetter(first))
            return QString(first);
    }
    return QStringLiteral("#");
}

QList<ChatGroupFriendRow> createChatGroupFriendRows(const QList<FriendSummary> &friends,
    const ChatGroupCreationDraft &draft, const QString &searchText,
    const std::function<QString(const FriendSummary &)> &displayName)
{
    const auto nameOf = [&displayName](const FriendSummary &person) {
        return displayName ? displayName(person) : person.nickname;
    };
    const QString query = Text::trim(searchText).toLower();
    QMap<QString, QList<FriendSummary>> sections;
    QList<FriendSummary> others;
    for (const FriendSummary &person : friends) {
        if (person.userId < 1 || person.userId == draft.ownerUserId)
            continue;
        // A friend stays if any one of the three names contains the query; an empty query filters
        // nobody out.
        if (!query.isEmpty() && !nameOf(person).toLower().contains(query) && !person.nickname.toLower().contains(query)
            && !person.nicknameSortKey.toLower().contains(query))
            continue;
        const QString letter = chatGroupFriendLetter(person);
        if (letter == QLatin1String("#"))
            others.append(person);
        else
            sections[letter].append(person);
    }
    QList<ChatGroupFriendRow> rows;
    const auto addSection = [&rows, &draft, &nameOf](const QString &letter, QList<FriendSummary> people) {
        std::stable_sort(people.begin(), people.end(), [](const FriendSummary &a, const FriendSummary &b) {
            return friendRowOrderKey(a) < friendRowOrderKey(b);
        });
        ChatGroupFriendRow header;
        header.kind = ChatGroupFriendRow::Kind::header;
        header.letter = letter;
        rows.append(header);
        for (const FriendSummary &person : people) {
            ChatGroupFriendRow row;
            row.person = person;
            row.name = nameOf(person);
            for (const ChatGroupInvitee &invitee : draft.selectedInvitees)
                if (invitee.userId == person.userId) {
                    row.checked = true;
                    row.fromManagedGroup = invitee.sourceType == ChatGroupInvitationSourceType::managedGroup;
                }
            rows.append(row);
        }
    };
    // QMap walks its keys in ascending order, giving A to Z. "#" sorts before "A", so those
    // friends are held in a list of their own and added last.
    for (auto section = sections.cbegin(); section != sections.cend(); ++section)
        addSection(section.key(), section.value());
    if (!others.isEmpty())
        addSection(QStringLiteral("#"), others);
    return rows;
}

qint64 createChatGroupLowerBound(const ChatGroupCreationPolicy &policy)
{
    return std::max<qint64>(2, policy.minMemberCount - 1);
}

QString createChatGroupPolicyHint(const ChatGroupCreationPolicy &policy)
{
    QString hint = QStringLiteral("选择 %1～%2 位好友创建腾讯 %3 群，回调确认后进入")
                       .arg(createChatGroupLowerBound(policy))
                       .arg(chatGroupInviteeLimit(policy))
                       .arg(policy.groupType);
    if (policy.isFallback)
        hint += QStringLiteral(" · 当前使用客户端默认策略");
    return hint;
}
