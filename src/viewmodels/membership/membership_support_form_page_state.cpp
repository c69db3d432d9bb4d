/*
 * Backs a support form screen by keeping the controller of one form key alive through provider
 * subscriptions and publishing its snapshot together with two flags of its own. When the provider
 * hands over another controller, follow() moves the signal connection to it and changed()
 * publishes afresh. Sending and the leave question both span a wait, so each compares the
 * controller it began with to the present one before acting on the result.
 */
#include "viewmodels/membership/membership_support_form_page_state.h"

#include "providers/provider_container.h"
#include "viewmodels/membership/membership_support_form_providers.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QPointer>

MembershipSupportFormPageState::MembershipSupportFormPageState(ProviderContainer &container, SupportFormKey key)
    : ScreenStateHolder<MembershipSupportFormState>(MembershipSupportFormState {})
    , m_container(container)
    , m_key(std::move(key))
{
    // Listening keeps the auto-disposed controller alive while the screen is open.
    m_stateSubscription = m_container.listen(membershipSupportFormProvider(m_key), [](const auto &...) { });
    m_controllerSubscription = m_container.listen(membershipSupportFormProvider(m_key).notifier(),
        [this](const auto &, const std::shared_ptr<MembershipSupportFormController> &next) { follow(next); });
    // follow() ignores a controller it already holds, so this first read does no harm if the
    // listener has delivered the same one.
    follow(m_container.read(membershipSupportFormProvider(m_key).notifier()));
}

MembershipSupportFormPageState::~MembershipSupportFormPageState()
{
    // Cut here, while the members still exist; Qt would drop the connection only later, in the
    // QObject destructor.
    QObject::disconnect(m_controllerChanges);
}

void MembershipSupportFormPageState::follow(std::shared_ptr<MembershipSupportFormController> controller)
{
    // A null controller leaves the previous one in place, so m_controller never goes back to null
    // once it is set.
    if (!controller || controller == m_controller)
        return;
    QObject::disconnect(m_controllerChanges);
    m_controller = std::move(controller);
    m_controllerChanges = connect(m_controller.get(), &StateHolderBase::stateChanged, this, [this] { changed(); });
    changed();
}

void MembershipSupportFormPageState::changed()
{
    setState(MembershipSupportFormState { m_allowPop, m_leaving,
        m_controller ? m_controller->state() : MembershipSupportFormSnapshot {} });
}

bool MembershipSupportFormPageState::leaveAsks() const
{
    return m_controller->hasDraft() && !m_controller->pendingCommand()
        && m_controller->phase() != SupportSubmissionPhase::accepted;
}

bool MembershipSupportFormPageState::beginLeave()
{
    if (m_leaving)
        return false;
    m_leaving = true;
    changed();
    return true;
}

void MembershipSupportFormPageState::endLeave(bool discard, const std::shared_ptr<MembershipSupportFormController> &asked)
{
    m_leaving = false;
    // The yes was given for the draft of the asked controller; a successor that arrived while the
    // question was open keeps its draft.
    if (discard && asked == m_controller)
        m_controller->discardDraft();
    changed();
}

void MembershipSupportFormPageState::letPop()
{
    m_allowPop = true;
    changed();
}

QCoro::Task<SupportFormSubmitOutcome> MembershipSupportFormPageState::submit()
{
    // This copy keeps the controller alive during the send, even if follow() replaces the member.
    const std::shared_ptr<MembershipSupportFormController> asked = m_controller;
    QPointer<MembershipSupportFormPageState> self(this);
    co_await asked->submit();
    if (!self || asked != m_controller)
        co_return SupportFormSubmitOutcome::stay;
    const bool accepted = asked->phase() == SupportSubmissionPhase::accepted;
    if (accepted && isSupplement())
        co_return SupportFormSubmitOutcome::supplementAccepted;
    // A command still pending has no confirmed end, or its record could not be removed, so the
    // receipt opens for it too.
    if (accepted || asked->pendingCommand())
        co_return SupportFormSubmitOutcome::showReceipt;
    co_return SupportFormSubmitOutcome::stay;
}

std::shared_ptr<OrdersHistoryController> MembershipSupportFormPageState::openOrderPicker()
{
    m_pickerSubscription = m_container.listen(membershipSupportOrderPickerProvider, [](const auto &...) { });
    return m_container.read(membershipSupportOrderPickerProvider.notifier());
}

void MembershipSupportFormPageState::closeOrderPicker()
{
    m_pickerSubscription = ProviderSubscription();
}

bool MembershipSupportFormPageState::orderChangeAsks(const QString &orderId) const
{
    return m_controller->orderId() && *m_controller->orderId() != orderId;
}
