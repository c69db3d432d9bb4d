#include "constants/theme/nuvo_style.h"

#include "constants/theme/nuvo_menu_window.h"
#include "constants/theme/nuvo_theme.h"

#include <QMenu>
#include <QStyleFactory>

NuvoStyle::NuvoStyle()
    // Fusion draws the floating handle; the platform's own style may not.
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int NuvoStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void NuvoStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Menus are polished before their window is made (popup() polishes first), which is when it can still be clear.
    if (auto *menu = qobject_cast<QMenu *>(widget))
        nuvoPrepareMenuWindow(menu, NuvoThemeMetrics().menuRadius);
}
