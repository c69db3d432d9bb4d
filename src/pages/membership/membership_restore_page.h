#pragma once

#include "pages/membership/membership_controller_page.h"

#include <functional>
#include <optional>

// "恢复购买": finds App Store purchases again for the account that bought them, re-reads a journalled restore and
// says what the last restore found. Restore never creates a purchase nor moves one to another account. Off iOS the
// platform notice takes the action button's place; explanations, the account, the read state, any result and the
// links to orders, help and the center stay.
class RestorePurchasesPage final : public MembershipControllerPage {
    Q_OBJECT

public:
    // accountLabel gives the signed-in account as the screens write it, none while signed out.
    RestorePurchasesPage(std::shared_ptr<MembershipPurchaseController> controller,
        std::function<std::optional<QString>()> accountLabel, QWidget *parent = nullptr);

    // The account label changed: redraws.
    void accountLabelChanged();

protected:
    void render(MembershipPurchaseController &controller) override;
    QCoro::Task<void> refreshOnShow(MembershipPurchaseController &controller) override;
    QCoro::Task<void> refreshByUser(MembershipPurchaseController &controller) override;

private:
    void renderReadFeedback(MembershipPurchaseController &controller);
    void renderPrimaryButton(MembershipPurchaseController &controller, const std::optional<QString> &operationId);
    void renderFollowUp(MembershipPurchaseController &controller, const std::optional<QString> &orderId);
    // The App Store account re-verification, after the user agreed in its dialog.
    QCoro::Task<void> reverify();

    std::function<std::optional<QString>()> m_accountLabel;
};
