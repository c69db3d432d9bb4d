#pragma once

#include "platform/desktop/app_settings_opener.h"

#include <QString>
#include <QStringList>

// The Linux desktops' application settings: GNOME's applications panel, else KDE's; each started detached
// with fixed arguments, never through a shell.
class LinuxAppSettingsOpener final : public AppSettingsOpener {
public:
    struct Candidate {
        QString program;
        QStringList arguments;
    };

    [[nodiscard]] bool openApplicationSettings() override;
    // In the order they are tried.
    [[nodiscard]] static QList<Candidate> candidates();
};
