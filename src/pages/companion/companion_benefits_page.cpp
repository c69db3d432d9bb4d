#include "pages/companion/companion_benefits_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_nested_scroll_area.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_scaffold.h"
#include "constants/theme/nuvo_theme.h"
#include "api/companion/companion_labels.h"
#include "pages/companion/companion_withdrawal_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_store.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_benefits_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QStringView kMallRules =
    u"积分用于兑换已上架权益，不能直接提现。服务券的适用范围、最低订单金额、有效期及撤销规则，以各张券的规则为准。";

QPushButton *benefitsTextButton(const QString &text, const QString &key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *benefitsFilledButton(const QString &text, const QString &key, bool compact = false)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, compact ? NuvoButtonKind::CompactFilled : NuvoButtonKind::Filled);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CompanionBenefitsPage::CompanionBenefitsPage(
    ProviderContainer &container, QPointer<AppRouter> router, QString tab, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(std::move(router))
    , m_clock(clock)
    , m_state(std::make_unique<CompanionBenefitsState>(container, std::move(tab), clock))
{
    setObjectName(QStringLiteral("companion-benefits-page"));
    const CompanionBenefitsView &view = m_state->state();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("companion-benefits-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companion-benefits-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);

    QWidget *body = m_scroll;
    QList<QWidget *> actions;
    switch (view.tab) {
    case CompanionBenefitsTab::mall: {
        body = buildMall();
        auto *refresh = companionRefreshButton(QStringLiteral("刷新商城"), QStringLiteral("companion-benefits-refresh-mall"));
        connect(refresh, &QToolButton::clicked, this, [this] { refreshMall(); });
        auto *coupons = benefitsTextButton(QStringLiteral("我的券"), QStringLiteral("companion-benefits-my-coupons"));
        connect(coupons, &QPushButton::clicked, this, [this] { open(QStringLiteral("coupons")); });
        actions = { refresh, coupons };
        break;
    }
    case CompanionBenefitsTab::other:
        column->addWidget(buildMall(), 1);
        break;
    case CompanionBenefitsTab::coupons:
        buildCoupons(column);
        break;
    case CompanionBenefitsTab::points:
        buildPoints(column);
        break;
    case CompanionBenefitsTab::income:
        buildIncome(column);
        break;
    case CompanionBenefitsTab::invite:
        buildInvite(column);
        break;
    case CompanionBenefitsTab::records:
        buildRecords(column);
        break;
    }
    if (view.tab != CompanionBenefitsTab::other)
        column->addStretch(1);
    if (view.tab != CompanionBenefitsTab::mall) {
        m_scroll->setWidget(content);
        auto *refresh = companionRefreshButton(QStringLiteral("刷新记录"), QStringLiteral("companion-benefits-refresh"));
        connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(m_state->refreshDetails()); });
        actions = { refresh };
    } else {
        delete content;
        delete m_scroll;
        m_scroll = nullptr;
    }

    CompanionScaffoldOptions frame;
    frame.title = view.title;
    frame.body = body;
    frame.actions = actions;
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-benefits-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // F5 is the desktop's pull-to-refresh: the mall's list on the mall, the page refresh on every other tab.
    auto *pull = new QShortcut(QKeySequence::Refresh, this);
    pull->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pull, &QShortcut::activated, this, [this] {
        if (m_state->state().tab == CompanionBenefitsTab::mall)
            refreshMall();
        else
            fireAndForget(m_state->refreshDetails());
    });

    m_state->subscribe(this, [this](const CompanionBenefitsView &) { render(); });
    render();
}

CompanionBenefitsPage::~CompanionBenefitsPage() = default;

void CompanionBenefitsPage::refreshMall()
{
    // The list of the sub-tab shown, when it was built.
    const QString path = m_mallTab == 0 ? QStringLiteral("/mall/items") : QStringLiteral("/coupons");
    if (m_lists.value(QStringLiteral("mall:") + path))
        fireAndForget(m_state->refreshList(path));
}

NuvoNestedScrollArea *CompanionBenefitsPage::mall() const
{
    return m_mall.data();
}

NuvoPagedListBase *CompanionBenefitsPage::listOf(const QString &path) const
{
    if (const auto *list = m_lists.value(path).data())
        return const_cast<NuvoPagedListBase *>(list);
    return m_lists.value(QStringLiteral("mall:") + path).data();
}

void CompanionBenefitsPage::render()
{
    const CompanionBenefitsView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    for (const QPointer<QWidget> &button : std::as_const(m_commandButtons)) {
        if (button)
            button->setEnabled(!view.commandRunning && !button->property("benefitsDisabled").toBool());
    }
    // The campaign first: the balance card's "活动规则" follows it.
    if (view.tab == CompanionBenefitsTab::invite)
        renderInvite();
    if (!m_accountShown || !(m_shownAccount == view.account)) {
        m_accountShown = true;
        m_shownAccount = view.account;
        for (const AccountView &account : std::as_const(m_accountViews)) {
            if (account.view)
                account.view->show(view.account, account.content);
        }
    }
    if (view.noticeSerial != m_noticeShown && !view.notice.isEmpty()) {
        m_noticeShown = view.noticeSerial;
        NuvoToast::show(this, view.notice, std::nullopt, CompanionBenefitsState::kNoticeDuration, &m_clock);
    }
}

QWidget *CompanionBenefitsPage::commandButton(QWidget *button)
{
    m_commandButtons.append(button);
    button->setEnabled(!m_state->state().commandRunning && !button->property("benefitsDisabled").toBool());
    return button;
}

void CompanionBenefitsPage::addAccountView(
    QVBoxLayout *column, std::function<QWidget *(const CompanionAccount &)> content)
{
    auto *view = new CompanionAsyncView;
    connect(view, &CompanionAsyncView::retryRequested, this, [this] { m_state->retryAccount(); });
    view->show(m_state->state().account, content);
    m_accountViews.append({ view, std::move(content) });
    column->addWidget(view);
}

void CompanionBenefitsPage::open(const QString &tab)
{
    push(QStringLiteral("/companion/benefits?tab=") + tab);
}

void CompanionBenefitsPage::push(const QString &location)
{
    if (!m_router)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(m_router->navigatorOf(this), location));
}

QWidget *CompanionBenefitsPage::benefitList(
    const QString &path, const QString &emptyLabel, std::function<QWidget *(const CompanionBenefitItem &)> item)
{
    NuvoPagedListOptions<CompanionBenefitItem> options;
    options.store = m_state->list(path);
    options.itemBuilder = std::move(item);
    options.emptyLabel = emptyLabel;
    options.embedded = true;
    auto *list = new NuvoPagedList<CompanionBenefitItem>(std::move(options));
    list->setObjectName(QStringLiteral("companion-benefits-list:") + path);
    m_lists.insert(path, list);
    return list;
}

QWidget *CompanionBenefitsPage::ledgerList(const QString &path, const QString &emptyLabel)
{
    NuvoPagedListOptions<CompanionBenefitItem> options;
    options.store = m_state->list(path);
    options.itemDelegate = new CompanionLedgerDelegate(this);
    options.itemData = [](const CompanionBenefitItem &item, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return QString(companionLedgerLabel(item) + QLatin1Char(' ') + companionLedgerAmount(item));
        return {};
    };
    options.emptyLabel = emptyLabel;
    options.embedded = true;
    auto *list = new NuvoPagedList<CompanionBenefitItem>(std::move(options));
    list->setObjectName(QStringLiteral("companion-benefits-list:") + path);
    m_lists.insert(path, list);
    return list;
}

QWidget *CompanionBenefitsPage::pointsBalance(bool showDetails)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<CompanionBenefitsPage> self(this);
    addAccountView(column, [self, showDetails](const CompanionAccount &account) -> QWidget * {
        std::function<void()> details;
        if (showDetails) {
            details = [self] {
                if (self)
                    self->open(QStringLiteral("points"));
            };
        }
        return new CompanionPointsHero(account.availablePoints, account.frozenPoints, account.pointsDebt, details);
    });
    return holder;
}

void CompanionBenefitsPage::showRules(const QString &title, const QString &rules)
{
    if (!m_router)
        return;
    QPointer<CompanionBenefitsPage> self(this);
    fireAndForget(GuardedNavigation::runGuardedModal(m_router->navigatorOf(this),
        [self, title, rules]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            auto *dialog = new NuvoAlertDialog(self);
            dialog->setObjectName(QStringLiteral("companion-benefits-rules"));
            dialog->setTitle(title);
            dialog->setMessage(rules.isEmpty() ? QStringLiteral("暂无可展示的规则，请以订单确认前的说明为准。") : rules);
            dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
            auto choosing = dialog->choose();
            (void)co_await std::move(choosing);
        }));
}

void CompanionBenefitsPage::buildPoints(QVBoxLayout *column)
{
    column->addWidget(pointsBalance(false));
    column->addSpacing(20);
    column->addWidget(companionSectionTitle(QStringLiteral("积分明细")));
    column->addWidget(ledgerList(QStringLiteral("/benefits/ledger?asset=points"), QStringLiteral("暂无积分变动记录")));
    column->addWidget(new CompanionBenefitNote(
        QStringLiteral("积分不能直接提现。退款或权益撤销后的变动，请以积分明细为准。")));
}

void CompanionBenefitsPage::buildCoupons(QVBoxLayout *column)
{
    QPointer<CompanionBenefitsPage> self(this);
    column->addWidget(benefitList(QStringLiteral("/coupons"), QStringLiteral("还没有服务券，可以前往积分商城兑换"),
        [self](const CompanionBenefitItem &item) { return self ? self->coupon(item, false) : nullptr; }));
    column->addWidget(companionBenefitLink(QStringLiteral("前往积分商城"), [self] {
        if (self)
            self->open(QStringLiteral("mall"));
    }, QStringLiteral("companion-benefits-to-mall")));
}

QWidget *CompanionBenefitsPage::coupon(const CompanionBenefitItem &item, bool redemption)
{
    QPointer<CompanionBenefitsPage> self(this);
    const bool available = item.status == QLatin1String("available");
    const bool expired = available && item.expiresAt && !(*item.expiresAt > m_clock.now());
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("companion-coupon:") + item.id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(6);

    CompanionCouponTicketOptions ticket;
    ticket.title = item.title;
    ticket.amount = companionMoney(item.discountMinor);
    ticket.condition = QStringLiteral("满") + companionMoney(item.minOrderMinor) + QStringLiteral("可用");
    ticket.validity = QStringLiteral("有效至 ") + companionTime(item.expiresAt);
    ticket.status = companionBenefitText(expired ? QStringLiteral("已过期") : companionBenefitStatus(item.status), 13,
        600, QColor(0x24, 0x8A, 0x52), QStringLiteral("companion-coupon-status"));
    auto *rulesButton = benefitsTextButton(QStringLiteral("使用规则"), QStringLiteral("companion-coupon-rules"));
    const QString title = item.title;
    const QString rules = item.rules;
    connect(rulesButton, &QPushButton::clicked, this, [self, title, rules] {
        if (self)
            self->showRules(title, rules);
    });
    ticket.action = rulesButton;
    ticket.onTitle = [self, title, rules] {
        if (self)
            self->showRules(title, rules);
    };
    column->addWidget(new CompanionCouponTicket(std::move(ticket)));
    if (!item.rules.isEmpty())
        column->addWidget(companionBenefitText(item.rules, 12, 400, QColor(0x7A, 0x82, 0x7D)));

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    if (redemption) {
        actions->addWidget(companionBenefitText(
            QStringLiteral("兑换消耗 ") + QString::number(item.pointsCost) + QStringLiteral(" 积分"), 12));
    } else {
        auto *use = benefitsTextButton(QStringLiteral("去使用"), QStringLiteral("companion-coupon-use"));
        use->setEnabled(available && !expired);
        connect(use, &QPushButton::clicked, this, [self] {
            if (self)
                self->push(QStringLiteral("/companion"));
        });
        actions->addWidget(use);
    }
    if (available) {
        auto *cancel = benefitsTextButton(QStringLiteral("撤销未使用兑换"), QStringLiteral("companion-coupon-cancel"));
        connect(cancel, &QPushButton::clicked, this, [self, item] {
            if (self)
                self->cancelRedemption(item);
        });
        actions->addWidget(commandButton(cancel));
    }
    column->addLayout(actions);
    return box;
}

void CompanionBenefitsPage::confirmThenRun(const QString &guardKey, BenefitConfirmation confirmation,
    std::function<QCoro::Task<bool>(CompanionBenefitsState &)> action)
{
    if (!m_router)
        return;
    QPointer<CompanionBenefitsPage> self(this);
    QPointer<RouteNavigator> navigator = m_router->navigatorOf(this);
    fireAndForget(m_state->guard(guardKey).run([self, navigator, confirmation, action]() -> QCoro::Task<void> {
        auto asking = GuardedNavigation::runGuardedModal(navigator, [self, confirmation]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            auto *dialog = new NuvoAlertDialog(self);
            dialog->setObjectName(confirmation.key);
            dialog->setTitle(confirmation.title);
            dialog->setMessage(confirmation.message);
            dialog->setInlineActions(true);
            dialog->addAction(confirmation.keep, NuvoAlertDialog::kCancelled);
            dialog->addAction(confirmation.confirm, NuvoAlertDialog::kConfirmed);
            auto choosing = dialog->choose();
            const std::optional<int> choice = co_await std::move(choosing);
            co_return choice == NuvoAlertDialog::kConfirmed;
        });
        const std::optional<bool> yes = co_await std::move(asking);
        if (!self || !yes || !*yes)
            co_return;
        auto running = action(*self->m_state);
        (void)co_await std::move(running);
    }));
}

void CompanionBenefitsPage::cancelRedemption(const CompanionBenefitItem &item)
{
    confirmThenRun(QStringLiteral("_cancelRedemption:") + item.id,
        { QStringLiteral("companion-cancel-redemption-dialog"), QStringLiteral("撤销本次兑换？"),
            QStringLiteral("仅未使用且符合规则的服务券可撤销。处理成功后，") + QString::number(item.pointsCost)
                + QStringLiteral("积分按规则退回。"),
            QStringLiteral("保留服务券"), QStringLiteral("确认撤销") },
        [item](CompanionBenefitsState &state) { return state.cancelRedemption(item); });
}

QWidget *CompanionBenefitsPage::buildMall()
{
    // Inside the common scroll of a tab that names no tab, the scroll's own margins hold.
    const bool nested = m_state->state().tab == CompanionBenefitsTab::other;
    const int side = nested ? 0 : 16;
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("companion-mall-header"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(side, nested ? 0 : 12, side, 8);
    headerColumn->addWidget(pointsBalance(true));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(side, 0, side, 0);
    QPointer<CompanionBenefitsPage> self(this);
    auto pageOf = [self](int index) -> QWidget * {
        if (!self)
            return nullptr;
        const QString path = index == 0 ? QStringLiteral("/mall/items") : QStringLiteral("/coupons");
        NuvoPagedListOptions<CompanionBenefitItem> options;
        options.store = self->m_state->list(path);
        if (index == 0)
            options.itemBuilder = [self](const CompanionBenefitItem &item) { return self ? self->mallItem(item) : nullptr; };
        else
            options.itemBuilder = [self](const CompanionBenefitItem &item) { return self ? self->coupon(item, true) : nullptr; };
        options.emptyLabel = index == 0 ? QStringLiteral("暂无可兑换服务券，稍后再来看看") : QStringLiteral("还没有兑换记录");
        auto *footer = new QWidget;
        auto *footerColumn = new QVBoxLayout(footer);
        footerColumn->setContentsMargins(0, 8, 0, 16);
        footerColumn->addWidget(companionBenefitLink(QStringLiteral("查看使用规则"), [self] {
            if (self)
                self->showRules(QStringLiteral("积分与服务券规则"), kMallRules.toString());
        }, QStringLiteral("companion-mall-rules-link")));
        footerColumn->addWidget(new CompanionBenefitNote(
            QStringLiteral("积分不能直接提现\n积分仅可用于兑换服务券等权益，现金奖励独立记账。")));
        options.footer = footer;
        auto *list = new NuvoPagedList<CompanionBenefitItem>(std::move(options));
        list->setObjectName(QStringLiteral("companion-benefits-list:mall:") + path);
        self->m_lists.insert(QStringLiteral("mall:") + path, list);
        self->followMallList(list);
        return list;
    };
    auto *tabs = new NuvoSecondaryTabView({ QStringLiteral("服务券"), QStringLiteral("兑换记录") }, pageOf, 0);
    tabs->setObjectName(QStringLiteral("companion-mall-tabs"));
    connect(tabs, &NuvoSecondaryTabView::currentChanged, this, [this](int index) { m_mallTab = index; });
    column->addWidget(tabs, 1);
    // The points header scrolls away before the sub-tab's own list does.
    m_mall = new NuvoNestedScrollArea(header, body);
    m_mall->setObjectName(QStringLiteral("companion-benefits-mall"));
    for (const QString &path : { QStringLiteral("/mall/items"), QStringLiteral("/coupons") })
        followMallList(m_lists.value(QStringLiteral("mall:") + path));
    return m_mall;
}

void CompanionBenefitsPage::followMallList(NuvoPagedListBase *list)
{
    if (!m_mall || !list)
        return;
    if (list->scrollArea())
        m_mall->followInner(list->scrollArea());
    else if (list->listView())
        m_mall->followInner(list->listView());
}

QWidget *CompanionBenefitsPage::mallItem(const CompanionBenefitItem &item)
{
    QPointer<CompanionBenefitsPage> self(this);
    CompanionCouponTicketOptions ticket;
    ticket.key = QStringLiteral("companion-mall-item:") + item.id;
    ticket.title = item.title;
    const QString title = item.title;
    const QString rules = item.rules;
    ticket.onTitle = [self, title, rules] {
        if (self)
            self->showRules(title, rules);
    };
    ticket.amount = companionMoney(item.discountMinor);
    ticket.condition = item.minOrderMinor < 1
        ? QStringLiteral("可用于抵扣适用服务费用")
        : QStringLiteral("满") + companionMoney(item.minOrderMinor) + QStringLiteral("使用");
    ticket.validity = QStringLiteral("有效") + QString::number(item.validDays) + QStringLiteral("天 · 每人限兑")
        + QString::number(item.perUserLimit) + QStringLiteral("次");
    ticket.status = companionBenefitText(QString::number(item.pointsCost) + QStringLiteral(" 积分"), 18, 600,
        QColor(0x24, 0x8A, 0x52));
    auto *redeem = benefitsFilledButton(item.stock > 0 ? QStringLiteral("兑换") : QStringLiteral("已兑完"),
        QStringLiteral("companion-mall-redeem"), true);
    redeem->setProperty("benefitsDisabled", item.stock < 1);
    connect(redeem, &QPushButton::clicked, this, [self, item] {
        if (self)
            self->confirmRedeem(item);
    });
    ticket.action = commandButton(redeem);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 10);
    column->addWidget(new CompanionCouponTicket(std::move(ticket)));
    return box;
}

void CompanionBenefitsPage::confirmRedeem(const CompanionBenefitItem &item)
{
    confirmThenRun(QStringLiteral("_confirmRedeem:") + item.id,
        { QStringLiteral("companion-redeem-dialog"), QStringLiteral("确认兑换？"),
            QStringLiteral("将扣除") + QString::number(item.pointsCost) + QStringLiteral("积分。\n") + item.rules,
            QStringLiteral("返回"), QStringLiteral("确认兑换") },
        [item](CompanionBenefitsState &state) { return state.redeem(item); });
}

void CompanionBenefitsPage::appeal(const QString &type, const QString &id)
{
    QPointer<CompanionBenefitsPage> self(this);
    fireAndForget([](QPointer<CompanionBenefitsPage> self, QString type, QString id) -> QCoro::Task<void> {
        auto asking = companionTextDialog(self, QStringLiteral("申请核验与申诉"));
        const std::optional<QString> reason = co_await std::move(asking);
        if (!self || !reason)
            co_return;
        auto appealing = self->m_state->appeal(type, id, *reason);
        (void)co_await std::move(appealing);
    }(self, type, id));
}

QWidget *CompanionBenefitsPage::appeals()
{
    return benefitList(QStringLiteral("/benefits/appeals"), QStringLiteral("暂无记录"), [](const CompanionBenefitItem &item) {
        auto *panel = new CompanionPanel;
        panel->addView(companionBenefitText(QStringLiteral("申诉处理进度"), 14, 600));
        panel->addView(companionBenefitText(companionBenefitStatus(item.status), 13, 400, QColor(0x24, 0x8A, 0x52)));
        panel->addView(companionBenefitText(item.reason, 13));
        if (!item.resolution.isEmpty())
            panel->addView(companionBenefitText(item.resolution, 13));
        return panel;
    });
}

void CompanionBenefitsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/benefits"), [owner, providers](const RouteState &state) -> QWidget * {
        const QString tab = state.queryValue(QStringLiteral("tab")).value_or(QStringLiteral("mall"));
        return new CompanionBenefitsPage(*providers, owner, tab, Clock::system());
    });
    CompanionWithdrawalPage::registerPages(router, container);
}
