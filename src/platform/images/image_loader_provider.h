#pragma once

#include "providers/provider.h"

#include <memory>

class ImageLoader;

// The one loader of the process's pictures: the desktop loader over a plain HTTP client (never the API
// client, so no credentials reach picture hosts) with its disk cache in the application's cache directory.
// Tests override it with a scripted one.
extern const Provider<std::shared_ptr<ImageLoader>> imageLoaderProvider;
