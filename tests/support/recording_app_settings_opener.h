#pragma once

#include "platform/desktop/app_settings_opener.h"

namespace testsupport {

// Counts the requests to open the application's settings instead of starting programs.
class RecordingAppSettingsOpener final : public AppSettingsOpener {
public:
    bool openApplicationSettings() override
    {
        ++opened;
        return true;
    }

    int opened = 0;
};

} // namespace testsupport
