/*
 * Declares the launcher that leaves the choice of program to the desktop.
 */
#pragma once

#include "platform/desktop/external_url_launcher.h"

// Opens through QDesktopServices.
class SystemExternalUrlLauncher final : public ExternalUrlLauncher {
public:
    [[nodiscard]] bool launch(const QUrl &url) override;
};
