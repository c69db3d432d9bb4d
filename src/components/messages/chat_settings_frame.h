#pragma once

#include "components/common/nuvo_rebuilt_scroll_area.h"

#include <QColor>
#include <QString>

class NuvoScreenFrame;
class NuvoSecondaryAppBar;
class QWidget;

// The app bar and the scroll area of a chat's settings page, which the page talks to after building it.
struct ChatSettingsFrame final {
    NuvoScreenFrame *screen = nullptr;
    NuvoSecondaryAppBar *bar = nullptr;
    NuvoRebuiltScrollArea *scroll = nullptr;
};

// Stands page on the screen frame as the settings page of a chat (one friend's or one group's): on its background, the secondary
// app bar with the title and a back button labelled "返回", over a frameless scroll area, never scrolled
// sideways, whose body build makes anew from the page's state. The page answers the bar's back press itself.
[[nodiscard]] ChatSettingsFrame buildChatSettingsFrame(QWidget &page, const QString &title, const QString &barName,
    const QColor &background, NuvoRebuiltScrollArea::Builder build);
