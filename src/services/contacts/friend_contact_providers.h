#pragma once

#include "providers/provider.h"

#include <memory>

class FriendContactService;

// The platform's address book (on this desktop, one that answers "unsupported").
extern const Provider<std::shared_ptr<FriendContactService>> friendContactServiceProvider;
// Whether contact matching can be offered: the address book exists. Every view that leads to contact matching or to
// the contact-discovery setting checks it first.
extern const Provider<bool> friendContactMatchingAvailableProvider;
