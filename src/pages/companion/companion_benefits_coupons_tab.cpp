/*
 * Fills the coupons tab with a paged list of coupon cards drawn by the shared kit, followed by a
 * link that opens the mall tab.
 */
#include "pages/companion/companion_benefits_coupons_tab.h"

#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_benefit_views.h"
#include "pages/companion/companion_benefits_kit.h"

#include <QPointer>
#include <QVBoxLayout>

CompanionBenefitsCouponsTab::CompanionBenefitsCouponsTab(CompanionBenefitsKit &kit, QWidget *parent)
    : CompanionBenefitsTabView(kit, parent)
{
    // Rows and link taps can come after the constructor has returned, so the callbacks do nothing
    // once the kit is gone.
    QPointer<CompanionBenefitsKit> shared(&kit);
    column()->addWidget(
        kit.benefitList(QStringLiteral("/coupons"), QStringLiteral("还没有服务券，可以前往积分商城兑换"),
            [shared](const CompanionBenefitItem &item) { return shared ? shared->coupon(item, false) : nullptr; }));
    column()->addWidget(companionBenefitLink(
        QStringLiteral("前往积分商城"),
        [shared] {
            if (shared)
                shared->openTab(QStringLiteral("mall"));
        },
        QStringLiteral("companion-benefits-to-mall")));
    endColumn();
}
