#include "components/messages/chat_settings_frame.h"

#include "components/common/nuvo_secondary_app_bar.h"

#include <QPalette>
#include <QVBoxLayout>

ChatSettingsFrame buildChatSettingsFrame(QWidget &page, const QString &title, const QString &barName,
    const QColor &background, NuvoRebuiltScrollArea::Builder build)
{
    page.setAutoFillBackground(true);
    QPalette colours = page.palette();
    colours.setColor(QPalette::Window, background);
    page.setPalette(colours);
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ChatSettingsFrame frame;
    frame.bar = new NuvoSecondaryAppBar(title, &page);
    frame.bar->setObjectName(barName);
    frame.bar->setLeadingTooltip(QStringLiteral("返回"));
    column->addWidget(frame.bar);
    // A row that was clicked may be replaced by the new rows: the body is rebuilt after the click was handled.
    frame.scroll = new NuvoRebuiltScrollArea(std::move(build));
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(frame.scroll, 1);
    return frame;
}
