/*
 * Connects the booking action views to the container and the router. The returned function makes a
 * new state and view on each call and gives the view two callbacks, one to pick a delegate and one
 * to navigate.
 */
#include "pages/companion/companion_booking_actions_maker.h"

#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "components/companion/companion_booking_actions.h"
#include "components/companion/companion_delegate_picker.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_booking_actions_state.h"
#include "viewmodels/companion/companion_delegate_picker_state.h"

decltype(CompanionBookingSlots::actions) companionBookingActionsMaker(ProviderContainer &container, QPointer<PageNavigation> navigation)
{
    // Kept as a plain address, so the container must outlive the returned function and the views
    // it makes.
    ProviderContainer *providers = &container;
    return [providers, navigation](const CompanionBooking &booking, CompanionActionsForm form, ActionGuard *guard,
               QWidget *parent) -> QWidget * {
        auto *state = new CompanionBookingActionsState(*providers, booking);
        auto select = [providers](QWidget *context, CompanionBooking booking) {
            return selectCompanionDelegate(context, *providers, std::move(booking));
        };
        auto navigate = [navigation](QString path) {
            // Navigation is held weakly: once it is gone, a request to navigate does nothing.
            if (navigation)
                fireAndForget(navigation->push(std::move(path)));
        };
        return new CompanionBookingActions(state, form, guard, std::move(select), std::move(navigate), parent);
    };
}

QCoro::Task<std::optional<FriendSummary>> selectCompanionDelegate(
    QWidget *context, ProviderContainer &container, CompanionBooking booking)
{
    auto *state = new CompanionDelegatePickerState(container, std::move(booking));
    return CompanionDelegatePicker::select(context, state);
}
