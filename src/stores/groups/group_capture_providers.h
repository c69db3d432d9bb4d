#pragma once

#include "providers/provider.h"

#include <memory>

class Clock;
class GroupCapturePersistence;
class GroupCaptureTrustStore;

// One trust store for the container's life, emptied and given the new user id at every session identity.
extern const Provider<std::shared_ptr<GroupCaptureTrustStore>> groupCaptureTrustStoreProvider;
// The host-kept capture journal, over the app's platform messenger.
extern const Provider<std::shared_ptr<GroupCapturePersistence>> groupCapturePersistenceProvider;
// The clock of the capture queue's expiry and back-off.
extern const Provider<Clock *> groupCaptureClockProvider;
