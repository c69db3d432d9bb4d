/*
 * Shows the account's purchase history as one tab per filter, each with its own controller, paged
 * list and surrounding chrome. A tab's rows come from the controller's paged store through a list
 * model and a card delegate, while its header, footer and thin progress bar are rebuilt from the
 * controller's state on every change. Opening an order pushes its page, waits for that to finish
 * and then reads the order again. The outer page owns the pager, maps tab indexes to filters,
 * rebuilds all tabs when the session identity changes, and ties the refresh button and shortcut to
 * the selected tab.
 */
#include "pages/membership/membership_order_pages.h"

#include "api/membership/membership_purchase_order.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/membership/membership_card.h"
#include "api/membership/membership_order_labels.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/orders_history_controller.h"
#include "viewmodels/membership/orders_history_providers.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Handed to the delegate as its way from a model index to a card. An index that holds no order
// yields nothing instead of an empty card.
std::optional<MembershipOrderHistoryCard> historyCardAt(const QModelIndex &index)
{
    const MembershipPurchaseOrder *order = PagedListModel::itemOf<MembershipPurchaseOrder>(index);
    if (!order)
        return std::nullopt;
    return MembershipPurchaseHistoryPage::cardOf(*order);
}

NuvoLabel *historyText(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    return label;
}

// The side margins and the column at most 720 wide, centred, that the rows' cards share.
QWidget *historyColumn(QWidget *content)
{
    const MembershipOrderHistoryCardStyle &style = MembershipOrderHistoryCardStyle::standard();
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    // Half the gap goes above and half below, so two neighbouring columns are one full cardGap
    // apart.
    row->setContentsMargins(style.sideInset, style.cardGap / 2, style.sideInset, style.cardGap / 2);
    row->addStretch(0);
    // The limit is for the content alone, so the side insets are taken off the maximum width.
    // Below it the content fills the row; above it the two stretches share what is left and keep
    // it centred.
    content->setMaximumWidth(style.maxWidth - 2 * style.sideInset);
    row->addWidget(content, 1);
    row->addStretch(0);
    return holder;
}

// Waits until the opened order page is done, then re-reads that order so its card shows what may
// have changed meanwhile. The parameters are taken by value because they must survive the
// suspension in the coroutine's frame.
QCoro::Task<void> historyOpenAndReRead(
    QPointer<MembershipHistoryTab> tab, std::function<QCoro::Task<void>(QString)> open, QString orderId)
{
    auto shown = open(AppRoutes::membershipOrderPath(orderId));
    co_await std::move(shown);
    // The tab can be destroyed while the order page is open, for example when a new session
    // identity rebuilds the pager. There is then no list left to update.
    if (!tab)
        co_return;
    // This strong reference keeps the controller alive through the read, even if the tab goes away
    // during it.
    std::shared_ptr<OrdersHistoryController> controller = tab->controller();
    auto reading = controller->refreshViewedOrder(orderId);
    co_await std::move(reading);
}

// Wraps the guarded push as a task without a result, so callers can either await it, as opening an
// order does, or launch it and move on, as the help link does.
QCoro::Task<void> historyPushAndWait(QPointer<RouteNavigator> navigator, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(std::move(navigator), std::move(location));
    (void)co_await std::move(pushing);
}

} // namespace

MembershipHistoryTab::MembershipHistoryTab(ProviderContainer &container, OrderHistoryFilter filter,
    std::function<QCoro::Task<void>(QString)> open, std::function<void(QString)> push, QWidget *parent)
    : QWidget(parent)
    , m_filter(filter)
    , m_open(std::move(open))
    , m_push(std::move(push))
{
    setObjectName(QStringLiteral("membership-history-tab-") + MembershipPurchaseWire::filterWire(filter));
    // The callback does nothing on purpose: the subscription itself is what the tab holds on to,
    // and it is taken before the controller is read.
    m_keep = container.listen(ordersHistoryControllersProvider(filter), [](const auto &, const auto &) {});
    m_controller = container.read(ordersHistoryControllersProvider(filter).notifier());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("membership-history-progress"));
    // An equal minimum and maximum puts a QProgressBar in its busy mode, since the length of a
    // read is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setAccessibleName(QStringLiteral("正在更新购买记录"));
    m_progress->hide();
    layout->addWidget(m_progress);

    m_list = new NuvoListView(this);
    m_list->setObjectName(QStringLiteral("membership-history-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setNearEndDistance(kLoadMoreDistance);
    m_model = new PagedListModel(m_controller->list(), PagedListModel::ItemsOnly {}, m_list);
    m_cards = new MembershipOrderHistoryCardDelegate(&historyCardAt, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_cards);
    NuvoScreenFrame::showBackgroundThrough(m_list);
    connect(m_cards, &MembershipOrderHistoryCardDelegate::openRequested, this, &MembershipHistoryTab::openOrder);
    connect(m_list, &NuvoListView::nearEnd, this, &MembershipHistoryTab::nearEnd);
    layout->addWidget(m_list, 1);

    // Callbacks that outlast this constructor hold the controller weakly, so they neither extend
    // its life nor call into one that is gone.
    const std::weak_ptr<OrdersHistoryController> weak = m_controller;
    MembershipReadLifecycle::Options reads;
    reads.onRefresh = [weak] {
        if (const auto controller = weak.lock())
            fireAndForget(controller->loadForDisplay());
    };
    m_lifecycle = new MembershipReadLifecycle(this, std::move(reads));
    // Subscribing comes last because render() uses the progress bar and the list, which must exist
    // by the time a state arrives.
    m_controller->subscribe(this, [this](const OrdersHistoryState &) { render(); });
}

MembershipHistoryTab::~MembershipHistoryTab() = default;

// Reads the cards from the store, not from painted rows, so loaded orders scrolled out of view are
// included. Rows that hold no order are skipped.
QList<MembershipOrderHistoryCard> MembershipHistoryTab::shownCards() const
{
    QList<MembershipOrderHistoryCard> cards;
    for (const PagedItem &row : m_controller->list()->items()) {
        if (const MembershipPurchaseOrder *order = pagedValue<MembershipPurchaseOrder>(row.value))
            cards.append(MembershipPurchaseHistoryPage::cardOf(*order));
    }
    return cards;
}

// An empty order number or a missing open callback is ignored. The tab is passed as a QPointer
// because the task can outlive it.
void MembershipHistoryTab::openOrder(const QString &orderId)
{
    if (!m_open || orderId.isEmpty())
        return;
    fireAndForget(historyOpenAndReRead(QPointer<MembershipHistoryTab>(this), m_open, orderId));
}

void MembershipHistoryTab::nearEnd()
{
    // Hidden tabs (another one is selected) and a shown failure read nothing on their own.
    if (!isVisible())
        return;
    // After a failure the next read is left to the retry button; otherwise every scroll near the
    // end would repeat the failing request.
    const OrdersHistoryState &state = m_controller->state();
    if (state.message() || state.recoveringReadAccess)
        return;
    fireAndForget(m_controller->loadMore());
}

// Runs on each state change and replaces the header and footer completely instead of patching
// them, so neither may hold state of its own.
void MembershipHistoryTab::render()
{
    const OrdersHistoryState &state = m_controller->state();
    const bool busy = state.loading || state.recoveringReadAccess;
    // The thin bar is only for updates over rows already shown. With an empty list the header's
    // feedback card reports the read instead, so the two do not appear for the same first load.
    m_progress->setVisible(!state.orders.isEmpty() && busy);

    // The rows follow the controller's paged store on their own; the chrome around them follows its state.
    QWidget *header = buildHeader();
    QWidget *footer = buildFooter();
    // The new widgets are installed before the old ones are dropped, so the list is never left
    // pointing at chrome due for deletion.
    m_list->setHeaderWidget(header);
    m_list->setFooterWidget(footer);
    // The replaced chrome is hidden at once: its deletion waits for the event loop.
    for (QWidget *old : { m_header.data(), m_footer.data() }) {
        // Both are null on the first render. Deletion is deferred because a click on a button in
        // the old chrome may lead here while that button is still emitting its signal.
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_header = header;
    m_footer = footer;
}

// Builds the card for a read in progress or a failed one; the header uses it for the list as a
// whole and the footer for a failed next page. While busy it has only a bar and a line of text,
// without buttons, so a second read cannot be started from it.
QWidget *MembershipHistoryTab::buildFeedback()
{
    const OrdersHistoryState &state = m_controller->state();
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(style.subtitleGap * 2);
    if (state.loading || state.recoveringReadAccess) {
        auto *bar = new QProgressBar(column);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        lines->addWidget(bar);
        lines->addWidget(historyText(state.recoveringReadAccess ? QStringLiteral("正在重新验证 Apple 账号…")
                                                                : QStringLiteral("正在读取购买记录…"),
            style.rowSubtitle, column));
    } else {
        // A failed next page leaves the earlier pages valid, so it gets milder wording and its own
        // retry label. Both variants call the same retryRead(), which leaves it to the controller
        // what to repeat.
        const bool nextPage = state.nextPageFailed();
        lines->addWidget(
            historyText(nextPage ? QStringLiteral("更多记录暂时无法加载") : QStringLiteral("购买记录暂时无法加载"),
                theme.text(NuvoTextRole::TitleMedium), column));
        if (const std::optional<QString> message = state.message())
            lines->addWidget(historyText(*message, style.rowTitle, column));
        // Tells the user that the rows below are from the last successful read, not from the one
        // that just failed.
        if (!state.orders.isEmpty())
            lines->addWidget(historyText(QStringLiteral("已保留上次读取的记录。"), style.rowSubtitle, column));
        const std::weak_ptr<OrdersHistoryController> weak = m_controller;
        // Offered only when the controller says that verifying the account again can help. The
        // text above the button states that the system may ask for a login and that no purchase is
        // started. The ordinary retry follows in either case.
        if (m_controller->canRecoverReadAccess()) {
            lines->addWidget(
                historyText(QStringLiteral("可重新验证 Apple 账号后再查询，系统可能会要求登录。这不会发起购买。"),
                    style.rowSubtitle, column));
            auto *recover = new QPushButton(QStringLiteral("重新验证 Apple 账号"), column);
            recover->setDefault(true);
            // The column is the connection's context, so the handler goes away with the card when
            // the next render replaces it.
            connect(recover, &QPushButton::clicked, column, [weak] {
                if (const auto controller = weak.lock())
                    fireAndForget(controller->recoverReadAccess());
            });
            lines->addWidget(recover, 0, Qt::AlignLeft);
        }
        auto *retry = new QPushButton(nextPage ? QStringLiteral("重试加载更多") : QStringLiteral("重新获取"), column);
        retry->setObjectName(QStringLiteral("membership-history-retry"));
        connect(retry, &QPushButton::clicked, column, [weak] {
            if (const auto controller = weak.lock())
                fireAndForget(controller->retryRead());
        });
        lines->addWidget(retry, 0, Qt::AlignLeft);
    }
    auto *card = new MembershipCard(column, false);
    card->setObjectName(QStringLiteral("membership-history-feedback"));
    card->setAccessibleName(QStringLiteral("购买记录读取状态"));
    return card;
}

// Holds what concerns the list as a whole: the feedback card, the empty notice, or nothing. A
// failed next page is left to the footer, next to where the missing rows would be.
QWidget *MembershipHistoryTab::buildHeader()
{
    const OrdersHistoryState &state = m_controller->state();
    const bool busy = state.loading || state.recoveringReadAccess;
    const bool hasOrders = !state.orders.isEmpty();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(MembershipViewStyle::standard().contentGap);
    // Two cases lead here: a failure that is not about the next page, and a first read with no
    // rows yet. With 20 rows shown, a running refresh adds no card, but if it fails with a message
    // the card appears above the 20 rows.
    if ((state.message() && !state.nextPageFailed()) || (!hasOrders && busy)) {
        QWidget *feedback = buildFeedback();
        column->addWidget(feedback);
        // The alert lets assistive technology announce the card, which appears without taking
        // focus. It is sent whenever the header is rebuilt with the card in it.
        QAccessibleEvent shown(feedback, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    }
    // "No purchases" is claimed only once nothing is being read and no error is shown, so an
    // unfinished or failed read is not mistaken for an empty history.
    if (!hasOrders && !busy && !state.message()) {
        auto *empty
            = new MembershipNotice(QStringLiteral("暂无购买记录"), MembershipPurchaseHistoryPage::emptyText(m_filter));
        empty->setObjectName(QStringLiteral("membership-history-empty"));
        column->addWidget(empty);
    }
    // With nothing to show, the header must take no room. The content is fixed at zero height, and
    // the holder's margins are cleared below, as they alone would leave one cardGap of blank space
    // above the first row.
    if (column->count() == 0)
        content->setFixedHeight(0);
    QWidget *holder = historyColumn(content);
    if (column->count() == 0)
        holder->layout()->setContentsMargins(0, 0, 0, 0);
    return holder;
}

// Shows at most one of three things, checked in this order: the next page's failure, the button
// for more, or the end line. The help row follows in every state, so an empty or failed list still
// leads to help.
QWidget *MembershipHistoryTab::buildFooter()
{
    const OrdersHistoryState &state = m_controller->state();
    const bool busy = state.loading || state.recoveringReadAccess;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(MembershipViewStyle::standard().contentGap);
    const std::weak_ptr<OrdersHistoryController> weak = m_controller;
    if (state.nextPageFailed()) {
        column->addWidget(buildFeedback());
    } else if (state.hasMore) {
        auto *more = new QPushButton(
            state.loadingMore ? QStringLiteral("正在加载…") : QStringLiteral("加载更多记录"), content);
        more->setObjectName(QStringLiteral("membership-history-more"));
        more->setFlat(true);
        // The button stays visible but disabled during a page load or a full read, so a repeated
        // click cannot ask for the same page twice.
        more->setEnabled(!busy && !state.loadingMore);
        connect(more, &QPushButton::clicked, content, [weak] {
            if (const auto controller = weak.lock())
                fireAndForget(controller->loadMore());
        });
        column->addWidget(more, 0, Qt::AlignHCenter);
    } else if (!state.orders.isEmpty() && !busy && !state.message()) {
        // Reached only when there are rows, no further page, no read in progress and no error,
        // since only then is the list known to be complete.
        auto *end = historyText(QStringLiteral("没有更多了"), MembershipViewStyle::standard().rowSubtitle, content);
        end->setObjectName(QStringLiteral("membership-history-end"));
        end->setAlignment(Qt::AlignHCenter);
        column->addWidget(end);
    }
    // The callback is copied so that the row's handler does not reach back into the tab.
    auto push = m_push;
    MineSettingRowOptions helpRow;
    helpRow.title = QStringLiteral("没有找到？查看购买帮助");
    helpRow.onTap = [push] {
        if (push)
            push(QStringLiteral("/membership/help"));
    };
    helpRow.key = QStringLiteral("membership-history-help");
    MineSectionCardOptions helpCard;
    helpCard.children = { new MineSettingRow(std::move(helpRow)) };
    helpCard.cornerRadius = 12;
    column->addWidget(new MineSectionCard(std::move(helpCard)));
    return historyColumn(content);
}

// Sets up the frame, refresh action, shortcuts and body first and the pager last, because
// buildPager() needs both m_body and m_refresh.
MembershipPurchaseHistoryPage::MembershipPurchaseHistoryPage(
    ProviderContainer &container, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("membership-purchase-history-page"));
    NuvoScreenFrameOptions options;
    options.title = QStringLiteral("购买记录");
    options.background = MembershipViewStyle::standard().pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, options);
    NuvoSecondaryAppBar *bar = frame->appBar();
    frame->setBackAction([this] { goBack(); });

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("membership-history-refresh"));
    const NuvoTheme theme = NuvoTheme::light();
    m_refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, theme.colors().text, 22));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setToolTip(nuvoPlainToolTip(QStringLiteral("刷新购买记录")));
    m_refresh->setAccessibleName(QStringLiteral("刷新购买记录"));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    // Shared by the button and the keyboard shortcut. The shortcut does not go through the button,
    // so the enabled state has to be checked here to keep it from starting a refresh during a
    // read.
    const auto refreshSelected = [this] {
        if (!m_refresh->isEnabled())
            return;
        // The selected tab may not have been built yet, in which case there is nothing to refresh.
        if (MembershipHistoryTab *shown = m_tabs ? tab(filters().value(m_tabs->selectedIndex())) : nullptr)
            fireAndForget(shown->controller()->refresh());
    };
    connect(m_refresh, &QToolButton::clicked, this, refreshSelected);
    bar->addAction(m_refresh);
    // The desktop's pull to refresh: F5 (or the platform's refresh key) reads the selected tab again.
    installRefreshShortcut(this, NuvoRefreshShortcut::standard(Qt::WidgetWithChildrenShortcut), refreshSelected);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works only while focus is on this page or a child of it, so it does not act for
    // other pages. That is why the page accepts focus and showEvent() claims it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &MembershipPurchaseHistoryPage::goBack);
    setFocusPolicy(Qt::StrongFocus);

    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    frame->setBody(body);
    // Another session identity starts again on the first tab, with new lists.
    m_identity = m_container.listen(sessionIdentityProvider,
        [this](const SessionIdentity &) { QTimer::singleShot(0, this, &MembershipPurchaseHistoryPage::buildPager); });
    // The first pager is built directly. Later identity changes post the same call through a zero
    // timer, so tabs are not torn down in the middle of the provider's notification; the timer is
    // bound to the page and lapses if the page is destroyed first.
    buildPager();
}

MembershipPurchaseHistoryPage::~MembershipPurchaseHistoryPage() = default;

// This order is the tab order: labels are made from it, and a tab index is turned back into its
// filter by position. Reordering it moves tabs and contents together.
const QList<OrderHistoryFilter> &MembershipPurchaseHistoryPage::filters()
{
    static const QList<OrderHistoryFilter> order { OrderHistoryFilter::all, OrderHistoryFilter::pending,
        OrderHistoryFilter::paid, OrderHistoryFilter::trial, OrderHistoryFilter::refunded };
    return order;
}

QString MembershipPurchaseHistoryPage::tabLabel(OrderHistoryFilter filter)
{
    switch (filter) {
    case OrderHistoryFilter::all:
        return QStringLiteral("全部");
    case OrderHistoryFilter::pending:
        return QStringLiteral("待核验");
    case OrderHistoryFilter::paid:
        return QStringLiteral("已付款");
    case OrderHistoryFilter::trial:
        return QStringLiteral("免费试用");
    case OrderHistoryFilter::refunded:
        return QStringLiteral("退款相关");
    }
    return QStringLiteral("全部");
}

// The specific text quotes the tab's own label, so pending gives 当前没有“待核验”记录，可切换“全部”查看。 The hint
// to switch would make no sense on the first tab, which has its own sentence.
QString MembershipPurchaseHistoryPage::emptyText(OrderHistoryFilter filter)
{
    if (filter == OrderHistoryFilter::all)
        return QStringLiteral("这里只展示当前账号的会员购买记录。");
    return QStringLiteral("当前没有“") + tabLabel(filter) + QStringLiteral("”记录，可切换“全部”查看。");
}

// Flattens an order into the texts and the colour that a card shows. The delegate and shownCards()
// both go through it, so what is drawn and what is reported agree.
MembershipOrderHistoryCard MembershipPurchaseHistoryPage::cardOf(const MembershipPurchaseOrder &order)
{
    const MembershipOrderHistoryCardStyle &style = MembershipOrderHistoryCardStyle::standard();
    MembershipOrderHistoryCard card;
    card.orderId = order.orderId;
    card.title = membershipProductTitle(order.productId);
    card.amountCaption = order.kind == OrderKind::freeTrial ? QStringLiteral("免费试用") : QStringLiteral("订单金额");
    card.amount = membershipMoneyLabel(order.amount);
    card.channel = membershipChannelName(order.channel);
    card.date = membershipDate(order.createdAt);
    card.status = membershipOrderLabel(order);
    // The refund decides the colour first, and progress counts only without one. A delivered order
    // with a pending refund is therefore coloured as waiting, and a partly refunded one as
    // stopped, though both were delivered.
    switch (order.refund) {
    case RefundState::none: {
        const OrderProgress progress = order.progress();
        if (progress == OrderProgress::delivered)
            card.statusColor = style.settled;
        else if (progress == OrderProgress::stopped || progress == OrderProgress::revoked)
            card.statusColor = style.stopped;
        else
            card.statusColor = style.waiting;
        break;
    }
    case RefundState::pending:
    case RefundState::unknown:
        card.statusColor = style.waiting;
        break;
    case RefundState::partial:
    case RefundState::refunded:
    case RefundState::revoked:
        card.statusColor = style.stopped;
        break;
    }
    return card;
}

// Gives null for a tab that has not been built, and also for one already destroyed, because the
// map holds guarded pointers. Callers must check.
MembershipHistoryTab *MembershipPurchaseHistoryPage::tab(OrderHistoryFilter filter) const
{
    return m_tabPages.value(int(filter)).data();
}

// Replaces the whole pager, so the selection and all lists start afresh. The old pager leaves the
// layout at once but is deleted later, from the event loop.
void MembershipPurchaseHistoryPage::buildPager()
{
    if (m_pager) {
        m_body->removeWidget(m_pager);
        m_pager->deleteLater();
    }
    // The old tabs may still exist until that deletion, so the map is cleared now to keep tab()
    // from returning one of them.
    m_tabPages.clear();
    QStringList labels;
    for (OrderHistoryFilter filter : filters())
        labels.append(tabLabel(filter));
    QPointer<MembershipPurchaseHistoryPage> self(this);
    auto *tabs = new NuvoSecondaryTabView(labels, [self](int index) -> QWidget * {
        // The tab view keeps this factory and can call it later, so the page is reached through a
        // guarded pointer.
        if (!self)
            return nullptr;
        const OrderHistoryFilter filter = filters().value(index);
        QPointer<AppRouter> router = self->m_router;
        QPointer<MembershipPurchaseHistoryPage> page = self;
        auto open = [router, page](QString location) -> QCoro::Task<void> {
            // The navigator is looked up at each call instead of being stored, so it fits the
            // page's place in the router at that moment. It is null when the router or the page is
            // gone.
            QPointer<RouteNavigator> navigator = router && page ? router->navigatorOf(page) : nullptr;
            return historyPushAndWait(navigator, std::move(location));
        };
        auto push = [router, page](QString location) {
            QPointer<RouteNavigator> navigator = router && page ? router->navigatorOf(page) : nullptr;
            fireAndForget(historyPushAndWait(navigator, std::move(location)));
        };
        auto *made = new MembershipHistoryTab(self->m_container, filter, std::move(open), std::move(push));
        self->m_tabPages.insert(int(filter), made);
        // Posted because the tab view may build a tab while it is still being constructed, before
        // m_tabs points to it. By the time the timer fires, the selected tab can be found.
        QTimer::singleShot(0, self, &MembershipPurchaseHistoryPage::renderRefresh);
        return made;
    });
    tabs->setObjectName(QStringLiteral("membership-history-tabs"));
    connect(tabs, &NuvoSecondaryTabView::currentChanged, this, [this](int) { renderRefresh(); });
    m_tabs = tabs;
    m_pager = tabs;
    m_body->addWidget(tabs);
    renderRefresh();
}

// Binds the refresh button to the selected tab's controller. It has to run whenever the selection
// changes or a tab is built, since either can change which controller counts.
void MembershipPurchaseHistoryPage::renderRefresh()
{
    // The previous tab's connection is dropped first; otherwise its state changes would go on
    // switching the button for a tab that is not selected.
    disconnect(m_selectedConnection);
    MembershipHistoryTab *shown = m_tabs ? tab(filters().value(m_tabs->selectedIndex())) : nullptr;
    if (!shown) {
        m_refresh->setEnabled(false);
        return;
    }
    const std::shared_ptr<OrdersHistoryController> controller = shown->controller();
    // The handler is stored in the connection, so it holds the controller weakly and disables the
    // button if the controller is gone. Loading a further page does not disable it, as only a full
    // read or an account check does.
    const auto update = [this, weak = std::weak_ptr<OrdersHistoryController>(controller)] {
        const auto selected = weak.lock();
        m_refresh->setEnabled(selected && !selected->state().loading && !selected->state().recoveringReadAccess);
    };
    m_selectedConnection = connect(controller.get(), &StateHolderBase::stateChanged, this, update);
    // The connection reports later changes only, so the present state is applied here.
    update();
}

void MembershipPurchaseHistoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page's shortcuts need focus inside it, so it takes focus when shown. A child that
    // already has focus keeps it; with no focused widget at all the test fails and the page takes
    // it.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

// Shared by the app bar's back action and the Escape shortcut, so both leave the page the same
// way.
void MembershipPurchaseHistoryPage::goBack()
{
    // Pops the page, or goes to the membership center when nothing can be popped.
    membershipSafeBack(m_router ? m_router->pageNavigation() : nullptr, this);
}
