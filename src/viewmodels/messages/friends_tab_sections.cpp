#include "viewmodels/messages/friends_tab_sections.h"

#include "utils/text.h"

#include <QMap>

#include <algorithm>

namespace {

constexpr QLatin1StringView kFriendsOtherLetter("#");

// A single A to Z letter from the first UTF-16 unit of the text, upper-cased; none otherwise.
std::optional<QString> asciiLetterOf(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QString first = QString(text.front()).toUpper();
    if (first.size() == 1 && first.front() >= QLatin1Char('A') && first.front() <= QLatin1Char('Z'))
        return first;
    return std::nullopt;
}

} // namespace

namespace FriendsTabSections {

const QStringList &railLetters()
{
    static const QStringList letters = [] {
        QStringList all;
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            all << QString(QLatin1Char(letter));
        all << kFriendsOtherLetter;
        return all;
    }();
    return letters;
}

QString contactIndex(const FriendSummary &friendSummary)
{
    const QString sortKey = Text::trim(friendSummary.nicknameSortKey);
    if (!sortKey.isEmpty()) {
        if (auto letter = asciiLetterOf(sortKey))
            return *letter;
    }
    const QString nickname = Text::trim(friendSummary.nickname);
    return asciiLetterOf(nickname).value_or(kFriendsOtherLetter);
}

QStringList sortedLetters(QStringList letters)
{
    std::sort(letters.begin(), letters.end(), [](const QString &a, const QString &b) {
        if (a == kFriendsOtherLetter || b == kFriendsOtherLetter)
            return b == kFriendsOtherLetter && a != kFriendsOtherLetter;
        return a < b;
    });
    return letters;
}

bool lessByName(const FriendSummary &a, const FriendSummary &b)
{
    const QString keyA = Text::trim(a.nicknameSortKey).toLower();
    const QString keyB = Text::trim(b.nicknameSortKey).toLower();
    if (keyA != keyB)
        return keyA < keyB;
    if (a.nickname != b.nickname)
        return a.nickname < b.nickname;
    return a.userId < b.userId;
}

QList<FriendSummary> filter(
    const QList<FriendSummary> &friends, const QHash<QString, QString> &remarks, const QString &searchText)
{
    const QString query = Text::trim(searchText).toLower();
    if (query.isEmpty())
        return friends;
    QList<FriendSummary> kept;
    for (const FriendSummary &candidate : friends) {
        const QString remark = remarks.value(Text::trim(candidate.imUserId));
        if (remark.toLower().contains(query) || candidate.nickname.toLower().contains(query)
            || candidate.nicknameSortKey.toLower().contains(query))
            kept.append(candidate);
    }
    return kept;
}

QStringList letters(const QList<FriendSummary> &friends)
{
    QStringList found;
    for (const FriendSummary &candidate : friends) {
        const QString letter = contactIndex(candidate);
        if (!found.contains(letter))
            found.append(letter);
    }
    return sortedLetters(found);
}

QList<FriendsTabSection> sections(const QList<FriendSummary> &friends, const QHash<QString, QString> &remarks)
{
    QHash<QString, QList<FriendSummary>> grouped;
    for (const FriendSummary &candidate : friends)
        grouped[contactIndex(candidate)].append(candidate);
    QList<FriendsTabSection> result;
    for (const QString &letter : sortedLetters(grouped.keys())) {
        QList<FriendSummary> members = grouped.value(letter);
        std::stable_sort(members.begin(), members.end(), lessByName);
        FriendsTabSection section { letter, {} };
        for (const FriendSummary &member : std::as_const(members))
            section.entries.append({ member, firstNonEmpty({ remarks.value(Text::trim(member.imUserId)), member.nickname }) });
        result.append(section);
    }
    return result;
}

QString firstNonEmpty(std::initializer_list<QString> texts)
{
    for (const QString &text : texts) {
        const QString trimmed = Text::trim(text);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

} // namespace FriendsTabSections
