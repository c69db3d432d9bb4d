#pragma once

#include "pages/membership/membership_controller_page.h"

// "订阅与帮助": how App Store auto-renewal is switched off, the App Store subscription facts the server verified,
// and on iOS the system's subscription management; off iOS a platform notice in the button's place.
class SubscriptionManagementPage final : public MembershipControllerPage {
    Q_OBJECT

public:
    explicit SubscriptionManagementPage(std::shared_ptr<MembershipPurchaseController> controller, QWidget *parent = nullptr);

protected:
    void render(MembershipPurchaseController &controller) override;

private:
    void renderFacts(const MembershipPurchaseController &controller);
};

// "会员时段": the current membership period, every purchased period that has not started yet with the gap notice,
// and one row per source opening that source's order. A missing status never reads as expired.
class MembershipIntervalsPage final : public MembershipControllerPage {
    Q_OBJECT

public:
    explicit MembershipIntervalsPage(std::shared_ptr<MembershipPurchaseController> controller, QWidget *parent = nullptr);

protected:
    void render(MembershipPurchaseController &controller) override;
};
