/*
 * Hands a URL as it is to the desktop's handler for it, and provides this launcher under its
 * interface type.
 */
#include "platform/desktop/system_external_url_launcher.h"

#include "providers/ref.h"

#include <QDesktopServices>

bool SystemExternalUrlLauncher::launch(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

const Provider<std::shared_ptr<ExternalUrlLauncher>> externalUrlLauncherProvider("externalUrlLauncherProvider",
    [](Ref &) -> std::shared_ptr<ExternalUrlLauncher> { return std::make_shared<SystemExternalUrlLauncher>(); });
