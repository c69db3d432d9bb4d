#include "constants/theme/nuvo_style.h"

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
