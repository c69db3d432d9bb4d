/*
 * Derives what the creator application screen shows from the plain state, without changing it.
 */
#include "viewmodels/mine/creator_application_state.h"

#include <QSet>

CreatorApplicationContent CreatorApplicationState::content() const
{
    if (latestLoad == CreatorApplicationLoad::loading)
        return CreatorApplicationContent::loading;
    if (latestLoad == CreatorApplicationLoad::failed)
        return CreatorApplicationContent::failed;
    const QString &status = application.status;
    if (status == QLatin1String("pending") || status == QLatin1String("approved"))
        return CreatorApplicationContent::statusOnly;
    // profileKnown matters because canApplyCreator starts false: without it, the form would be
    // withheld until the profile arrives.
    if (status == QLatin1String("none") && profileKnown && !canApplyCreator)
        return CreatorApplicationContent::ineligible;
    return CreatorApplicationContent::form;
}

QStringList CreatorApplicationState::chipNames() const
{
    const QSet<QString> chosen(selectedInterestIds.begin(), selectedInterestIds.end());
    QStringList names;
    for (const InterestCategory &category : categories) {
        for (const InterestOption &option : category.interests) {
            if (chosen.contains(option.id))
                names << option.name;
        }
    }
    return names;
}

QString CreatorApplicationState::interestButtonText() const
{
    // Counts the names shown, not the ids chosen: two chosen ids of which the catalogue knows one
    // give 1/3.
    const qsizetype chips = chipNames().size();
    if (chips == 0)
        return QStringLiteral("选择标签（1～3个）");
    return QStringLiteral("修改标签（%1/%2）").arg(chips).arg(kMaxInterests);
}

bool CreatorApplicationState::offersAddTile() const
{
    // A running upload takes a slot: five images plus one upload make 6, which hides the tile.
    return portfolioAssetIds.size() + (uploading ? 1 : 0) < kMaxPortfolio;
}
