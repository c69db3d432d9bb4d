/*
 * Places a surface along the bottom edge of the overlay and adds a way of leaving that can ask
 * first. Escape and outside clicks that need confirmation go to leave(), which starts runLeave()
 * without waiting for it; runLeave() may suspend on confirmLeave() and then finishes the sheet
 * with no result. Other presses and keys go on to NuvoOverlay.
 */
#include "components/common/nuvo_bottom_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_sheet_surface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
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

// Measures the sheet at the full width and pins it to the bottom: a height of 800, a fraction of
// 0.5 and 600 wanted give a sheet 400 high at y 400.
void NuvoBottomSheet::layoutContent()
{
    if (!m_sheet)
        return;
    const int limit = int(height() * m_maxHeightFraction);
    const int wanted = m_sheet->hasHeightForWidth() ? m_sheet->heightForWidth(width()) : m_sheet->sizeHint().height();
    const int sheetHeight = std::min(std::max(wanted, 0), limit);
    m_sheet->setGeometry(0, height() - sheetHeight, width(), sheetHeight);
}

void NuvoBottomSheet::leave()
{
    if (m_leaving || isFinished() || !isDismissible())
        return;
    fireAndForget(runLeave());
}

QCoro::Task<void> NuvoBottomSheet::runLeave()
{
    bool confirmed = true;
    if (leaveNeedsConfirmation()) {
        // Raised only around the question, so a second Escape or click cannot ask again while it
        // is pending.
        m_leaving = true;
        QPointer<NuvoBottomSheet> self(this);
        auto asking = confirmLeave();
        confirmed = co_await std::move(asking);
        // The sheet may be destroyed during the await, so no member may be touched before this
        // check.
        if (!self)
            co_return;
        m_leaving = false;
    }
    // The sheet can also have finished some other way while the question was open.
    if (confirmed && !isFinished()) {
        aboutToLeave();
        finish(std::nullopt);
    }
}

QCoro::Task<bool> NuvoBottomSheet::confirmLeave()
{
    co_return true;
}

void NuvoBottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        leave();
        return;
    }
    NuvoOverlay::keyPressEvent(event);
}

void NuvoBottomSheet::mousePressEvent(QMouseEvent *event)
{
    // A click outside that may lose a change asks first, whether or not the barrier closes the sheet by itself.
    if (!contentRect().contains(event->position().toPoint()) && leaveNeedsConfirmation()) {
        event->accept();
        leave();
        return;
    }
    NuvoOverlay::mousePressEvent(event);
}
