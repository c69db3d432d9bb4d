/*
 * Shows one membership order and the actions open to it, drawn from a shared holder that can be
 * exchanged while the page lives. follow() ties the page to the current holder, and render()
 * rebuilds the whole body on each of its changes. Button clicks go through runPrimary() or
 * openLink(), which read the holder's state again at that moment. The two purchase flows suspend,
 * so after each wait they check that the page, holder and route are still the ones they began
 * with.
 */
#include "pages/membership/membership_order_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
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
#include "viewmodels/membership/membership_order_detail_state.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Encoding keeps reserved characters inside the one parameter: the id "A&B" gives "order_id=A%26B"
// and not a second parameter.
QString membershipOrderHelpPath(const QString &orderId)
{
    return QStringLiteral("/membership/help?order_id=") + QString::fromLatin1(QUrl::toPercentEncoding(orderId));
}

MembershipOrderDetailPage::MembershipOrderDetailPage(
    std::shared_ptr<MembershipOrderDetailState> holder, QWidget *parent)
    : QWidget(parent)
    , m_holder(std::move(holder))
{
    setObjectName(QStringLiteral("membership-order-detail-page"));
    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("订单详情");
    // The scaffold receives the body widget once; render() then only changes what is inside it.
    options.content = { m_body.widget() };
    // Reads m_holder when the refresh happens, so after setHolder it refreshes the new holder
    // without rebuilding the scaffold.
    options.onRefresh = [this]() -> QCoro::Task<void> { return m_holder->refresh(); };
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    follow();
}

MembershipOrderDetailPage::~MembershipOrderDetailPage() = default;

void MembershipOrderDetailPage::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
    m_scaffold->setNavigation(navigation);
}

// A page without navigation counts as shown, so the checks in the purchase flows do not stop it;
// opening a location is where navigation matters.
bool MembershipOrderDetailPage::isShown() const
{
    return !m_navigation || m_navigation->isCurrent(this);
}

void MembershipOrderDetailPage::openLocation(const QString &location)
{
    membershipGuardedOpen(m_navigation, this, location);
}

// A null holder is ignored, which keeps m_holder usable without checks elsewhere. The same holder
// again is ignored too, avoiding a needless rebuild.
void MembershipOrderDetailPage::setHolder(std::shared_ptr<MembershipOrderDetailState> holder)
{
    if (!holder || holder == m_holder)
        return;
    m_holder = std::move(holder);
    follow();
}

void MembershipOrderDetailPage::follow()
{
    // The old lifecycle goes first, so that the previous holder is no longer driven by this page
    // once the new one is followed.
    delete m_lifecycle;
    m_lifecycle = new MembershipReadLifecycle(this, membershipOrderLifecycle(m_holder));
    // The previous holder is shared and may live on; without this its changes would still call
    // render(). On the first call there is no connection yet and this does nothing.
    disconnect(m_holderChanged);
    m_holderChanged = connect(m_holder.get(), &StateHolderBase::stateChanged, this, &MembershipOrderDetailPage::render);
    render();
}

void MembershipOrderDetailPage::render()
{
    // Clearing drops the widgets of the last pass, so the pointers to them are reset before
    // anything is built; m_facts and m_primary stay null when there is no order.
    m_body.clear();
    m_facts = nullptr;
    m_primary = nullptr;
    const MembershipOrderDetailState &holder = *m_holder;
    const OrderDetailRead &read = holder.read();
    // The retry holds the holder weakly, so the feedback widget does not keep a replaced holder
    // alive.
    m_feedback = new MembershipReadFeedback(read.loading(), holder.state().feedbackMessage,
        [weak = std::weak_ptr(m_holder)] {
            if (const auto held = weak.lock())
                fireAndForget(held->refresh());
        });
    m_feedback->setVisible(!m_feedback->isEmpty());
    m_body.addWidget(m_feedback);

    if (const std::optional<MembershipPurchaseOrder> &order = holder.state().order) {
        // The last known order is still shown while it is out of step; this notice goes above it
        // to say so.
        if (holder.state().originalUnsynced)
            m_body.addNotice(QStringLiteral("原订单待同步"), QStringLiteral("以上为最后已知原单事实，当前状态尚待核验。"));
        // Copied for the copy action, which can run after the state has replaced its order.
        const QString id = order->orderId;
        m_facts = new MembershipOrderFacts(*order, [this, id] { copyMembershipOrder(this, id); });
        m_body.addWidget(m_facts);
        // Without a controller no display title can be worked out, so the notice has an empty
        // title but still shows the state message.
        m_body.addNotice(holder.controller() ? membershipOrderDisplayTitle(*holder.controller(), *order) : QString(), holder.state().stateMessage);

        const MembershipOrderPrimary primary = holder.state().primary;
        m_primary = new QPushButton(primary.label);
        m_primary->setObjectName(QStringLiteral("membership-order-primary"));
        NuvoTheme::setButtonKind(m_primary, NuvoButtonKind::Filled);
        m_primary->setEnabled(primary.enabled);
        connect(m_primary, &QPushButton::clicked, this, &MembershipOrderDetailPage::runPrimary);
        m_body.addWidget(m_primary);

        auto *progress = new QPushButton(QStringLiteral("查看原单进度"));
        progress->setObjectName(QStringLiteral("membership-order-progress"));
        NuvoTheme::setButtonKind(progress, NuvoButtonKind::Outlined);
        // The title doubles as the key openLink() compares, so the text here and there must be
        // changed together.
        connect(progress, &QPushButton::clicked, this, [this] { openLink(QStringLiteral("查看原单进度")); });
        m_body.addWidget(progress);
        for (const QString &title : { QStringLiteral("本单支持记录"), QStringLiteral("这笔订单需要帮助") }) {
            m_body.addWidget(new MembershipNavigationRow(
                { .title = title, .subtitle = std::nullopt, .onTap = [this, title] { openLink(title); }, .settingsStyle = true }));
        }
    } else if (!read.loading()) {
        m_body.addNotice(QStringLiteral("尚未获取本人订单"),
            QStringLiteral("请确认当前账号并重新读取，不显示未核验的订单编号或金额。"));
    }
    auto *closing = new NuvoLabel(
        QStringLiteral("支付、交付、退款分别核对。退款申请或客服答复不等于到账；订单已交付也不保证该时段当前仍有效。"));
    closing->setWordWrap(true);
    m_body.addWidget(closing);
}

// Checks for the order again because it may have gone since the button was built. A title that
// matches none of the three opens nothing.
void MembershipOrderDetailPage::openLink(const QString &title)
{
    if (!m_navigation || !m_holder->state().order)
        return;
    const QString id = m_holder->state().order->orderId;
    if (title == QStringLiteral("查看原单进度"))
        openLocation(AppRoutes::membershipProgressPath(id));
    else if (title == QStringLiteral("本单支持记录"))
        openLocation(AppRoutes::membershipSupportHistoryPath(id));
    else if (title == QStringLiteral("这笔订单需要帮助"))
        openLocation(membershipOrderHelpPath(id));
}

// Takes the action from the state at the time of the click, not from the last render, and stops if
// it is no longer enabled.
void MembershipOrderDetailPage::runPrimary()
{
    const MembershipOrderPrimary primary = m_holder->state().primary;
    if (!primary.enabled)
        return;
    switch (primary.action) {
    case MembershipOrderAction::refresh: fireAndForget(m_holder->refresh()); break;
    case MembershipOrderAction::reconcile: fireAndForget(m_holder->reconcile()); break;
    case MembershipOrderAction::recheckConditions: fireAndForget(m_holder->recheckConditions()); break;
    case MembershipOrderAction::openCenter: membershipOpenCenter(m_navigation); break;
    case MembershipOrderAction::openOriginalConfirmation: fireAndForget(openOriginalConfirmation()); break;
    case MembershipOrderAction::openRepurchase: fireAndForget(openRepurchaseConfirmation()); break;
    }
}

// The local copy keeps the holder alive during the wait even if the page is destroyed or given
// another one.
QCoro::Task<void> MembershipOrderDetailPage::openOriginalConfirmation()
{
    QPointer<MembershipOrderDetailPage> self(this);
    const std::shared_ptr<MembershipOrderDetailState> holder = m_holder;
    if (!isShown())
        co_return;
    const bool ready = co_await holder->prepareOriginalConfirmation();
    // self is tested before any member is read, since the page may be gone after the wait. A
    // changed holder means the answer belongs to another order context, so nothing is opened.
    if (ready && self && m_holder == holder && isShown() && m_navigation)
        openLocation(QStringLiteral("/membership/purchase"));
}

QCoro::Task<void> MembershipOrderDetailPage::openRepurchaseConfirmation()
{
    QPointer<MembershipOrderDetailPage> self(this);
    const std::shared_ptr<MembershipOrderDetailState> holder = m_holder;
    const std::shared_ptr<MembershipPurchaseController> controller = holder->controller();
    if (!controller || !isShown() || !controller->availability().canStartNewPurchaseAfterClosed())
        co_return;
    // Remembered before the dialog opens and compared after it: if it was 4 and is 5 when the user
    // agrees, the purchase is not prepared.
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    // Chooses only the wording of the dialog; both cases continue with the same steps.
    const bool expired = controller->availability().originalPaymentWindowExpired();
    const QString title = expired ? QStringLiteral("原订单已过期") : QStringLiteral("原订单已关闭");
    const QString body = expired
        ? QStringLiteral("原订单已超过15分钟续付时间，且已确认没有未决付款。请重新确认套餐、价格和协议后购买。")
        : QStringLiteral("原订单已确认未付款并关闭。请重新确认套餐、价格和协议后购买。");
    const bool buy
        = co_await NuvoAlertDialog::confirm(this, title, body, QStringLiteral("重新购买"), false, QStringLiteral("暂不购买"));
    // Agreement counts only if the page, its holder and the epoch are unchanged and the page is
    // still in front. The local controller stays valid here even when the page is gone.
    if (!buy || !self || m_holder != holder || !isShown()
        || controller->coordinator().state().privateEpoch != epoch)
        co_return;
    const bool prepared = co_await controller->actions().prepareRepurchase();
    // Preparing suspends as well, so page, holder and visibility are checked once more before
    // leaving for the purchase page.
    if (!prepared || !self || m_holder != holder || !isShown())
        co_return;
    if (m_navigation)
        openLocation(QStringLiteral("/membership/purchase"));
}
