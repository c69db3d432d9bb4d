#pragma once

#include "components/common/nuvo_rebuilt_scroll_area.h"

#include <QColor>
#include <QString>

class NuvoScreenFrame;
class NuvoSecondaryAppBar;
class PageNavigation;
class QWidget;

// The app bar and the scroll area of a chat's settings page, which the page talks to after building it.
struct ChatSettingsScaffold final {
    NuvoScreenFrame *screen = nullptr;
    NuvoSecondaryAppBar *bar = nullptr;
    NuvoRebuiltScrollArea *scroll = nullptr;
};

// Stands page on the screen frame as the settings page of a chat (one friend's or one group's): on its background,
// the secondary app bar with the title and its back button, over a frameless scroll area, never scrolled sideways,
// whose body build makes anew from the page's state. The frame asks navigation whether the page is the current one;
// its back button leaves the page through the router.
[[nodiscard]] ChatSettingsScaffold buildChatSettingsScaffold(QWidget &page, const QString &title,
    const QString &barName, const QColor &background, PageNavigation *navigation, NuvoRebuiltScrollArea::Builder build);
