#include "components/messages/chat_settings_scaffold.h"

#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"

ChatSettingsScaffold buildChatSettingsScaffold(QWidget &page, const QString &title, const QString &barName,
    const QColor &background, PageNavigation *navigation, NuvoRebuiltScrollArea::Builder build)
{
    NuvoScreenFrameOptions options;
    options.title = title;
    options.background = background;
    ChatSettingsScaffold scaffold;
    scaffold.screen = NuvoScreenFrame::on(&page, std::move(options));
    scaffold.screen->setNavigation(navigation);
    scaffold.bar = scaffold.screen->appBar();
    scaffold.bar->setObjectName(barName);
    // A row that was clicked may be replaced by the new rows: the body is rebuilt after the click was handled.
    scaffold.scroll = new NuvoRebuiltScrollArea(std::move(build));
    scaffold.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scaffold.screen->setBody(scaffold.scroll);
    return scaffold;
}
