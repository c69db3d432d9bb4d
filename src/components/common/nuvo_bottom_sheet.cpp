#include "components/common/nuvo_bottom_sheet.h"

#include "components/common/nuvo_sheet_surface.h"

#include <QVBoxLayout>

#include <algorithm>

NuvoBottomSheet::NuvoBottomSheet(
    QWidget *anchor, QColor background, QColor barrier, int topCornerRadius, qreal maxHeightFraction)
    : NuvoOverlay(anchor, barrier)
    , m_maxHeightFraction(maxHeightFraction)
{
    auto *surface = new NuvoSheetSurface(this);
    surface->setBackground(background);
    surface->setTopCornerRadius(topCornerRadius);
    m_sheet = surface;
}

void NuvoBottomSheet::setContent(QWidget *content)
{
    static_cast<NuvoSheetSurface *>(m_sheet)->setChild(content);
    m_content = content;
    layoutContent();
}

QRect NuvoBottomSheet::contentRect() const
{
    return m_sheet->geometry();
}

void NuvoBottomSheet::layoutContent()
{
    if (!m_sheet)
        return;
    const int limit = int(height() * m_maxHeightFraction);
    const int wanted = m_sheet->hasHeightForWidth() ? m_sheet->heightForWidth(width()) : m_sheet->sizeHint().height();
    const int sheetHeight = std::min(std::max(wanted, 0), limit);
    m_sheet->setGeometry(0, height() - sheetHeight, width(), sheetHeight);
}
