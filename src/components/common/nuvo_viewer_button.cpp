/*
 * Sets up a tool button with a centred icon, a plain-text tooltip and the same text as its
 * accessible name, all sized from the image style.
 */
#include "components/common/nuvo_viewer_button.h"

#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"

NuvoViewerButton::NuvoViewerButton(NuvoIconShape icon, const QString &tooltip, QWidget *parent)
    : QToolButton(parent)
{
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    const int side = style.albumButtonSize;
    setToolTip(nuvoPlainToolTip(tooltip));
    setAccessibleName(tooltip);
    setMinimumSize(side, side);
    setIcon(NuvoIcons::icon(icon, style.viewerForeground, side / 2));
    setIconSize(QSize(side / 2, side / 2));
    setCursor(Qt::PointingHandCursor);
    // Half the side makes a circle at the minimum size, for example radius 22 for side 44; a
    // larger button becomes a rounded rectangle.
    setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: %2px; }")
                      .arg(nuvoCssColor(style.viewerButton))
                      .arg(side / 2));
}
