/*
 * Hands a local file to the application the desktop has set for it, and provides this opener under
 * its interface type.
 */
#include "platform/desktop/system_desktop_opener.h"

#include "providers/ref.h"

#include <QDesktopServices>
#include <QUrl>

bool SystemDesktopOpener::openLocalFile(const QString &absolutePath)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
}

const Provider<std::shared_ptr<DesktopOpener>> desktopOpenerProvider("desktopOpenerProvider",
    [](Ref &) -> std::shared_ptr<DesktopOpener> { return std::make_shared<SystemDesktopOpener>(); });
