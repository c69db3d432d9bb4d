/*
 * Fills the records tab with the account's invitations, one panel each, and the appeals below
 * them. The kit builds both lists; the callback given here only turns one invitation into a widget
 * and sends its appeal button back to the kit.
 */
#include "pages/companion/companion_benefits_records_tab.h"

#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_labels.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_benefits_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CompanionBenefitsRecordsTab::CompanionBenefitsRecordsTab(CompanionBenefitsKit &kit, QWidget *parent)
    : CompanionBenefitsTabView(kit, parent)
{
    // Rows are built and clicked after this constructor has returned, so the callbacks check that
    // the kit still exists.
    QPointer<CompanionBenefitsKit> shared(&kit);
    column()->addWidget(companionSectionTitle(QStringLiteral("我的邀请与奖励")));
    column()->addSpacing(12);
    column()->addWidget(kit.benefitList(QStringLiteral("/invitations"), QStringLiteral("暂无邀请记录"),
        [shared](const CompanionBenefitItem &item) -> QWidget * {
            const CompanionStyle &style = CompanionStyle::standard();
            auto *panel = new CompanionPanel;
            auto *top = new QHBoxLayout;
            // The stretch of 1 gives the status the spare width and pushes the reward to the right
            // edge.
            top->addWidget(companionBenefitText(companionBenefitStatus(item.status), style.benefitRecordStatus), 1);
            top->addWidget(companionBenefitText(companionMoney(item.rewardMinor), style.benefitRecordAmount));
            panel->column()->addLayout(top);
            // Without a reason the line is left out, so no empty gap appears in the panel.
            if (!item.reason.isEmpty())
                panel->addView(companionBenefitText(item.reason, style.benefitBody));
            panel->addView(companionBenefitText(companionTime(item.createdAt), style.benefitCaption));
            QPushButton *appeal
                = companionTextButton(QStringLiteral("申请核验与申诉"), QStringLiteral("companion-invitation-appeal"));
            // Only the id is copied for the click, as the item reference need not last beyond this
            // call.
            const QString id = item.id;
            QObject::connect(appeal, &QPushButton::clicked, appeal, [shared, id] {
                if (shared)
                    shared->appeal(QStringLiteral("invitation"), id);
            });
            panel->addView(appeal);
            return panel;
        }));
    column()->addWidget(kit.appeals());
    endColumn();
}
