/*
 * Shows how a purchase stands by rebuilding a column of widgets from a shared state holder. follow
 * ties the page to a holder: the read lifecycle refreshes and observes it, and its change signal
 * runs render, which empties the column and fills it again from the state. Links go through
 * openLink, which finds the target by the link's title, and the main button goes through
 * runPrimary. Steps that finish later check that the page still has the same holder and is still
 * shown before they navigate.
 */
#include "pages/membership/membership_purchase_progress_page.h"

#include "api/membership/membership_order_labels.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/membership/membership_order_facts.h"
#include "pages/membership/membership_order_screen_body.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

MembershipPurchaseProgressPage::MembershipPurchaseProgressPage(
    std::shared_ptr<MembershipPurchaseProgressState> holder, QWidget *parent)
    : QWidget(parent)
    , m_holder(std::move(holder))
{
    setObjectName(QStringLiteral("membership-purchase-progress-page"));
    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("开通进度");
    options.content = { m_body.widget() };
    // Reads m_holder at call time, so a refresh after setHolder goes to the new holder.
    options.onRefresh = [this]() -> QCoro::Task<void> { return m_holder->refresh(); };
    // Going back leads to the center once a confirmed purchase of this page was seen.
    options.onBack = [this] {
        if (m_holder->state().backToCenter)
            membershipOpenCenter(m_navigation);
        else
            membershipSafeBack(m_navigation, this);
    };
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    follow();
}

MembershipPurchaseProgressPage::~MembershipPurchaseProgressPage() = default;

void MembershipPurchaseProgressPage::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
    m_scaffold->setNavigation(navigation);
}

bool MembershipPurchaseProgressPage::isShown() const
{
    // Without a navigation the page counts as shown; with one it must be the current page. The
    // delayed return and the original confirmation both rely on this before they leave the page.
    return !m_navigation || m_navigation->isCurrent(this);
}

void MembershipPurchaseProgressPage::openLocation(const QString &location)
{
    membershipGuardedOpen(m_navigation, this, location);
}

void MembershipPurchaseProgressPage::setHolder(std::shared_ptr<MembershipPurchaseProgressState> holder)
{
    // Null or the same holder is ignored, so m_holder is never replaced by null here and the
    // running lifecycle is not restarted.
    if (!holder || holder == m_holder)
        return;
    m_holder = std::move(holder);
    follow();
}

void MembershipPurchaseProgressPage::follow()
{
    // The old lifecycle's callbacks are bound to the replaced holder, so it cannot be reused and a
    // new one is built for the current holder.
    delete m_lifecycle;
    m_lifecycle = new MembershipReadLifecycle(this, membershipOrderLifecycle(m_holder));
    // Drops the link to the previous holder, which may live on elsewhere and would otherwise keep
    // triggering render.
    disconnect(m_holderChanged);
    m_holderChanged = connect(m_holder.get(), &StateHolderBase::stateChanged, this, &MembershipPurchaseProgressPage::render);
    render();
}

void MembershipPurchaseProgressPage::addButton(const QString &label, std::function<void()> action, bool enabled)
{
    auto *button = new QPushButton(label);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Outlined);
    button->setEnabled(enabled);
    connect(button, &QPushButton::clicked, this, std::move(action));
    m_body.addWidget(button);
    // Buttons and rows share this list in the order they are added; the main button is not part of
    // it.
    m_links.append(label);
}

void MembershipPurchaseProgressPage::addRow(const QString &title, const std::optional<QString> &subtitle)
{
    // The title is also the key that openLink compares against, so a changed text here needs the
    // same change there, or the tap leads nowhere.
    m_body.addWidget(new MembershipNavigationRow(
        { .title = title, .subtitle = subtitle, .onTap = [this, title] { openLink(title); }, .settingsStyle = true }));
    m_links.append(title);
}

void MembershipPurchaseProgressPage::render()
{
    m_body.clear();
    m_links.clear();
    // The facts view is built only when there is an order, so the pointer is reset here; otherwise
    // it would still point at a view the clear above has scheduled for deletion.
    m_facts = nullptr;
    const MembershipPurchaseProgressState &holder = *m_holder;
    const std::optional<MembershipPurchaseOrder> order = holder.state().order;

    // The order's own title comes first, then the holder's heading for the case without an order,
    // and last the label of the display state.
    m_heading = order ? membershipOrderDisplayTitle(*holder.controller(), *order)
                      : holder.state().headingWithoutOrder.value_or(membershipPurchaseStateLabel(holder.state().displayState));
    auto *heading = new NuvoLabel(m_heading);
    const NuvoTheme theme = NuvoTheme::light();
    heading->setFont(theme.text(NuvoTextRole::HeadlineMedium).font);
    heading->setWordWrap(true);
    m_body.addWidget(heading);
    m_feedback = new MembershipReadFeedback(holder.state().loading, holder.state().feedbackMessage,
        [weak = std::weak_ptr(m_holder)] {
            if (const auto held = weak.lock())
                fireAndForget(held->refresh());
        });
    m_feedback->setVisible(!m_feedback->isEmpty());
    m_body.addWidget(m_feedback);
    m_body.addNotice(holder.state().noticeTitle, holder.state().noticeBody);
    if (holder.state().applePendingRequest) {
        m_body.addNotice(QStringLiteral("保留原购买请求"),
            QStringLiteral("Apple 已收到购买请求，仍需系统完成确认。未查到交易不代表请求被拒绝或取消，请勿再次付款。若审批已被拒绝但状态未"
                           "更新，请保留原单并查看购买帮助。"));
    }
    if (order) {
        // The copy callback outlives this call while the order is a local copy, so it captures the
        // id by value.
        const QString id = order->orderId;
        m_facts = new MembershipOrderFacts(*order, [this, id] { copyMembershipOrder(this, id); });
        m_body.addWidget(m_facts);
        if (const std::optional<QString> unsynced = holder.state().unsyncedBody)
            m_body.addNotice(QStringLiteral("原订单待同步"), *unsynced);
    }
    if (holder.state().activeConfirmed) {
        for (const QString &title : { QStringLiteral("选择头像装扮"), QStringLiteral("挑选主页主题"), QStringLiteral("整理收藏分组") })
            addRow(title);
    }
    const MembershipOrderPrimary primary = holder.state().primary;
    m_primary = new QPushButton(primary.label);
    m_primary->setObjectName(QStringLiteral("membership-progress-primary"));
    NuvoTheme::setButtonKind(m_primary, NuvoButtonKind::Filled);
    m_primary->setEnabled(primary.enabled);
    connect(m_primary, &QPushButton::clicked, this, &MembershipPurchaseProgressPage::runPrimary);
    m_body.addWidget(m_primary);
    const std::shared_ptr<MembershipPurchaseController> &controller = holder.controller();
    if (const std::optional<QString> retry = holder.state().retryLabel) {
        // The busy test is taken while rendering, so the button changes between enabled and
        // disabled only with the next rebuild. The callback holds the holder weakly and does
        // nothing once it is gone.
        addButton(*retry, [weak = std::weak_ptr(m_holder)] {
            if (const auto held = weak.lock())
                fireAndForget(held->retryOriginal());
        }, !controller->availability().busy());
    }
    if (order)
        addButton(QStringLiteral("查看订单详情"), [this] { openLink(QStringLiteral("查看订单详情")); });
    if (holder.state().showsIntervals)
        addRow(QStringLiteral("查看会员时段"), QStringLiteral("当前与未来时段分列，空档不补时、不重复购买"));
    // When the main button already carries this label, a second one would offer the same choice
    // twice. The comparison is by exact text, so both spellings must stay equal.
    if (primary.label != QStringLiteral("返回会员中心"))
        addButton(QStringLiteral("返回会员中心"), [this] { membershipOpenCenter(m_navigation); });
    addRow(QStringLiteral("购买帮助"));
    auto *closing = new NuvoLabel(QStringLiteral("自动查询有次数与时长限制，稍后可手动刷新同一原单。离开不会取消交易或重新付款。"));
    closing->setWordWrap(true);
    m_body.addWidget(closing);

    if (m_holder->takeReturnRequest()) {
        // The return waits for the event loop, so it does not navigate from inside a rebuild or
        // the signal that caused it. By then the page may have another holder, be covered by
        // another page, or the return may no longer be due, so all three are checked again. The
        // timer is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [this, holder = m_holder] {
            if (m_holder == holder && isShown() && holder->returnStillDue())
                membershipOpenCenter(m_navigation);
        });
    }
}

void MembershipPurchaseProgressPage::openLink(const QString &title)
{
    if (!m_navigation)
        return;
    const std::optional<MembershipPurchaseOrder> order = m_holder->state().order;
    // Without an order this title matches none of the later branches either, so nothing opens.
    if (title == QStringLiteral("查看订单详情") && order)
        openLocation(AppRoutes::membershipOrderPath(order->orderId));
    else if (title == QStringLiteral("选择头像装扮"))
        openLocation(QStringLiteral("/membership/appearance"));
    else if (title == QStringLiteral("挑选主页主题"))
        openLocation(QStringLiteral("/membership/themes"));
    else if (title == QStringLiteral("整理收藏分组"))
        openLocation(QStringLiteral("/mine/bookmark-groups"));
    else if (title == QStringLiteral("查看会员时段"))
        openLocation(QStringLiteral("/membership/intervals"));
    else if (title == QStringLiteral("购买帮助")) {
        // Help opens for a particular order when the state names one, and otherwise on the general
        // help page.
        const std::optional<QString> help = m_holder->state().helpOrderId;
        openLocation(help ? membershipOrderHelpPath(*help) : QStringLiteral("/membership/help"));
    }
}

void MembershipPurchaseProgressPage::runPrimary()
{
    // Reads the state again at the click instead of relying on what was drawn, so an action
    // disabled since then is not run.
    const MembershipOrderPrimary primary = m_holder->state().primary;
    if (!primary.enabled)
        return;
    switch (primary.action) {
    case MembershipOrderAction::refresh:
    case MembershipOrderAction::recheckConditions: fireAndForget(m_holder->refresh()); break;
    case MembershipOrderAction::reconcile: fireAndForget(m_holder->reconcile()); break;
    case MembershipOrderAction::openCenter: membershipOpenCenter(m_navigation); break;
    case MembershipOrderAction::openOriginalConfirmation: fireAndForget(openOriginalConfirmation()); break;
    case MembershipOrderAction::openRepurchase:
        // A new purchase after a closed original goes through the checkout, which asks again.
        if (m_navigation)
            openLocation(QStringLiteral("/membership/purchase"));
        break;
    }
}

QCoro::Task<void> MembershipPurchaseProgressPage::openOriginalConfirmation()
{
    // The page can be destroyed while the coroutine waits, and a coroutine does not keep it alive,
    // hence the guarded pointer.
    QPointer<MembershipPurchaseProgressPage> self(this);
    // This copy keeps the holder alive across the wait, even if setHolder replaces it, and lets
    // the page tell afterwards whether it still has the same one.
    const std::shared_ptr<MembershipPurchaseProgressState> holder = m_holder;
    const bool ready = co_await holder->prepareOriginalConfirmation();
    // The order matters: self is tested before m_holder and isShown, because those read the page
    // itself. A result that is not ready, a replaced holder or a page no longer shown ends here
    // without navigating.
    if (ready && self && m_holder == holder && isShown() && m_navigation)
        openLocation(QStringLiteral("/membership/purchase"));
}
