#include "components/membership/membership_purchase_scaffold.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_view_style.h"
#include "utils/page_navigation.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

void membershipSafeBack(PageNavigation *navigation, const QWidget *page)
{
    if (!navigation)
        return;
    // The asking pop: a page that may refuse to be left (an unsent draft) is asked first.
    if (navigation->isCurrent(page) && navigation->canPop())
        fireAndForget(navigation->askToPop());
    else
        membershipOpenCenter(navigation);
}

void membershipOpenCenter(PageNavigation *navigation)
{
    if (navigation)
        navigation->go(QStringLiteral("/membership"));
}

MembershipPurchaseScaffold::MembershipPurchaseScaffold(MembershipPurchaseScaffoldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = m_options.title;
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] { goBack(); });

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column fills the scrolled widget but for its side margins, which centre it: the scroll area then sizes it
    // by its height for the width it really has, so wrapped text keeps all its lines at every window width.
    m_page = new QWidget;
    m_page->setAutoFillBackground(false);
    auto *centring = new QVBoxLayout(m_page);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(m_page);
    m_column->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(style.contentSpacing, style.contentSpacing, style.contentSpacing, style.contentSpacing);
    column->setSpacing(style.contentGap);
    for (QWidget *view : std::as_const(m_options.content)) {
        if (view)
            column->addWidget(view);
    }
    m_options.content.clear();
    column->addStretch(1);
    centring->addWidget(m_column);
    m_scroll->setWidget(m_page);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    frame->setBody(m_scroll);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &MembershipPurchaseScaffold::goBack);

    if (m_options.onRefresh) {
        const QString tooltip = QStringLiteral("刷新");
        m_refresh = new QToolButton;
        m_refresh->setObjectName(QStringLiteral("membership-refresh"));
        m_refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.rowTitle.color, 22));
        m_refresh->setIconSize(QSize(22, 22));
        m_refresh->setToolTip(nuvoPlainToolTip(tooltip));
        m_refresh->setAccessibleName(tooltip);
        m_refresh->setAutoRaise(true);
        m_refresh->setCursor(Qt::PointingHandCursor);
        connect(m_refresh, &QToolButton::clicked, this, &MembershipPurchaseScaffold::refresh);
        m_appBar->addAction(m_refresh);
        installRefreshShortcut(
            this, NuvoRefreshShortcut::standard(Qt::WidgetWithChildrenShortcut), [this] { refresh(); });
    }
    setFocusPolicy(Qt::StrongFocus);
}

void MembershipPurchaseScaffold::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
}

PageNavigation *MembershipPurchaseScaffold::navigation() const
{
    return m_navigation.data();
}

void MembershipPurchaseScaffold::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Esc and F5 work as soon as the page shows, unless something inside already has the focus.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void MembershipPurchaseScaffold::refresh()
{
    if (!m_options.onRefresh || m_refreshing)
        return;
    fireAndForget(runRefresh());
}

QCoro::Task<void> MembershipPurchaseScaffold::runRefresh()
{
    const QPointer<MembershipPurchaseScaffold> self(this);
    m_refreshing = true;
    m_refresh->setEnabled(false);
    const auto refresh = m_options.onRefresh;
    try {
        co_await refresh();
    } catch (...) {
        // The screen's holder reports its own failures; the frame only waits for the end.
    }
    if (!self)
        co_return;
    m_refreshing = false;
    m_refresh->setEnabled(true);
}

bool MembershipPurchaseScaffold::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport's own size counts, known only once the scroll area was laid out.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitColumn();
    return QWidget::eventFilter(watched, event);
}

void MembershipPurchaseScaffold::fitColumn()
{
    // The column fills the width up to its maximum, then stays centred.
    const int side = std::max(0, (m_scroll->viewport()->width() - MembershipViewStyle::standard().contentMaxWidth) / 2);
    m_page->layout()->setContentsMargins(side, 0, side, 0);
}

bool MembershipPurchaseScaffold::opensCenter() const
{
    if (!m_navigation)
        return false;
    if (m_options.backToCenter)
        return true;
    return m_options.backToCenterWhenRoot && !(m_navigation->isCurrent(this) && m_navigation->canPop());
}

void MembershipPurchaseScaffold::goBack()
{
    if (opensCenter())
        membershipOpenCenter(m_navigation);
    else if (m_options.onBack)
        m_options.onBack();
    else
        membershipSafeBack(m_navigation, this);
}
