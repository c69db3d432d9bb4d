/*
 * Builds the points mall: a header with the points card above two sub-tabs, each a paged list made
 * by list() when the tab view asks for its page. Header and body share one nested scroll area,
 * which learns the scroller of each list through follow(). A list draws on the state's store for
 * its path and is kept in the kit under "mall:" plus that path, where refresh() finds it again.
 * Redeeming runs from a row's button through the kit's confirmation to the state.
 */
#include "pages/companion/companion_benefits_mall_tab.h"

#include "api/companion/companion_benefit_item.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_nested_scroll_area.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_benefits_kit.h"
#include "viewmodels/companion/companion_benefits_state.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The general rules behind the footer link; the title of a ticket opens the rules of that one item
// instead.
constexpr QStringView kMallRules =
    u"积分用于兑换已上架权益，不能直接提现。"
    u"服务券的适用范围、最低订单金额、有效期及撤销规则，以各张券的规则为准。";

// Index 0 gives the items to redeem and any other index the redeemed coupons, so the order has to
// match the labels handed to NuvoSecondaryTabView.
QString mallPathOf(int index)
{
    return index == 0 ? QStringLiteral("/mall/items") : QStringLiteral("/coupons");
}

} // namespace

CompanionBenefitsMallTab::CompanionBenefitsMallTab(CompanionBenefitsKit &kit, bool nested)
    : m_kit(kit)
{
    // Inside the common scroll of a tab that names no tab, the scroll's own margins hold.
    const int side = nested ? 0 : 16;
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("companion-mall-header"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(side, nested ? 0 : 12, side, 8);
    headerColumn->addWidget(kit.pointsBalance(true));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(side, 0, side, 0);
    QPointer<CompanionBenefitsMallTab> self(this);
    auto pageOf = [self](int index) -> QWidget * { return self ? self->list(index) : nullptr; };
    auto *tabs = new NuvoSecondaryTabView({ QStringLiteral("服务券"), QStringLiteral("兑换记录") }, pageOf, 0);
    tabs->setObjectName(QStringLiteral("companion-mall-tabs"));
    // refresh() is given no index, so the sub-tab shown is remembered here, starting from 0.
    connect(tabs, &NuvoSecondaryTabView::currentChanged, this, [this](int index) { m_shownTab = index; });
    column->addWidget(tabs, 1);
    m_view = new NuvoNestedScrollArea(header, body);
    m_view->setObjectName(QStringLiteral("companion-benefits-mall"));
    // The view owns the tab from here on, so deleting the view also ends the tab; the callbacks
    // hold QPointers for that reason.
    setParent(m_view);
    // A list built while the tab view was being constructed met a null m_view, and follow()
    // returned early. Such lists are connected here; for a sub-tab not built yet the lookup gives
    // null and follow() skips it.
    for (int index : { 0, 1 })
        follow(kit.listOf(QStringLiteral("mall:") + mallPathOf(index)));
}

CompanionBenefitsMallTab::~CompanionBenefitsMallTab() = default;

void CompanionBenefitsMallTab::refresh()
{
    // The kit knows the list by the prefixed key, the state by the bare path. A sub-tab whose list
    // was not built is left alone.
    const QString path = mallPathOf(m_shownTab);
    if (m_kit.listOf(QStringLiteral("mall:") + path))
        fireAndForget(m_kit.state().refreshList(path));
}

QWidget *CompanionBenefitsMallTab::list(int index)
{
    const QString path = mallPathOf(index);
    QPointer<CompanionBenefitsMallTab> self(this);
    QPointer<CompanionBenefitsKit> shared(&m_kit);
    NuvoPagedListOptions<CompanionBenefitItem> options;
    // The same bare path as in refresh(), so a refresh reaches the store this list shows.
    options.store = m_kit.state().list(path);
    if (index == 0)
        options.itemBuilder
            = [self](const CompanionBenefitItem &item) { return self ? self->mallItem(item) : nullptr; };
    else
        options.itemBuilder
            = [shared](const CompanionBenefitItem &item) { return shared ? shared->coupon(item, true) : nullptr; };
    options.emptyLabel
        = index == 0 ? QStringLiteral("暂无可兑换服务券，稍后再来看看") : QStringLiteral("还没有兑换记录");
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 8, 0, 16);
    footerColumn->addWidget(companionBenefitLink(
        QStringLiteral("查看使用规则"),
        [shared] {
            if (shared)
                shared->showRules(QStringLiteral("积分与服务券规则"), kMallRules.toString());
        },
        QStringLiteral("companion-mall-rules-link")));
    footerColumn->addWidget(
        new CompanionBenefitNote(QStringLiteral("积分不能直接提现\n积分仅可用于兑换服务券等权益，现金奖励独立记账。")));
    options.footer = footer;
    auto *list = new NuvoPagedList<CompanionBenefitItem>(std::move(options));
    list->setObjectName(QStringLiteral("companion-benefits-list:mall:") + path);
    m_kit.keepList(QStringLiteral("mall:") + path, list);
    follow(list);
    return list;
}

void CompanionBenefitsMallTab::follow(NuvoPagedListBase *list)
{
    // m_view is null until the constructor has made it, so an early call does nothing. A list
    // offers either a scroll area or a list view; with neither there is nothing to follow.
    if (!m_view || !list)
        return;
    if (list->scrollArea())
        m_view->followInner(list->scrollArea());
    else if (list->listView())
        m_view->followInner(list->listView());
}

QWidget *CompanionBenefitsMallTab::mallItem(const CompanionBenefitItem &item)
{
    QPointer<CompanionBenefitsMallTab> self(this);
    QPointer<CompanionBenefitsKit> shared(&m_kit);
    CompanionCouponTicketOptions ticket;
    ticket.key = QStringLiteral("companion-mall-item:") + item.id;
    ticket.title = item.title;
    // Copied out because the title is clicked later, when the item reference may no longer be
    // valid.
    const QString title = item.title;
    const QString rules = item.rules;
    ticket.onTitle = [shared, title, rules] {
        if (shared)
            shared->showRules(title, rules);
    };
    ticket.amount = companionMoney(item.discountMinor);
    // A minimum order below 1 means no minimum: 0 gives the general sentence, a positive amount
    // gives "满…使用" with that amount.
    ticket.condition = item.minOrderMinor < 1
        ? QStringLiteral("可用于抵扣适用服务费用")
        : QStringLiteral("满") + companionMoney(item.minOrderMinor) + QStringLiteral("使用");
    ticket.validity = QStringLiteral("有效") + QString::number(item.validDays) + QStringLiteral("天 · 每人限兑")
        + QString::number(item.perUserLimit) + QStringLiteral("次");
    ticket.status = companionBenefitText(
        QString::number(item.pointsCost) + QStringLiteral(" 积分"), CompanionStyle::standard().benefitPrice);
    QPushButton *redeem = companionButton(item.stock > 0 ? QStringLiteral("兑换") : QStringLiteral("已兑完"),
        QStringLiteral("companion-mall-redeem"), NuvoButtonKind::CompactFilled);
    // Set before commandButton() takes the button, because the kit reads this property when it
    // turns buttons on again after a command. Stock 0 shows "已兑完" and stays off; stock 3 shows
    // "兑换" and follows the commands.
    redeem->setProperty("benefitsDisabled", item.stock < 1);
    connect(redeem, &QPushButton::clicked, this, [self, item] {
        if (self)
            self->confirmRedeem(item);
    });
    ticket.action = m_kit.commandButton(redeem);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 10);
    column->addWidget(new CompanionCouponTicket(std::move(ticket)));
    return box;
}

// The item id is part of the guard key, so each item has a guard of its own. For a cost of 500 the
// message starts with "将扣除500积分。" and the item's rules follow on the next line. The action holds
// its own copy of the item, since it runs only after the user has answered.
void CompanionBenefitsMallTab::confirmRedeem(const CompanionBenefitItem &item)
{
    m_kit.confirmThenRun(QStringLiteral("_confirmRedeem:") + item.id,
        { QStringLiteral("companion-redeem-dialog"), QStringLiteral("确认兑换？"),
            QStringLiteral("将扣除") + QString::number(item.pointsCost) + QStringLiteral("积分。\n") + item.rules,
            QStringLiteral("返回"), QStringLiteral("确认兑换") },
        [item](CompanionBenefitsState &state) { return state.redeem(item); });
}
