#pragma once

#include "providers/provider.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Hands a web address to the desktop's browser (or the application registered for it). Behind an interface so
// that tests record what would have been opened instead of starting programs.
class ExternalUrlLauncher {
public:
    virtual ~ExternalUrlLauncher() = default;

    // True when the desktop accepted the address; callers pass only what webUrl() accepted.
    [[nodiscard]] virtual bool launch(const QUrl &url) = 0;

    // The text (trimmed) as an absolute http or https URL with a host, else none: no other scheme (file,
    // javascript, custom protocols) ever leaves the app from a text that users or servers wrote.
    [[nodiscard]] static std::optional<QUrl> webUrl(const QString &text);
};

// The process's launcher: the desktop's own unless a test overrides it.
extern const Provider<std::shared_ptr<ExternalUrlLauncher>> externalUrlLauncherProvider;
