/*
 * Supplies the benefits tabs with shared lists, account panels, coupon cards, dialogs and
 * navigation, all working on one state object. Widgets handed out are also remembered here:
 * renderCommands() and renderAccounts() go through these records to bring them up to date with a
 * new view of the state. Records are guarded pointers, so a tab may delete its widgets without
 * telling the kit. User actions run as detached coroutines, in which a confirmation or text dialog
 * comes first and the request to the state follows.
 */
#include "pages/companion/companion_benefits_kit.h"

#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_labels.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_benefits_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands in for empty rules, so the rules dialog does not open without a message.
constexpr QStringView kBenefitsNoRules = u"暂无可展示的规则，请以订单确认前的说明为准。";

} // namespace

// The page is the Qt parent, so the kit is destroyed along with it, and the guarded pointers held
// by callbacks then become null. State and clock are not owned and have to outlive the kit.
CompanionBenefitsKit::CompanionBenefitsKit(
    CompanionBenefitsState &state, QPointer<AppRouter> router, Clock &clock, QWidget *page)
    : QObject(page)
    , m_state(state)
    , m_router(std::move(router))
    , m_clock(clock)
    , m_page(page)
{
}

CompanionBenefitsKit::~CompanionBenefitsKit() = default;

// A button is enabled only if no command runs and it is not marked "benefitsDisabled". An
// ineligible withdrawal button therefore stays disabled after another command ends.
void CompanionBenefitsKit::renderCommands(const CompanionBenefitsView &view)
{
    // Widgets deleted when a row or panel was rebuilt leave null entries, which are skipped.
    for (const QPointer<QWidget> &button : std::as_const(m_commandButtons)) {
        if (button)
            button->setEnabled(!view.commandRunning && !button->property("benefitsDisabled").toBool());
    }
}

// Redraws the account views when the account differs from the last one shown. The flag makes the
// first call go through even if the account equals the default value of m_shownAccount.
void CompanionBenefitsKit::renderAccounts(const CompanionBenefitsView &view)
{
    if (m_accountShown && m_shownAccount == view.account)
        return;
    m_accountShown = true;
    m_shownAccount = view.account;
    for (const AccountView &account : std::as_const(m_accountViews)) {
        if (account.view)
            account.view->show(view.account, account.content);
    }
}

// Gives null for a key that was not registered and also for a list that has since been deleted, so
// callers have to check.
NuvoPagedListBase *CompanionBenefitsKit::listOf(const QString &key) const
{
    return m_lists.value(key).data();
}

// Registering a key again replaces the earlier list, which is neither deleted nor changed by this.
void CompanionBenefitsKit::keepList(const QString &key, NuvoPagedListBase *list)
{
    m_lists.insert(key, list);
}

// Builds a list whose rows are widgets made by the given function. The path has three uses: it
// picks the store in the state, ends the object name, and is the key for listOf(). Two lists on
// one path share that key, and the later one is found.
NuvoPagedListBase *CompanionBenefitsKit::benefitList(
    const QString &path, const QString &emptyLabel, std::function<QWidget *(const CompanionBenefitItem &)> item)
{
    NuvoPagedListOptions<CompanionBenefitItem> options;
    options.store = m_state.list(path);
    options.itemBuilder = std::move(item);
    options.emptyLabel = emptyLabel;
    options.embedded = true;
    auto *list = new NuvoPagedList<CompanionBenefitItem>(std::move(options));
    list->setObjectName(QStringLiteral("companion-benefits-list:") + path);
    m_lists.insert(path, list);
    return list;
}

// Unlike benefitList, the rows are painted by a delegate from item data and have no widgets of
// their own.
QWidget *CompanionBenefitsKit::ledgerList(const QString &path, const QString &emptyLabel)
{
    NuvoPagedListOptions<CompanionBenefitItem> options;
    options.store = m_state.list(path);
    // The delegate belongs to the kit, so it does not disappear with the list that uses it.
    options.itemDelegate = new CompanionLedgerDelegate(this);
    options.itemData = [](const CompanionBenefitItem &item, int role) -> QVariant {
        // The display text joins label and amount with a space. The explicit QString turns the
        // concatenation into a real string before it goes into the QVariant; other roles get an
        // invalid one.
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

// Wraps an account view in a holder widget, so a tab can place it like an ordinary widget while
// the kit keeps it up to date. Without showDetails the hero receives an empty function, not one
// that does nothing.
QWidget *CompanionBenefitsKit::pointsBalance(bool showDetails)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<CompanionBenefitsKit> self(this);
    addAccountView(column, [self, showDetails](const CompanionAccount &account) -> QWidget * {
        std::function<void()> details;
        if (showDetails) {
            details = [self] {
                if (self)
                    self->openTab(QStringLiteral("points"));
            };
        }
        return new CompanionPointsHero(account.availablePoints, account.frozenPoints, account.pointsDebt, details);
    });
    return holder;
}

// Shows the current account at once and keeps the builder for renderAccounts(). The builder may
// thus run many times and has to return a fresh widget on each call.
void CompanionBenefitsKit::addAccountView(
    QVBoxLayout *column, std::function<QWidget *(const CompanionAccount &)> content)
{
    auto *view = new CompanionAsyncView;
    connect(view, &CompanionAsyncView::retryRequested, this, [this] { m_state.retryAccount(); });
    // This has to come before the next line, which moves the builder away and leaves nothing
    // usable here.
    view->show(m_state.state().account, content);
    m_accountViews.append({ view, std::move(content) });
    column->addWidget(view);
}

// Registers the button and applies the current state at once, so one created while a command is
// running starts out disabled. Any "benefitsDisabled" mark has to be set before this call.
QWidget *CompanionBenefitsKit::commandButton(QWidget *button)
{
    m_commandButtons.append(button);
    button->setEnabled(!m_state.state().commandRunning && !button->property("benefitsDisabled").toBool());
    return button;
}

// Builds a coupon card for two uses: with redemption set it states the points spent, without it
// the card has a button for using the coupon.
QWidget *CompanionBenefitsKit::coupon(const CompanionBenefitItem &item, bool redemption)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPointer<CompanionBenefitsKit> self(this);
    const bool available = item.status == QLatin1String("available");
    // The server status may still say available after the time has passed, so the clock decides
    // too. The end itself counts as expired: a coupon valid until 12:00:00 is usable at 11:59:59
    // and not at 12:00:00. One without an expiry time does not expire here.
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
    ticket.status = companionBenefitText(expired ? QStringLiteral("已过期") : companionBenefitStatus(item.status),
        style.benefitStatus, QStringLiteral("companion-coupon-status"));
    auto *rulesButton = companionTextButton(QStringLiteral("使用规则"), QStringLiteral("companion-coupon-rules"));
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
    // The options are moved into the ticket, so everything has to be filled in before this line.
    column->addWidget(new CompanionCouponTicket(std::move(ticket)));
    if (!item.rules.isEmpty())
        column->addWidget(companionBenefitText(item.rules, style.benefitCaption));

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    if (redemption) {
        actions->addWidget(companionBenefitText(
            QStringLiteral("兑换消耗 ") + QString::number(item.pointsCost) + QStringLiteral(" 积分"),
            style.benefitSmall));
    } else {
        auto *use = companionTextButton(QStringLiteral("去使用"), QStringLiteral("companion-coupon-use"));
        // This button only navigates and is not registered as a command, so a running command does
        // not disable it.
        use->setEnabled(available && !expired);
        connect(use, &QPushButton::clicked, this, [self] {
            if (self)
                self->push(QStringLiteral("/companion"));
        });
        actions->addWidget(use);
    }
    if (available) {
        auto *cancel = companionTextButton(QStringLiteral("撤销未使用兑换"), QStringLiteral("companion-coupon-cancel"));
        connect(cancel, &QPushButton::clicked, this, [self, item] {
            if (self)
                self->cancelRedemption(item);
        });
        // Cancelling is a command, so the button goes through the kit and is blocked while another
        // command runs.
        actions->addWidget(commandButton(cancel));
    }
    column->addLayout(actions);
    return box;
}

// The item's id is part of the guard key, so each coupon has a guard of its own. The action holds
// a copy of the item, because the row it came from may be rebuilt while the question is open.
void CompanionBenefitsKit::cancelRedemption(const CompanionBenefitItem &item)
{
    confirmThenRun(QStringLiteral("_cancelRedemption:") + item.id,
        { QStringLiteral("companion-cancel-redemption-dialog"), QStringLiteral("撤销本次兑换？"),
            QStringLiteral("仅未使用且符合规则的服务券可撤销。处理成功后，") + QString::number(item.pointsCost)
                + QStringLiteral("积分按规则退回。"),
            QStringLiteral("保留服务券"), QStringLiteral("确认撤销") },
        [item](CompanionBenefitsState &state) { return state.cancelRedemption(item); });
}

QWidget *CompanionBenefitsKit::appeals()
{
    return benefitList(
        QStringLiteral("/benefits/appeals"), QStringLiteral("暂无记录"), [](const CompanionBenefitItem &item) {
            const CompanionStyle &style = CompanionStyle::standard();
            auto *panel = new CompanionPanel;
            panel->addView(companionBenefitText(QStringLiteral("申诉处理进度"), style.benefitRowTitle));
            panel->addView(companionBenefitText(companionBenefitStatus(item.status), style.benefitStatusLine));
            panel->addView(companionBenefitText(item.reason, style.benefitBody));
            // A resolution appears only once there is one; until then the panel ends with the
            // reason.
            if (!item.resolution.isEmpty())
                panel->addView(companionBenefitText(item.resolution, style.benefitBody));
            return panel;
        });
}

// Asks for a reason and sends it together with the kind and id of the record. If the dialog yields
// no reason, or the kit is gone by then, nothing is sent.
void CompanionBenefitsKit::appeal(const QString &type, const QString &id)
{
    QPointer<CompanionBenefitsKit> self(this);
    fireAndForget([](QPointer<CompanionBenefitsKit> self, QString type, QString id) -> QCoro::Task<void> {
        auto asking = companionTextDialog(self ? self->m_page.data() : nullptr, QStringLiteral("申请核验与申诉"));
        const std::optional<QString> reason = co_await std::move(asking);
        if (!self || !reason)
            co_return;
        auto appealing = self->m_state.appeal(type, id, *reason);
        (void)co_await std::move(appealing);
    }(self, type, id));
}

// Does nothing without a router or page, as the dialog needs a navigator to run in and a parent
// widget.
void CompanionBenefitsKit::showRules(const QString &title, const QString &rules)
{
    if (!m_router || !m_page)
        return;
    QPointer<QWidget> page = m_page;
    fireAndForget(
        GuardedNavigation::runGuardedModal(m_router->navigatorOf(m_page), [page, title, rules]() -> QCoro::Task<void> {
            if (!page)
                co_return;
            auto *dialog = new NuvoAlertDialog(page);
            dialog->setObjectName(QStringLiteral("companion-benefits-rules"));
            dialog->setTitle(title);
            dialog->setMessage(rules.isEmpty() ? kBenefitsNoRules.toString() : rules);
            dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
            auto choosing = dialog->choose();
            (void)co_await std::move(choosing);
        }));
}

// Asks first and runs the action only on a clear yes. Question and action share one run of the
// guard, so the guarded work ends when the action has finished and not when the dialog closes.
void CompanionBenefitsKit::confirmThenRun(const QString &guardKey, Confirmation confirmation,
    std::function<QCoro::Task<bool>(CompanionBenefitsState &)> action)
{
    if (!m_router || !m_page)
        return;
    QPointer<CompanionBenefitsKit> self(this);
    QPointer<RouteNavigator> navigator = m_router->navigatorOf(m_page);
    fireAndForget(m_state.guard(guardKey).run([self, navigator, confirmation, action]() -> QCoro::Task<void> {
        auto asking = GuardedNavigation::runGuardedModal(navigator, [self, confirmation]() -> QCoro::Task<bool> {
            if (!self || !self->m_page)
                co_return false;
            auto *dialog = new NuvoAlertDialog(self->m_page);
            dialog->setObjectName(confirmation.key);
            dialog->setTitle(confirmation.title);
            dialog->setMessage(confirmation.message);
            dialog->setInlineActions(true);
            dialog->addAction(confirmation.keep, NuvoAlertDialog::kCancelled);
            dialog->addAction(confirmation.confirm, NuvoAlertDialog::kConfirmed);
            auto choosing = dialog->choose();
            const std::optional<int> choice = co_await std::move(choosing);
            // An empty choice, as when the dialog ends without a button, is not equal to
            // kConfirmed and counts as no.
            co_return choice == NuvoAlertDialog::kConfirmed;
        });
        const std::optional<bool> yes = co_await std::move(asking);
        // Yes is optional because the modal may give no answer at all, so both its presence and
        // its value are tested. The kit is checked again since time has passed.
        if (!self || !yes || !*yes)
            co_return;
        auto running = action(self->m_state);
        (void)co_await std::move(running);
    }));
}

// Opens a tab by navigating, so "mall" becomes "/companion/benefits?tab=mall" and goes through the
// same checks as other locations.
void CompanionBenefitsKit::openTab(const QString &tab)
{
    push(QStringLiteral("/companion/benefits?tab=") + tab);
}

void CompanionBenefitsKit::push(const QString &location)
{
    if (!m_router || !m_page)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(m_router->navigatorOf(m_page), location));
}

// Opens the withdrawal page and waits for what it returns, which push() above does not do. The
// guard with its own key spans the whole wait.
void CompanionBenefitsKit::withdraw()
{
    if (!m_router)
        return;
    QPointer<CompanionBenefitsKit> self(this);
    QPointer<AppRouter> router = m_router;
    fireAndForget(m_state.guard(QStringLiteral("withdraw-navigation")).run([self, router]() -> QCoro::Task<void> {
        if (!router)
            co_return;
        auto pushing = router->push(QStringLiteral("/companion/benefits/withdrawal"));
        const QVariant result = co_await std::move(pushing);
        // Only a true result counts as submitted. Going back without one gives an invalid
        // QVariant, which reads as false, and no toast is shown.
        if (self && self->m_page && result.toBool())
            NuvoToast::show(self->m_page, QStringLiteral("提现申请已提交，请在记录中查看处理进度"), std::nullopt,
                CompanionBenefitsState::kNoticeDuration, &self->m_clock);
    }));
}
