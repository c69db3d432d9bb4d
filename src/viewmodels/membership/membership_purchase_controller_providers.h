#pragma once

#include "api/membership/membership_purchase_enums.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "viewmodels/membership/membership_purchase_controller.h"

#include <memory>

class PurchaseChannelAdapter;
class PurchaseJournal;

// The platform the membership screens run on: windows in this build.
extern const Provider<MembershipPlatform> membershipPlatformProvider;
// The purchase channel of the session: the disabled channel in this build.
extern const Provider<std::shared_ptr<const PurchaseChannelAdapter>> membershipPurchaseAdapterProvider;
// The purchase journal over the operating system's secure store.
extern const Provider<std::shared_ptr<PurchaseJournal>> membershipPurchaseJournalProvider;
// The one purchase controller of the session scope, kept alive; a new identity, repository, journal, channel,
// membership store or platform gives a new controller and disposes the old one.
extern const NotifierProvider<MembershipPurchaseController> membershipPurchaseControllerProvider;
// Warms the membership state of a signed-in session; the root view keeps it for the whole session. Every failure
// is ignored.
extern const Provider<bool> membershipAppleBootstrapProvider;
