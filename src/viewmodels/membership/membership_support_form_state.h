#pragma once

#include "providers/provider_subscription.h"
#include "services/payment/support_journal.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/membership/membership_support_form_controller.h"

#include <qcoro/qcorotask.h>

#include <memory>

class OrdersHistoryController;
class ProviderContainer;

// What a send asks of the form screen: stay, close the supplement (back to its question), or open the receipt.
enum class SupportFormSubmitOutcome { stay, supplementAccepted, showReceipt };

// What the support form screen publishes: its own flags (the system back lets the route go, a leave question is
// open) and its controller's snapshot as the controller last published it.
struct MembershipSupportFormView final {
    bool allowPop = false;
    bool leaving = false;
    MembershipSupportFormSnapshot form;
};

// The support form screen ("购买帮助" or "补充原问题") over the controller of its form key, which it keeps alive and
// follows across session changes, and over the order picker's list while the picker is open. Its own flags (the
// system back lets the route go, a leave question is open) and the controller's snapshot are its state, published
// on every change of either.
class MembershipSupportFormState final : public ScreenStateHolder<MembershipSupportFormView> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    MembershipSupportFormState(ProviderContainer &container, SupportFormKey key);
    ~MembershipSupportFormState() override;

    [[nodiscard]] const SupportFormKey &formKey() const { return m_key; }
    [[nodiscard]] MembershipSupportFormController &controller() const { return *m_controller; }
    [[nodiscard]] const std::shared_ptr<MembershipSupportFormController> &sharedController() const
    {
        return m_controller;
    }
    [[nodiscard]] bool isSupplement() const { return m_key.requestId().has_value(); }
    [[nodiscard]] bool allowPop() const { return m_allowPop; }
    [[nodiscard]] bool leaving() const { return m_leaving; }

    // Leaving asks first only for an unsent draft: a pending or accepted command is never cancelled by leaving.
    [[nodiscard]] bool leaveAsks() const;
    // The question opens; false while one is open.
    bool beginLeave();
    // The question closed; with yes, while the controller is still the one asked about, the draft goes.
    void endLeave(bool discard, const std::shared_ptr<MembershipSupportFormController> &asked);
    void letPop();

    // The controller's submit, then what the screen does next (nothing when the controller changed meanwhile).
    QCoro::Task<SupportFormSubmitOutcome> submit();

    // The picker's list, kept alive until closeOrderPicker().
    [[nodiscard]] std::shared_ptr<OrdersHistoryController> openOrderPicker();
    void closeOrderPicker();
    // A linked order other than this one is asked about before it is replaced.
    [[nodiscard]] bool orderChangeAsks(const QString &orderId) const;

protected:
    void showActionError(const QString &) override { }

private:
    void follow(std::shared_ptr<MembershipSupportFormController> controller);
    void changed();

    ProviderContainer &m_container;
    SupportFormKey m_key;
    std::shared_ptr<MembershipSupportFormController> m_controller;
    QMetaObject::Connection m_controllerChanges;
    ProviderSubscription m_controllerSubscription;
    ProviderSubscription m_stateSubscription;
    ProviderSubscription m_pickerSubscription;
    bool m_allowPop = false;
    bool m_leaving = false;
};
