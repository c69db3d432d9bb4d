#pragma once

#include "api/companion/companion_account.h"
#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_page.h"
#include "pages/companion/companion_benefits_tab_view.h"
#include "providers/async_value.h"

#include <QPointer>

class CompanionAsyncView;

// "?tab=invite", "邀请有礼": the current campaign and its reward (with "切换活动" when there are several), the
// invitation steps, the invitation balance with the links to the records and the income, "分享邀请" with the
// code's dialog (its link and code copied, sent to WeChat where it is installed) and "填写邀请来源".
class CompanionBenefitsInviteTab final : public CompanionBenefitsTabView {
    Q_OBJECT

public:
    explicit CompanionBenefitsInviteTab(CompanionBenefitsKit &kit, QWidget *parent = nullptr);

    // Draws the campaign anew when it changed; the balance card's "活动规则" follows it.
    void render() override;

private:
    [[nodiscard]] QWidget *balance(const CompanionAccount &account);
    void selectCampaign();
    void shareCode();
    void bind();

    QPointer<CompanionAsyncView> m_campaignView;
    QPointer<QWidget> m_shareButton;
    AsyncValue<CompanionPage<CompanionBenefitItem>> m_shownCampaigns;
    bool m_campaignsShown = false;
};
