#pragma once

#include "providers/notifier_provider.h"
#include "services/payment/support_journal.h"
#include "viewmodels/membership/membership_support_form_controller.h"

// One controller per form key for the session identity, shared by the form and receipt screens of that key and
// disposed when neither watches it; a new identity builds a new one.
extern const NotifierProviderFamily<MembershipSupportFormController, SupportFormKey> membershipSupportFormProvider;
