#pragma once

#include "platform/desktop/desktop_opener.h"

// Opens through QDesktopServices with a file URL only, so a path can never be taken for a web or script address.
class SystemDesktopOpener final : public DesktopOpener {
public:
    [[nodiscard]] bool openLocalFile(const QString &absolutePath) override;
};
