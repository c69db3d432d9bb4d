#pragma once

#include "providers/provider.h"

#include <QString>

#include <memory>

// Hands a local file to the desktop's default application for its type. Behind an interface so that tests
// record what would have been opened instead of starting programs.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;

    // True when the desktop accepted the file; the path must name an existing local file.
    [[nodiscard]] virtual bool openLocalFile(const QString &absolutePath) = 0;
};

// The process's opener: the desktop's own (QDesktopServices) unless a test overrides it.
extern const Provider<std::shared_ptr<DesktopOpener>> desktopOpenerProvider;
