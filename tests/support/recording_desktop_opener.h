#pragma once

#include "platform/desktop/desktop_opener.h"

#include <QStringList>

namespace testsupport {

// Records the files it was asked to open instead of starting programs; answers `accepts`.
class RecordingDesktopOpener final : public DesktopOpener {
public:
    bool openLocalFile(const QString &absolutePath) override
    {
        opened.append(absolutePath);
        return accepts;
    }

    QStringList opened;
    bool accepts = true;
};

} // namespace testsupport
