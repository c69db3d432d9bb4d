/*
 * Lays out the points tab from top to bottom: the points card, the ledger of point changes and a
 * closing note.
 */
#include "pages/companion/companion_benefits_points_tab.h"

#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "pages/companion/companion_benefits_kit.h"

#include <QVBoxLayout>

CompanionBenefitsPointsTab::CompanionBenefitsPointsTab(CompanionBenefitsKit &kit, QWidget *parent)
    : CompanionBenefitsTabView(kit, parent)
{
    // False leaves out the "积分明细" link, which would only open this same tab again.
    column()->addWidget(kit.pointsBalance(false));
    column()->addSpacing(20);
    column()->addWidget(companionSectionTitle(QStringLiteral("积分明细")));
    column()->addWidget(
        kit.ledgerList(QStringLiteral("/benefits/ledger?asset=points"), QStringLiteral("暂无积分变动记录")));
    column()->addWidget(
        new CompanionBenefitNote(QStringLiteral("积分不能直接提现。退款或权益撤销后的变动，请以积分明细为准。")));
    endColumn();
}
