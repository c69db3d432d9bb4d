#pragma once

#include "providers/provider.h"

#include <memory>

class ImSessionRepository;

// One repository per session identity (and per network client); the old one is disposed when either changes, so
// no ticket of one account reaches another.
extern const Provider<std::shared_ptr<ImSessionRepository>> imSessionRepositoryProvider;
