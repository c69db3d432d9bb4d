/*
 * Returns a factory that builds a cancellation section with a state holder of its own for the
 * given booking; it keeps only the container's address, and the section gets the caller's parent.
 */
#include "pages/companion/companion_cancellation_maker.h"

#include "api/companion/companion_booking.h"
#include "components/companion/companion_cancellation_section.h"
#include "viewmodels/companion/companion_cancellation_state.h"

std::function<QWidget *(const CompanionBooking &booking, QWidget *parent)> companionCancellationMaker(
    ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    return [providers](const CompanionBooking &booking, QWidget *parent) -> QWidget * {
        return new CompanionCancellationSection(std::make_unique<CompanionCancellationState>(*providers, booking), parent);
    };
}
