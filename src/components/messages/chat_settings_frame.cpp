#include "components/messages/chat_settings_frame.h"

#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"

ChatSettingsFrame buildChatSettingsFrame(QWidget &page, const QString &title, const QString &barName,
    const QColor &background, NuvoRebuiltScrollArea::Builder build)
{
    NuvoScreenFrameOptions options;
    options.title = title;
    options.background = background;
    ChatSettingsFrame frame;
    frame.screen = NuvoScreenFrame::on(&page, std::move(options));
    frame.bar = frame.screen->appBar();
    frame.bar->setObjectName(barName);
    frame.bar->setLeadingTooltip(QStringLiteral("返回"));
    // A row that was clicked may be replaced by the new rows: the body is rebuilt after the click was handled.
    frame.scroll = new NuvoRebuiltScrollArea(std::move(build));
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.screen->setBody(frame.scroll);
    return frame;
}
