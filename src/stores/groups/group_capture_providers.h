#pragma once

#include "providers/provider.h"

#include <memory>

class GroupCaptureTrustStore;

// One trust store for the container's life, emptied and given the new user id at every session identity.
extern const Provider<std::shared_ptr<GroupCaptureTrustStore>> groupCaptureTrustStoreProvider;
