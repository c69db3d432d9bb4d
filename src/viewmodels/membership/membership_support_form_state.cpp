/*
 * Joins a support form screen to the shared controller of its form key: subscriptions hold the
 * controller, its change signal triggers a new view, and user actions are passed on to it. The
 * view is rebuilt whole from the two screen flags and the controller's snapshot, so each change to
 * a flag must be followed by changed(). Because a new session brings a new controller, results of
 * a wait count only while the controller that was asked is still the one followed.
 */
#include "viewmodels/membership/membership_support_form_state.h"

#include "providers/provider_container.h"
#include "viewmodels/membership/membership_support_form_providers.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QPointer>

MembershipSupportFormState::MembershipSupportFormState(ProviderContainer &container, SupportFormKey key)
    : ScreenStateHolder<MembershipSupportFormView>(MembershipSupportFormView {})
    , m_container(container)
    , m_key(std::move(key))
{
    // Listening keeps the auto-disposed controller alive while the screen is open.
    m_stateSubscription = m_container.listen(membershipSupportFormProvider(m_key), [](const auto &...) {});
    m_controllerSubscription = m_container.listen(membershipSupportFormProvider(m_key).notifier(),
        [this](const auto &, const std::shared_ptr<MembershipSupportFormController> &next) { follow(next); });
    follow(m_container.read(membershipSupportFormProvider(m_key).notifier()));
}

MembershipSupportFormState::~MembershipSupportFormState()
{
    QObject::disconnect(m_controllerChanges);
}

void MembershipSupportFormState::follow(std::shared_ptr<MembershipSupportFormController> controller)
{
    if (!controller || controller == m_controller)
        return;
    // The old connection goes before the pointer is replaced; otherwise late changes of the former
    // controller would keep republishing this screen.
    QObject::disconnect(m_controllerChanges);
    m_controller = std::move(controller);
    m_controllerChanges = connect(m_controller.get(), &StateHolderBase::stateChanged, this, [this] { changed(); });
    changed();
}

void MembershipSupportFormState::changed()
{
    // Without a controller, as before the first follow(), the view carries a default snapshot.
    setState(MembershipSupportFormView {
        m_allowPop, m_leaving, m_controller ? m_controller->state() : MembershipSupportFormSnapshot {} });
}

bool MembershipSupportFormState::leaveAsks() const
{
    return m_controller->hasDraft() && !m_controller->pendingCommand()
        && m_controller->phase() != SupportSubmissionPhase::accepted;
}

bool MembershipSupportFormState::beginLeave()
{
    // A second back gesture while the question is open gets false, so the caller can avoid opening
    // it twice.
    if (m_leaving)
        return false;
    m_leaving = true;
    changed();
    return true;
}

void MembershipSupportFormState::endLeave(bool discard, const std::shared_ptr<MembershipSupportFormController> &asked)
{
    m_leaving = false;
    if (discard && asked == m_controller)
        m_controller->discardDraft();
    changed();
}

void MembershipSupportFormState::letPop()
{
    m_allowPop = true;
    changed();
}

QCoro::Task<SupportFormSubmitOutcome> MembershipSupportFormState::submit()
{
    const std::shared_ptr<MembershipSupportFormController> asked = m_controller;
    QPointer<MembershipSupportFormState> self(this);
    co_await asked->submit();
    // self is tested first because m_controller belongs to this object, which may be gone after
    // the wait.
    if (!self || asked != m_controller)
        co_return SupportFormSubmitOutcome::stay;
    const bool accepted = asked->phase() == SupportSubmissionPhase::accepted;
    if (accepted && isSupplement())
        co_return SupportFormSubmitOutcome::supplementAccepted;
    // After a refusal whose record was removed, or a failed journal write, nothing is pending and
    // the form stays open for editing.
    if (accepted || asked->pendingCommand())
        co_return SupportFormSubmitOutcome::showReceipt;
    co_return SupportFormSubmitOutcome::stay;
}

std::shared_ptr<OrdersHistoryController> MembershipSupportFormState::openOrderPicker()
{
    // Subscribing comes before the read, so the auto-disposed list already has a listener when it
    // is handed out.
    m_pickerSubscription = m_container.listen(membershipSupportOrderPickerProvider, [](const auto &...) {});
    return m_container.read(membershipSupportOrderPickerProvider.notifier());
}

void MembershipSupportFormState::closeOrderPicker()
{
    m_pickerSubscription = ProviderSubscription();
}

bool MembershipSupportFormState::orderChangeAsks(const QString &orderId) const
{
    // With no order linked there is nothing to replace, and choosing the same order again changes
    // nothing; both give false.
    return m_controller->orderId() && *m_controller->orderId() != orderId;
}
