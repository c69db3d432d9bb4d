#pragma once

#include "providers/notifier_provider.h"
#include "services/payment/support_journal.h"
#include "viewmodels/membership/membership_support_form_controller.h"
#include "viewmodels/membership/orders_history_controller.h"

// One controller per form key for the session identity, shared by the form and receipt screens of that key and
// disposed when neither watches it; a new identity builds a new one.
extern const NotifierProviderFamily<MembershipSupportFormController, SupportFormKey> membershipSupportFormProvider;


// The order list of the support form's order picker: all orders of the session identity, without read-access
// recovery and outside the history's group; disposed when the picker closes.
extern const NotifierProvider<OrdersHistoryController> membershipSupportOrderPickerProvider;
