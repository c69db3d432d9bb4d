/*
 * Builds the card's count line and splits its name into plain and highlighted runs. titleRuns
 * searches lower-cased copies but cuts the original, so the runs joined together give the name
 * back with its own capitals.
 */
#include "components/community/community_card_text.h"

#include "utils/text.h"

namespace CommunityCardText {

QString compactCount(qint64 count)
{
    return Text::compactCount(count);
}

QString counts(qint64 memberCount, qint64 postCount)
{
    return compactCount(memberCount) + QStringLiteral(" 成员 · ") + compactCount(postCount) + QStringLiteral(" 条动态");
}

QList<TitleRun> titleRuns(const QString &name, const QString &highlight)
{
    const QString keyword = Text::trim(highlight);
    const QString lowerName = name.toLower();
    const QString lowerKeyword = keyword.toLower();
    // Cutting the name where the lower-cased text matched is sound only while lower-casing keeps the lengths.
    const qsizetype at = keyword.isEmpty() || lowerName.size() != name.size() || lowerKeyword.size() != keyword.size()
        ? -1
        : lowerName.indexOf(lowerKeyword);
    if (at < 0)
        return { TitleRun { name, false } };
    QList<TitleRun> runs;
    // Empty runs are left out: "Qt Fans" with " fan " gives "Qt ", "Fan" highlighted and "s",
    // while "Fan" alone gives one highlighted run.
    if (at > 0)
        runs.append(TitleRun { name.left(at), false });
    runs.append(TitleRun { name.mid(at, keyword.size()), true });
    if (at + keyword.size() < name.size())
        runs.append(TitleRun { name.mid(at + keyword.size()), false });
    return runs;
}

} // namespace CommunityCardText
