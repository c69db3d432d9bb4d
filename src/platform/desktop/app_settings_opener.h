#pragma once

#include "providers/provider.h"

#include <memory>

// Opens the operating system's settings page of this application (where a user grants what a refused action
// needed). Behind an interface so that tests record the request instead of starting programs.
class AppSettingsOpener {
public:
    virtual ~AppSettingsOpener() = default;

    // True when a settings program was started.
    [[nodiscard]] virtual bool openApplicationSettings() = 0;
};

// The process's opener: the desktop's own unless a test overrides it.
extern const Provider<std::shared_ptr<AppSettingsOpener>> appSettingsOpenerProvider;
