/*
 * Stacks a page's bar, body and bottom bar over a painted background and gathers the page's back
 * and refresh triggers. The column goes straight into the outer layout, or into a ColumnHolder
 * that places it by hand when its width is limited. Bar and button presses end in back(), while
 * refresh buttons, keys and the shortcut all run m_refresh. Key presses are tested by
 * refreshKey(), which is reached from event() for the frame itself and from eventFilter() for its
 * parent, the host. Replaceable widgets are held in QPointers, so one deleted elsewhere reads as
 * null.
 */
#include "components/common/nuvo_screen_frame.h"

#include "components/common/navigation_back.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/page_navigation.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollArea>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

// Keeps the column in the middle, no wider than the frame allows, and paints the sides.
class NuvoScreenFrame::ColumnHolder final : public QWidget {
public:
    ColumnHolder(int maxWidth, QColor sides, QWidget *parent)
        : QWidget(parent)
        , m_maxWidth(maxWidth)
        , m_sides(sides)
    {
        setObjectName(QStringLiteral("nuvo-screen-frame-sides"));
    }

    void setColumn(QWidget *column)
    {
        m_column = column;
        column->setParent(this);
        placeColumn();
    }

    [[nodiscard]] QSize sizeHint() const override { return m_column ? m_column->sizeHint() : QWidget::sizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        if (!m_column)
            return QWidget::minimumSizeHint();
        // The zero width lets the window become narrower than the column's own minimum; only the
        // height is demanded from the layout above.
        return {0, m_column->minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeColumn(); }

    void paintEvent(QPaintEvent *) override
    {
        // With no valid side colour nothing is painted here, and the frame's background shows at
        // the sides.
        if (!m_sides.isValid() || !m_column || m_column->width() >= width())
            return;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, m_column->x(), height()), m_sides);
        // QRect::right() is the last pixel inside the rect, hence the + 1: a column at x 200 and
        // 600 wide has right() 799, so in a 1000 wide holder this strip starts at 800 and is 200
        // wide.
        painter.fillRect(QRect(m_column->geometry().right() + 1, 0, width() - m_column->geometry().right() - 1, height()), m_sides);
    }

private:
    void placeColumn()
    {
        if (!m_column)
            return;
        // With a maximum of 600, a holder 1000 wide gives a column of 600 at x 200, and one 500
        // wide gives a column of 500 at x 0.
        const int column = m_maxWidth > 0 ? std::min(width(), m_maxWidth) : width();
        m_column->setGeometry((width() - column) / 2, 0, column, height());
    }

    int m_maxWidth = 0;
    QColor m_sides;
    QWidget *m_column = nullptr;
};

NuvoScreenFrameOptions NuvoScreenFrameOptions::noBar(QColor background)
{
    NuvoScreenFrameOptions options;
    options.bar = Bar::none;
    options.background = background;
    return options;
}

NuvoScreenFrameOptions NuvoScreenFrameOptions::underTopBar(QWidget *topBar, QColor background)
{
    NuvoScreenFrameOptions options;
    options.bar = Bar::custom;
    options.topBar = topBar;
    options.background = background;
    return options;
}

NuvoScreenFrame::NuvoScreenFrame(NuvoScreenFrameOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    const NuvoTheme theme = NuvoTheme::light();
    m_background = m_options.background.isValid() ? m_options.background : theme.colors().background;

    switch (m_options.bar) {
    case NuvoScreenFrameOptions::Bar::secondary:
        m_appBar = new NuvoSecondaryAppBar(m_options.title);
        m_topBar = m_appBar;
        break;
    case NuvoScreenFrameOptions::Bar::custom:
        m_topBar = m_options.topBar;
        break;
    case NuvoScreenFrameOptions::Bar::none:
        break;
    }
    // The bar gets its owner from the layout it is added to below. From here on only m_topBar
    // refers to it, so the stored options keep no raw pointer that could dangle.
    m_options.topBar = nullptr;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_topBar && !m_options.barInColumn)
        layout->addWidget(m_topBar);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("nuvo-screen-frame-column"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    if (m_topBar && m_options.barInColumn)
        m_columnLayout->addWidget(m_topBar);
    if (m_options.columnMaxWidth > 0) {
        m_holder = new ColumnHolder(m_options.columnMaxWidth, m_options.sideBackground, this);
        m_holder->setColumn(m_column);
        layout->addWidget(m_holder, 1);
    } else {
        layout->addWidget(m_column, 1);
    }
    // A parent passed to the constructor is picked up here, because event() sees only the parent
    // changes that come after construction.
    watchHost();
}

NuvoScreenFrame::~NuvoScreenFrame() = default;

NuvoScreenFrame *NuvoScreenFrame::on(QWidget *page, NuvoScreenFrameOptions options)
{
    auto *frame = new NuvoScreenFrame(std::move(options), page);
    fillPage(page, frame);
    return frame;
}

void NuvoScreenFrame::fillPage(QWidget *page, NuvoScreenFrame *frame)
{
    // The page must not have a layout yet, as a QWidget accepts only one.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame);
}

void NuvoScreenFrame::showBackgroundThrough(QAbstractScrollArea *area)
{
    // A viewport, and the content a scroll area was given, fill themselves with the window colour of their
    // palette, which is no page's background.
    area->viewport()->setAutoFillBackground(false);
    if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget())
        scroll->widget()->setAutoFillBackground(false);
}

void NuvoScreenFrame::setTitle(const QString &title)
{
    m_options.title = title;
    if (m_appBar)
        m_appBar->setTitle(title);
}

void NuvoScreenFrame::setBody(QWidget *body)
{
    // Without this check, setting the current body again would schedule it for deletion and then
    // insert it.
    if (body == m_body)
        return;
    if (m_body) {
        m_columnLayout->removeWidget(m_body);
        // Deferred deletion lets a body be replaced from a signal handler of its own.
        m_body->deleteLater();
    }
    m_body = body;
    // The old AsyncBody lives until the event loop deletes it, so the pointer is cleared now;
    // otherwise asyncBody() would hand out a body that is about to go.
    if (m_async && m_async != body)
        m_async = nullptr;
    if (!body)
        return;
    // The body sits under the bar (when in the column) and above the bottom bar.
    const int index = m_bottomBar ? m_columnLayout->indexOf(m_bottomBar) : m_columnLayout->count();
    // Inserting at the bottom bar's index pushes that bar down: with the top bar at 0 and the
    // bottom bar at 1, the body takes 1 and the bottom bar moves to 2. The stretch of 1 gives the
    // body the spare height.
    m_columnLayout->insertWidget(index, body, 1);
}

AsyncBody *NuvoScreenFrame::asyncBody(AsyncBody::Options options)
{
    // The options count only when a body is created here; while that body stays in place, later
    // calls ignore theirs.
    if (!m_async) {
        auto *async = new AsyncBody(std::move(options));
        setBody(async);
        m_async = async;
    }
    return m_async;
}

void NuvoScreenFrame::setBottomBar(QWidget *bottomBar)
{
    if (bottomBar == m_bottomBar)
        return;
    if (m_bottomBar) {
        m_columnLayout->removeWidget(m_bottomBar);
        m_bottomBar->deleteLater();
    }
    m_bottomBar = bottomBar;
    // Appending is enough for a body already there; one set later is put above this bar by
    // setBody().
    if (bottomBar)
        m_columnLayout->addWidget(bottomBar);
}

void NuvoScreenFrame::setBackAction(std::function<void()> back)
{
    const bool connected = bool(m_back);
    m_back = std::move(back);
    // The bar pops its page by itself while nobody listens to it: the frame listens once it has an action.
    if (!connected && m_back && m_appBar)
        connect(m_appBar, &NuvoSecondaryAppBar::leadingPressed, this, &NuvoScreenFrame::back);
}

void NuvoScreenFrame::addBackButton(QAbstractButton *button)
{
    if (button)
        connect(button, &QAbstractButton::clicked, this, &NuvoScreenFrame::back);
}

void NuvoScreenFrame::back()
{
    if (m_back) {
        // The action may drop the page, and the frame with it.
        const std::function<void()> back = m_back;
        // The local copy keeps the callable alive if the frame is destroyed during the call, so no
        // member may be touched afterwards.
        back();
        return;
    }
    NavigationBack::requestPop(this);
}

void NuvoScreenFrame::setRefreshAction(std::function<void()> refresh, QAbstractButton *button)
{
    m_refresh = std::move(refresh);
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_refresh) {
                // Run from a copy, as in back(), because the action may replace m_refresh or
                // destroy the frame while it runs.
                const std::function<void()> refresh = m_refresh;
                refresh();
            }
        });
}

void NuvoScreenFrame::setRefreshKeyPresses(QList<QKeyCombination> keys)
{
    m_refreshKeys = std::move(keys);
}

void NuvoScreenFrame::setRefreshShortcut(const NuvoRefreshShortcut &shortcut)
{
    // The shortcut alone answers the keys: a key press it leaves (another modifier held, another context) refreshes
    // nothing, as on a page that had only the shortcut.
    m_refreshKeys.clear();
    QPointer<NuvoScreenFrame> self(this);
    // The target is chosen once, at this call: the host if the frame has a parent by now, else the
    // frame. The callback checks self because a shortcut on the page can outlive the frame.
    installRefreshShortcut(m_host ? m_host.data() : this, shortcut, [self] {
        if (self && self->m_refresh) {
            const std::function<void()> refresh = self->m_refresh;
            refresh();
        }
    });
}

void NuvoScreenFrame::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
}

PageNavigation *NuvoScreenFrame::navigation() const
{
    return m_navigation.data();
}

bool NuvoScreenFrame::isCurrent() const
{
    return isCurrentPage(m_navigation.data(), this);
}

void NuvoScreenFrame::watchHost()
{
    QWidget *host = parentWidget();
    if (host == m_host)
        return;
    // The former parent is released first, so that its key presses no longer refresh this frame.
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = host;
    if (host)
        host->installEventFilter(this);
}

bool NuvoScreenFrame::refreshKey(QEvent *event)
{
    if (!m_refresh || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const auto refreshes = [key](QKeyCombination combination) {
        // Only the named modifiers are compared: plain F5 also matches Ctrl+F5, and Ctrl+R matches
        // Ctrl+Shift+R but not R alone.
        return key->key() == combination.key() && (key->modifiers() & combination.keyboardModifiers()) == combination.keyboardModifiers();
    };
    if (std::none_of(m_refreshKeys.cbegin(), m_refreshKeys.cend(), refreshes))
        return false;
    event->accept();
    const std::function<void()> refresh = m_refresh;
    // The frame may be gone after this call, so nothing but the return follows, and both callers
    // return at once on true.
    refresh();
    return true;
}

bool NuvoScreenFrame::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchHost();
    // A key press accepted here does not travel on to the parent, so the host's filter does not
    // refresh a second time.
    if (refreshKey(event))
        return true;
    return QWidget::event(event);
}

bool NuvoScreenFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && refreshKey(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void NuvoScreenFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}
