/*
 * Opens the settings page by trying a fixed list of desktop settings programs, and supplies this
 * opener as the provider's default.
 */
#include "platform/desktop/linux_app_settings_opener.h"

#include "providers/ref.h"

#include <QProcess>
#include <QStandardPaths>

QList<LinuxAppSettingsOpener::Candidate> LinuxAppSettingsOpener::candidates()
{
    // The order is the preference: where both programs are installed, the first one that starts is
    // used.
    return {
        { QStringLiteral("gnome-control-center"), { QStringLiteral("applications") } },
        { QStringLiteral("systemsettings"), { QStringLiteral("kcm_app-permissions") } },
    };
}

bool LinuxAppSettingsOpener::openApplicationSettings()
{
    for (const Candidate &candidate : candidates()) {
        const QString program = QStandardPaths::findExecutable(candidate.program);
        // A program that is found but does not start leads on to the next candidate. True means
        // only that the process started, not that it showed the page.
        if (!program.isEmpty() && QProcess::startDetached(program, candidate.arguments))
            return true;
    }
    return false;
}

const Provider<std::shared_ptr<AppSettingsOpener>> appSettingsOpenerProvider("appSettingsOpenerProvider",
    [](Ref &) -> std::shared_ptr<AppSettingsOpener> { return std::make_shared<LinuxAppSettingsOpener>(); });
