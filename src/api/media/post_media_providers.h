#pragma once

#include "providers/provider.h"

#include <memory>

class Clock;
class PostMediaLoader;
class PostMediaRepository;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<PostMediaRepository>> postMediaRepositoryProvider;
// The loader's batch timer and cache ages; the system clock unless a test overrides it.
extern const Provider<Clock *> postMediaClockProvider;
// One loader per session identity and repository; the old one is disposed when either changes.
extern const Provider<std::shared_ptr<PostMediaLoader>> postMediaLoaderProvider;
