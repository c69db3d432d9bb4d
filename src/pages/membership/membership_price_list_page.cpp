/*
 * Shows one price notice per membership cycle, rebuilt in full whenever the store's state changes.
 * The constructor builds the fixed frame once, then followStore ties the page to the store: the
 * read lifecycle asks it to refresh, its change signal runs render, and render reads the state
 * back. setStore swaps the store and goes through the same step again. The prices sit in an inner
 * column of their own, so a rebuild leaves the fixed notices and the benefits row untouched.
 */
#include "pages/membership/membership_price_list_page.h"

#include "async/fire_and_forget.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_display_catalog_store.h"

#include <QPointer>
#include <QVBoxLayout>

MembershipPriceListPage::MembershipPriceListPage(
    std::shared_ptr<MembershipDisplayCatalogStore> store, QWidget *parent)
    : QWidget(parent)
    , m_store(std::move(store))
{
    setObjectName(QStringLiteral("membership-price-list-page"));
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    m_prices = new QWidget;
    m_pricesLayout = new QVBoxLayout(m_prices);
    m_pricesLayout->setContentsMargins(0, 0, 0, 0);
    m_pricesLayout->setSpacing(style.contentGap);
    // The tap handler reads m_navigation when it runs, so setNavigation may come after
    // construction.
    m_benefits = new MembershipNavigationRow({ .title = QStringLiteral("查看完整权益"),
        .subtitle = std::nullopt,
        .onTap =
            [this] { membershipGuardedOpen(m_navigation, this, QStringLiteral("/membership/benefits")); },
        .settingsStyle = true });

    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("会员价目表");
    options.content = {
        new MembershipNotice(QStringLiteral("月／季／年享有相同权益"),
            QStringLiteral("当前新购仅支持原生 iOS App，通过 Apple 按所选周期自动续订。以下为展示价格，购买时仍须核对最新报价与 "
                           "Apple 确认信息。")),
        m_prices,
        new MembershipNotice(QStringLiteral("购买前核对"),
            QStringLiteral("不固定优惠或试用承诺。若页面与 Apple 确认价格不一致，请停止确认并重新核对。查看价目表不会创建订单、"
                           "授权扣款或接受协议；购买请返回会员中心。")),
        m_benefits,
    };
    // Looks up m_store at call time, so a refresh from the frame reaches the store set last, not
    // the one given at construction.
    options.onRefresh = [this]() -> QCoro::Task<void> { return m_store->refresh(); };
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    followStore();
}

void MembershipPriceListPage::setStore(std::shared_ptr<MembershipDisplayCatalogStore> store)
{
    // Null or the same store changes nothing: m_store is never replaced by null here, and the
    // running lifecycle is kept.
    if (!store || store == m_store)
        return;
    m_store = std::move(store);
    followStore();
}

void MembershipPriceListPage::followStore()
{
    // One lifecycle per store: a new store gets a fresh one, which refreshes it as soon as the page is visible.
    delete m_lifecycle;
    // The callback holds the store weakly, so the lifecycle does not keep it alive and does
    // nothing once it is gone.
    const std::weak_ptr<MembershipDisplayCatalogStore> weak = m_store;
    m_lifecycle = new MembershipReadLifecycle(this, { .onRefresh = [weak] {
        if (const auto store = weak.lock())
            fireAndForget(store->refresh());
    } });
    // A replaced store may live on with other owners; without this its changes would still trigger
    // render. On the first call there is no connection yet and this has no effect.
    disconnect(m_storeChanged);
    m_storeChanged = connect(m_store.get(), &StateHolderBase::stateChanged, this, &MembershipPriceListPage::render);
    render();
}

MembershipPriceListPage::~MembershipPriceListPage() = default;

void MembershipPriceListPage::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
    m_scaffold->setNavigation(navigation);
}

QList<std::pair<QString, QString>> MembershipPriceListPage::cycles()
{
    return { { QLatin1String(kMembershipMonthPlan), QStringLiteral("月订阅 · 1 个月") },
        { QLatin1String(kMembershipQuarterPlan), QStringLiteral("季订阅 · 3 个月") },
        { QLatin1String(kMembershipYearPlan), QStringLiteral("年订阅 · 12 个月") } };
}

void MembershipPriceListPage::render()
{
    while (QLayoutItem *item = m_pricesLayout->takeAt(0)) {
        // takeAt only unhooks the item from the layout, while the widget stays a child of
        // m_prices, so both are deleted here.
        delete item->widget();
        delete item;
    }
    m_priceLines.clear();
    const MembershipDisplayCatalogState &state = m_store->state();
    m_feedback = new MembershipReadFeedback(
        state.loading, m_store->message(), [store = std::weak_ptr(m_store)] {
            if (const auto held = store.lock())
                fireAndForget(held->refresh());
        });
    m_pricesLayout->addWidget(m_feedback);
    m_feedback->setVisible(!m_feedback->isEmpty());
    for (const auto &[code, title] : cycles()) {
        // A missing catalog and a plan without a price end the same way: the cycle keeps its
        // notice with a fallback text. With no catalog the first line becomes "月订阅 · 1
        // 个月\n价格暂不可用", and there are still three lines.
        const std::optional<MembershipMoney> price = state.catalog ? state.catalog->priceFor(code) : std::nullopt;
        const QString body = price ? MembershipDisplayCatalogStore::priceText(*price) : QStringLiteral("价格暂不可用");
        m_pricesLayout->addWidget(new MembershipNotice(title, body));
        m_priceLines.append(title + u'\n' + body);
    }
}
