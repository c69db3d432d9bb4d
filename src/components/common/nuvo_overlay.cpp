/*
 * Covers a host widget with a painted barrier and turns one user decision into one awaitable
 * result. result() fits the layer to the host, shows it and hands out the future; Escape, a press
 * outside contentRect() and a direct call all end in finish(), which hides the layer, emits
 * finished(), resolves the future and schedules deletion. An event filter keeps the layer as large
 * as the host.
 */
#include "components/common/nuvo_overlay.h"

#include "components/common/nuvo_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>


NuvoOverlay::NuvoOverlay(QWidget *anchor, QColor barrier)
    : QWidget(NuvoDialog::hostFor(anchor))
    , m_host(NuvoDialog::hostFor(anchor))
    , m_barrier(barrier)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    if (m_host)
        m_host->installEventFilter(this);
    hide();
}

NuvoOverlay::~NuvoOverlay()
{
    // Wakes an awaiting caller with none when the overlay goes without finish(), for example
    // together with its parent.
    m_result.complete(std::nullopt);
}

QCoro::Task<std::optional<int>> NuvoOverlay::result()
{
    // Taken before showing: once it settles the overlay may be gone.
    auto future = m_result.future();
    if (!m_finished && !isVisible()) {
        fitToHost();
        show();
        raise();
        setFocus(Qt::PopupFocusReason);
    }
    return future;
}

void NuvoOverlay::finish(std::optional<int> result)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so a listener that calls finish() again returns at once.
    m_finished = true;
    hide();
    // A listener may have deleted the overlay, whose destructor resolved the result with none.
    const QPointer<NuvoOverlay> self(this);
    Q_EMIT finished(result);
    if (!self)
        return;
    m_result.complete(result);
    deleteLater();
}

bool NuvoOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        fitToHost();
    return QWidget::eventFilter(watched, event);
}

void NuvoOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted even when not dismissible, so Escape does not travel on to the host.
        event->accept();
        if (m_dismissible)
            finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NuvoOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_dismissible && m_barrierDismissible && !contentRect().contains(event->position().toPoint()))
        finish(std::nullopt);
}

void NuvoOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_barrier);
}

void NuvoOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToHost();
}

void NuvoOverlay::fitToHost()
{
    if (m_host)
        setGeometry(m_host->rect());
    layoutContent();
}
