#pragma once

#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_order.h"
#include "platform/session/session_identity.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MembershipCheckoutContext;
class MembershipPurchaseController;
struct MembershipCheckoutDialog;
struct MembershipPurchaseActionResult;

// The checkout's payment runs and existing-order handling: money may move only while everything the user
// confirmed (account, plan, channel, agreement, quote or original order, display price) is provably unchanged, and
// any doubt ends in a dialog that sends the user to the existing order instead of paying twice. While a payment
// runs the screen keeps showing what it showed when the run began (frozen()).
class MembershipCheckoutPayment final : public QObject {
public:
    // changed asks the screen to publish what it shows anew.
    MembershipCheckoutPayment(MembershipCheckoutContext &context, std::function<void()> changed);
    ~MembershipCheckoutPayment() override;

    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] const QString &workingLabel() const { return m_workingLabel; }
    [[nodiscard]] bool dialogOpen() const { return m_dialogOpen; }
    // A payment runs over the controller, the epoch and the account it began with.
    [[nodiscard]] bool frozen() const;
    // What the frozen screen keeps showing: the original order, or the quote.
    [[nodiscard]] const std::optional<MembershipPurchaseOrder> &frozenOrder() const;
    [[nodiscard]] const std::optional<PurchaseQuote> &frozenQuote() const;

    // One payment: a new purchase, or continuing the original order. Does nothing off iOS or while working.
    QCoro::Task<void> pay(bool continuing);
    // The dialog that fits the existing order, and the re-read of the order behind its buttons.
    QCoro::Task<bool> showExistingOrder();
    QCoro::Task<void> checkExistingOrder();
    // The retry of the quote mismatch: prices read again, then the controller's purchase check.
    QCoro::Task<void> checkPurchase();
    // The payment dialog: shows it when the screen owns its route and the text is not blank; runs the chosen
    // button's action only when the session, the epoch and the purchase are unchanged. True when it counts as shown.
    QCoro::Task<bool> showPaymentDialog(MembershipCheckoutDialog dialog);

private:
    struct Run;
    struct Frozen;

    // The steps of one payment, each ending the run (with a dialog or without) or handing on to the next.
    QCoro::Task<void> runPayment(std::shared_ptr<Run> run);
    QCoro::Task<bool> quoteStep(std::shared_ptr<Run> run);
    QCoro::Task<bool> preflightStep(std::shared_ptr<Run> run);
    QCoro::Task<void> purchaseStep(std::shared_ptr<Run> run);
    QCoro::Task<void> showPaymentOutcome(std::shared_ptr<Run> run, MembershipPurchaseActionResult result);
    QCoro::Task<void> runDialogAction(int action);
    QCoro::Task<void> refreshForCheckout();
    QCoro::Task<void> refreshPrices();
    QCoro::Task<void> repurchase();
    void openOriginalProgress();
    void setWorking(bool working, QString label = {});

    MembershipCheckoutContext &m_context;
    std::function<void()> m_changed;
    bool m_working = false;
    bool m_dialogOpen = false;
    QString m_workingLabel = QStringLiteral("正在核对购买信息");
    std::shared_ptr<Frozen> m_frozen;
};
