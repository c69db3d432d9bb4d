#pragma once

#include "platform/desktop/external_url_launcher.h"

#include <QList>
#include <QUrl>

namespace testsupport {

// Records the addresses it was asked to open instead of starting a browser; answers `accepts`.
class RecordingUrlLauncher final : public ExternalUrlLauncher {
public:
    bool launch(const QUrl &url) override
    {
        launched.append(url);
        return accepts;
    }

    QList<QUrl> launched;
    bool accepts = true;
};

} // namespace testsupport
