/*
 * Shows content on a surface over the whole host window and delivers one result through a future.
 * choose() opens the dialog and waits; finishWith() stores the result and accepts, while a
 * dismissing click on the barrier rejects and leaves the result empty. Either way the finished
 * signal runs settle() and schedules deletion. Geometry flows from the host: its resizes reach
 * fitToHost(), the dialog's own resize event then runs layoutSurface(), and setContent() and
 * refitContent() call that directly.
 */
#include "components/common/nuvo_dialog.h"

#include "components/common/nuvo_dialog_style.h"
#include "constants/theme/nuvo_css.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// The soft shadow is drawn as rings of falling opacity around the surface.
constexpr int kShadowRings = 6;

} // namespace

// Gives null when there is neither an anchor nor an active window; the dialog then has no parent
// and fitToHost() leaves its geometry alone.
QWidget *NuvoDialog::hostFor(QWidget *anchor)
{
    return anchor ? anchor->window() : QApplication::activeWindow();
}

NuvoDialog::NuvoDialog(QWidget *anchor)
    : QDialog(hostFor(anchor))
    , m_host(hostFor(anchor))
{
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    // A child widget, not a window: it covers the host window, so no window manager has to place it,
    // and the page beneath gets no clicks.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    m_surface = new QFrame(this);
    m_surface->setObjectName(QStringLiteral("nuvo-dialog-surface"));
    m_surface->setStyleSheet(QStringLiteral("QFrame#nuvo-dialog-surface { background-color: %1; border-radius: %2px; }")
                                 .arg(nuvoCssColor(style.surface))
                                 .arg(style.cornerRadius));
    auto *surfaceLayout = new QVBoxLayout(m_surface);
    surfaceLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_surface);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    surfaceLayout->addWidget(m_scroll);

    // Started here so that choose() has a future to wait on even if the dialog finishes before it
    // is called.
    m_promise.start();
    m_future = m_promise.future();
    connect(this, &QDialog::finished, this, [this] {
        settle();
        // Whoever awaited the choice holds the future; the dialog itself is done.
        deleteLater();
    });
    if (m_host)
        m_host->installEventFilter(this);
}

NuvoDialog::~NuvoDialog()
{
    // Covers a dialog destroyed without closing, such as along with its host: whoever waits gets
    // the empty choice.
    settle();
}

void NuvoDialog::setContent(QWidget *content)
{
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    auto *padded = new QWidget;
    padded->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(padded);
    layout->setContentsMargins(style.contentPadding, style.contentPadding, style.contentPadding, style.contentPadding);
    layout->addWidget(content);
    m_content = content;
    // takeWidget() gives up ownership, so the old wrapper is deleted here along with the content
    // still inside it. On the first call it is null, which delete accepts.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(padded);
    layoutSurface();
}

QCoro::Task<std::optional<int>> NuvoDialog::choose()
{
    // Copy the future first: after the await the dialog may be gone.
    QFuture<std::optional<int>> future = m_future;
    if (!future.isFinished())
        open();
    co_return co_await future;
}

void NuvoDialog::finishWith(int result)
{
    // Must be set before accept(), whose finished signal makes settle() read it.
    m_choice = result;
    accept();
}

bool NuvoDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        fitToHost();
    return QDialog::eventFilter(watched, event);
}

bool NuvoDialog::focusNextPrevChild(bool next)
{
    // Tab cycles inside the dialog; the page beneath must not take the focus while it is open.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    // With nothing to focus, true still tells Qt the move was handled, so the focus stays off the
    // page.
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype count = chain.size();
    // Wraps both ways: of three widgets, forward from 2 gives 3 % 3 = 0 and back from 0 gives 2 %
    // 3 = 2. A focus outside the chain starts at 0.
    const qsizetype nextIndex = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    chain.at(nextIndex)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void NuvoDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_surface->geometry().contains(event->position().toPoint()) && m_barrierDismissible) {
        reject();
        return;
    }
    // Accepted so that a press on the surface, or on a barrier that does not dismiss, does not
    // travel up to the host.
    event->accept();
}

void NuvoDialog::paintEvent(QPaintEvent *)
{
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_barrierColor.value_or(style.barrier));
    const QRectF surface = QRectF(m_surface->geometry()).translated(style.shadowOffset);
    painter.setPen(Qt::NoPen);
    // Outermost ring first, each with a sixth of the shadow's opacity, so the overlaps darken
    // towards the surface. A blur of 24 grows the rings by 12 down to 2 pixels.
    for (int ring = kShadowRings; ring >= 1; --ring) {
        QColor color = style.shadow;
        color.setAlphaF(style.shadow.alphaF() / kShadowRings);
        painter.setBrush(color);
        const qreal grow = style.shadowBlur * ring / qreal(kShadowRings) / 2;
        painter.drawRoundedRect(
            surface.adjusted(-grow, -grow, grow, grow), style.cornerRadius + grow, style.cornerRadius + grow);
    }
}

void NuvoDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutSurface();
}

void NuvoDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // QDialog places itself as a window would; as a child it belongs over the whole host.
    fitToHost();
    raise();
    // Keeps a focus already placed inside the surface; otherwise the first widget in the Tab chain
    // takes it.
    if (!m_surface->isAncestorOf(focusWidget()))
        focusNextPrevChild(true);
}

void NuvoDialog::fitToHost()
{
    if (m_host)
        setGeometry(m_host->rect());
}

void NuvoDialog::refitContent()
{
    // Without this, layoutSurface() could measure sizes the outer layouts still had cached.
    settleContentLayouts();
    layoutSurface();
}

void NuvoDialog::settleContentLayouts()
{
    QWidget *padded = m_scroll->widget();
    if (!padded)
        return;
    // A child's change marks only its own layout; the layouts around it learn of it when that one is activated.
    // Activating them from the deepest out lets each outer one measure children that have settled.
    QList<std::pair<int, QLayout *>> layouts;
    const auto depthOf = [padded](const QWidget *widget) {
        int depth = 0;
        for (const QWidget *at = widget; at && at != padded; at = at->parentWidget())
            ++depth;
        return depth;
    };
    if (padded->layout())
        layouts.append({ 0, padded->layout() });
    for (QWidget *child : padded->findChildren<QWidget *>()) {
        if (QLayout *layout = child->layout())
            layouts.append({ depthOf(child), layout });
    }
    // Deepest first: a layout two levels down settles before one a level down, and the one of
    // padded, at depth 0, comes last.
    std::stable_sort(layouts.begin(), layouts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[depth, layout] : std::as_const(layouts))
        layout->activate();
}

void NuvoDialog::layoutSurface()
{
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    const int availableWidth = std::max(0, width() - 2 * style.windowInset);
    const int availableHeight = std::max(0, height() - 2 * style.windowInset);
    const int surfaceWidth = std::min(style.maxWidth, availableWidth);
    int contentHeight = 2 * style.contentPadding;
    if (QWidget *padded = m_scroll->widget()) {
        // Measured at the final width, since wrapped text grows taller on a narrower surface.
        contentHeight
            = padded->hasHeightForWidth() ? padded->heightForWidth(surfaceWidth) : padded->sizeHint().height();
    }
    const int surfaceHeight = std::min(contentHeight, availableHeight);
    m_surface->setGeometry((width() - surfaceWidth) / 2, (height() - surfaceHeight) / 2, surfaceWidth, surfaceHeight);
    // The dialog itself paints the shadow around the surface, so it must repaint when that moves.
    update();
}

void NuvoDialog::settle()
{
    // Both the finished handler and the destructor come here, so the second call must do nothing.
    if (m_future.isFinished())
        return;
    m_promise.addResult(m_choice);
    m_promise.finish();
}
