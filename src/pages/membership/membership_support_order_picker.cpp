/*
 * Shows the user's orders as rows on a bottom sheet and hands the tapped order id to the coroutine
 * that opened it, next to a few helpers for rows, reads and delayed rendering. State changes of
 * the orders controller are gathered into one render, which rebuilds the whole column. A tap
 * stores the id and then finishes the sheet, which lets the waiting choose() read it.
 */
#include "pages/membership/membership_support_order_picker.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_sheet_surface.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

void clearMembershipSupportRows(QVBoxLayout *rows)
{
    // takeAt hands over the layout item, so it is deleted here, while its widget is a separate
    // object. The widget is hidden at once so that old rows do not show beside the new ones until
    // their deferred deletion. The closing stretch has no widget, so its item is all there is to
    // delete.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// The flag is held by reference and must live as long as the owner. The timer uses the owner as
// its context, so nothing runs once the owner is destroyed. Three requests within one event lead
// to one render: the first sets the flag and the other two return.
void scheduleMembershipSupportRender(QObject *owner, bool &scheduled, std::function<void()> render)
{
    if (scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, owner, [&scheduled, render = std::move(render)] {
        // Cleared before rendering, so a change raised by render itself can schedule another pass.
        scheduled = false;
        render();
    });
}

MembershipNavigationRowOptions membershipSupportRow(
    const QString &title, const std::optional<QString> &subtitle, std::function<void()> onTap)
{
    MembershipNavigationRowOptions options;
    options.title = title;
    options.subtitle = subtitle;
    options.onTap = std::move(onTap);
    options.settingsStyle = true;
    return options;
}

MembershipReadLifecycle::Options membershipSupportReads(std::function<void()> refresh)
{
    MembershipReadLifecycle::Options options;
    options.onRefresh = std::move(refresh);
    return options;
}

MembershipSupportOrderPicker::MembershipSupportOrderPicker(QWidget *anchor, std::shared_ptr<OrdersHistoryController> orders)
    : NuvoBottomSheet(anchor, Qt::transparent, NuvoMenuStyle::standard().sheetBarrier, 16, 0.75)
    , m_orders(std::move(orders))
{
    setObjectName(QStringLiteral("membership-support-order-picker"));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 16, 16, 20);
    m_rows->setSpacing(12);
    scroll->setWidget(m_list);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *surface = new NuvoSheetSurface;
    surface->setChild(scroll);
    // At least three quarters of the window height, cut to whole pixels: a window of 801 gives
    // 600.75, so 600.
    if (anchor && anchor->window())
        surface->setMinimumHeight(int(anchor->window()->height() * 0.75));
    setContent(surface);
    connect(m_orders.get(), &StateHolderBase::stateChanged, this, [this] { scheduleRender(); });
    // The callbacks keep weak references, so the picker's own member is what holds the controller,
    // not a row or the lifecycle.
    const std::weak_ptr<OrdersHistoryController> weak = m_orders;
    new MembershipReadLifecycle(m_list, membershipSupportReads([weak] {
        if (const auto orders = weak.lock())
            fireAndForget(orders->refresh());
    }));
    // Draws the state the controller already has, so the sheet has content before it is opened.
    render();
}

MembershipSupportOrderPicker::~MembershipSupportOrderPicker() = default;

QCoro::Task<std::optional<QString>> MembershipSupportOrderPicker::choose()
{
    // The sheet may be destroyed while the coroutine is suspended. The guard is tested after the
    // wait, before m_answer is touched.
    QPointer<MembershipSupportOrderPicker> self(this);
    auto showing = result();
    const std::optional<int> closed = co_await std::move(showing);
    if (!self || !closed)
        co_return std::nullopt;
    co_return m_answer;
}

void MembershipSupportOrderPicker::scheduleRender()
{
    scheduleMembershipSupportRender(this, m_renderScheduled, [this] { render(); });
}

void MembershipSupportOrderPicker::render()
{
    clearMembershipSupportRows(m_rows);
    const OrdersHistoryState &state = m_orders->state();
    auto *title = new NuvoLabel(QStringLiteral("选择本人订单"));
    const NuvoTheme theme = NuvoTheme::light();
    title->setFont(theme.text(NuvoTextRole::TitleMedium).font);
    m_rows->addWidget(title);
    const std::weak_ptr<OrdersHistoryController> weak = m_orders;
    auto *feedback = new MembershipReadFeedback(state.loading, state.message(), [weak] {
        if (const auto orders = weak.lock())
            fireAndForget(orders->refresh());
    });
    // The feedback has no parent yet, so an empty one has to be deleted by hand.
    if (!feedback->isEmpty())
        m_rows->addWidget(feedback);
    else
        delete feedback;
    // Needs a finished read without a message; otherwise a read in progress or a failed one would
    // look like having no orders.
    if (!state.loading && state.orders.isEmpty() && !state.message())
        m_rows->addWidget(new MembershipNotice(QStringLiteral("暂无可关联订单"),
            QStringLiteral("恢复购买或账号问题可以不关联订单，不会生成虚构编号。")));
    for (const MembershipPurchaseOrder &order : state.orders) {
        // Copied for the callback, because the reference points into controller state that can
        // change before the tap.
        const QString orderId = order.orderId;
        auto *row = new MembershipNavigationRow(membershipSupportRow(orderId, membershipDate(order.createdAt), [this, orderId] {
                // Set before finishing, because choose() reads it once the result arrives. The
                // number 1 just marks that a row was chosen.
                m_answer = orderId;
                finish(1);
            }));
        row->setObjectName(QStringLiteral("support-order-") + orderId);
        m_rows->addWidget(row);
    }
    if (state.hasMore) {
        auto *more = new QPushButton(QStringLiteral("加载更多订单"));
        NuvoTheme::setButtonKind(more, NuvoButtonKind::Outlined);
        // Disabled while a page is on its way, so a second click does not ask again.
        more->setEnabled(!state.loadingMore);
        connect(more, &QPushButton::clicked, this, [weak] {
            if (const auto orders = weak.lock())
                fireAndForget(orders->loadMore());
        });
        m_rows->addWidget(more);
    }
    auto *back = new QPushButton(QStringLiteral("返回草稿"));
    NuvoTheme::setButtonKind(back, NuvoButtonKind::Text);
    connect(back, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    m_rows->addWidget(back);
    m_rows->addStretch(1);
    refitContent();
}
