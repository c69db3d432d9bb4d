/*
 * Builds two pages, one that files a withdrawal and one that lists payout accounts, and registers
 * a route for each. Both pages own a state object: user actions call into it, and its subscription
 * runs render(), which redraws the widgets from the state's current view. The withdrawal page
 * opens the accounts page in selection mode, and the row tapped there comes back as the navigation
 * result and goes to setRecipient(). Work that waits, such as submitting or choosing, runs in
 * coroutines that check whether the page still exists after each wait.
 */
#include "pages/companion/companion_withdrawal_page.h"

#include "api/companion/companion_labels.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_withdrawal_state.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Display text only. A refused amount reaches the page as the state's error, so editing a limit
// here does not change what is accepted.
constexpr QStringView kWithdrawalRules =
    u"100元起提，每次须为100元整数倍；每天只能申请一次。"
    u"提交后预计次日到账，实际以渠道打款结果为准。";

// Takes ownership of content through setWidget() and returns a scroll area without a parent, which
// the caller must place. Because the widget is resizable, content follows the viewport's width and
// only vertical scrolling is needed.
QScrollArea *withdrawalScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// Creates every widget first, then subscribes and draws once. The order matters because render()
// dereferences the widgets without null checks.
CompanionWithdrawalPage::CompanionWithdrawalPage(
    std::unique_ptr<CompanionWithdrawalState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-withdrawal-page"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(0);
    m_balance = new CompanionAsyncView;
    m_balance->setObjectName(QStringLiteral("companion-withdrawal-balance"));
    connect(m_balance, &CompanionAsyncView::retryRequested, this, [this] { m_state->refreshAccount(); });
    column->addWidget(m_balance);
    column->addSpacing(16);

    auto *form = new CompanionPanel;
    // A fixed slot in the form for the account row. render() deletes and recreates the row inside
    // it, so the row keeps its place above the amount.
    m_recipientHolder = new QWidget;
    m_recipientLayout = new QVBoxLayout(m_recipientHolder);
    m_recipientLayout->setContentsMargins(0, 0, 0, 0);
    form->addView(m_recipientHolder);
    form->addView(companionBenefitText(QStringLiteral("提现金额（元）"), CompanionStyle::standard().benefitFieldLabel));
    auto *amountRow = new QHBoxLayout;
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("withdrawal-amount"));
    m_amount->setPlaceholderText(QStringLiteral("请输入100元整数倍"));
    // Only a hint to on-screen keyboards. A hardware keyboard can still enter other characters, so
    // the state receives the text unfiltered.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *prefix = new NuvoLabel(QStringLiteral("¥ "));
    amountRow->addWidget(prefix);
    amountRow->addWidget(m_amount, 1);
    form->column()->addLayout(amountRow);
    // textEdited fires for the user's edits but not for setText(), so when render() writes the
    // amount back it does not call setAmount() again.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->setAmount(text); });
    m_fill = new QPushButton(QStringLiteral("提取可提金额"));
    m_fill->setObjectName(QStringLiteral("withdrawal-fill"));
    NuvoTheme::setButtonKind(m_fill, NuvoButtonKind::Text);
    connect(m_fill, &QPushButton::clicked, this, [this] { m_state->fillMaximum(); });
    form->column()->addWidget(m_fill, 0, Qt::AlignRight);
    m_error = new NuvoLabel;
    m_error->setObjectName(QStringLiteral("withdrawal-error"));
    // Shows the message literally, so characters that look like markup are not interpreted.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #D64541;"));
    form->addView(m_error);
    form->addView(companionBenefitText(kWithdrawalRules.toString(), CompanionStyle::standard().benefitCaption));
    column->addWidget(form);
    column->addSpacing(24);
    m_submit = new QPushButton(QStringLiteral("提交提现申请"));
    m_submit->setObjectName(QStringLiteral("withdrawal-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    // The row is looked up at the time of use because render() replaces it, and a stored pointer
    // would dangle. Both fields share m_error and are told apart by comparing the state's error
    // with a constant, so any other message matches neither field.
    m_formErrors.addField([this] { return m_recipientLayout->count() ? m_recipientLayout->itemAt(0)->widget() : nullptr; },
        [this] { return m_state->state().error == CompanionWithdrawalState::kChooseRecipient; }, m_error);
    m_formErrors.addField([this] { return m_amount; },
        [this] { return m_state->state().error == CompanionWithdrawalState::kBadAmount; }, m_error);
    column->addWidget(m_submit);
    column->addStretch(1);

    m_refresh = companionRefreshButton(QStringLiteral("刷新余额"), QStringLiteral("withdrawal-refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state->refreshAccount(); });

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("申请提现");
    frame.body = withdrawalScroll(content);
    frame.actions = { m_refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-withdrawal-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    // The callback ignores the view it is given, since render() reads the state itself. The direct
    // call below draws the initial state without waiting for a change.
    m_state->subscribe(this, [this](const CompanionWithdrawalView &) { render(); });
    render();
}

// Defined here because the header only forward-declares the state class, and unique_ptr needs the
// complete type to delete it.
CompanionWithdrawalPage::~CompanionWithdrawalPage() = default;

// Brings all widgets in line with the state and can be run any number of times. Once the
// application has gone through, the first run closes the page instead of redrawing.
void CompanionWithdrawalPage::render()
{
    const CompanionWithdrawalView &view = m_state->state();
    // m_closed limits the pop to one, although later state changes run render() again. The
    // currentPage() test keeps this page from popping a different one that is on top, and true is
    // the result passed back to whoever opened it.
    if (view.submitted && !m_closed) {
        m_closed = true;
        if (m_router && m_router->currentPage() == this)
            m_router->pop(true);
        return;
    }
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    m_balance->show(view.account, [](const CompanionAccount &account) -> QWidget * {
        auto *panel = new CompanionPanel;
        const CompanionStyle &style = CompanionStyle::standard();
        panel->addView(companionBenefitText(QStringLiteral("可提现余额"), style.benefitNotice));
        panel->addView(
            new CompanionBenefitAmount(companionMoney(account.availableCashMinor), style.incomeAmountSize, style.benefitGreen));
        for (const QString &line : CompanionWithdrawalRules::notices(account, true))
            panel->addView(companionBenefitText(line, style.benefitBody));
        // The limit for one application is derived from the account by the rules class and shown
        // apart from the balance, as the two may differ.
        panel->addView(companionBenefitText(
            QStringLiteral("本次最多可提 ") + companionMoney(CompanionWithdrawalRules::maximum(account)), style.benefitBody));
        return panel;
    });
    const QString recipientKey = view.recipient ? view.recipient->id : QString();
    // Rebuilds the row only when there is none yet, the account id changed, or the busy state
    // flipped. For example, when a submit starts, the holder is still enabled (true) and busy() is
    // true, so they match and the row is rebuilt disabled. On the next run false is compared with
    // true and the row is left alone.
    if (!m_recipientLayout->count() || recipientKey != m_shownRecipient || m_recipientHolder->isEnabled() == view.busy()) {
        m_shownRecipient = recipientKey;
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here, the widget first because it is reached through the item.
        while (QLayoutItem *item = m_recipientLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        MineSettingRowOptions row;
        row.title = QStringLiteral("收款账户");
        row.leading = companionProviderIcon(NuvoIconShape::AccountBalance, CompanionStyle::standard().rowIconSize);
        row.subtitle = view.recipient ? (view.recipient->label.isEmpty() ? QStringLiteral("收款账户") : view.recipient->label)
                                      : QStringLiteral("选择已核验收款账户");
        row.key = QStringLiteral("withdrawal-recipient");
        row.onTap = [this] { chooseRecipient(); };
        row.enabled = !view.busy();
        m_recipientLayout->addWidget(new MineSettingRow(row));
        m_recipientHolder->setEnabled(!view.busy());
    }
    // setText() moves the cursor to the end, so it is skipped when the text already matches.
    // Without the test, correcting a digit in the middle would throw the cursor to the end after
    // each keystroke that triggers a redraw.
    if (m_amount->text() != view.amount)
        m_amount->setText(view.amount);
    m_amount->setEnabled(!view.busy());
    // Filling and submitting need a ready state, while the amount field and the refresh button
    // depend only on busy(). The balance can therefore be fetched again even when the state is not
    // ready.
    m_fill->setEnabled(view.ready() && !view.busy());
    m_error->setText(view.error);
    m_error->setVisible(!view.error.isEmpty());
    m_submit->setText(view.busy() ? QStringLiteral("正在提交…") : QStringLiteral("提交提现申请"));
    m_submit->setEnabled(view.ready() && !view.busy());
    m_refresh->setEnabled(!view.busy());
}

// Sends the application and, if it was refused, scrolls to the field at fault. Success needs no
// handling here because render() closes the page when the state reports it.
void CompanionWithdrawalPage::submit()
{
    QPointer<CompanionWithdrawalPage> self(this);
    // The page is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while the lambda and its captures are gone once this statement ends.
    fireAndForget([](QPointer<CompanionWithdrawalPage> self) -> QCoro::Task<void> {
        auto submitting = self->m_state->submit();
        const bool sent = co_await std::move(submitting);
        // The page may have been destroyed during the wait, which sets the QPointer to null, so it
        // is tested before the form is touched.
        if (self && !sent)
            (void)self->m_formErrors.revealFirstError();
    }(self));
}

// Opens the accounts page in selection mode and stores the account it returns. Does nothing
// without a router or while the state is busy, so the account cannot be switched from here in the
// middle of a submit.
void CompanionWithdrawalPage::chooseRecipient()
{
    if (!m_router || m_state->state().busy())
        return;
    QPointer<CompanionWithdrawalPage> self(this);
    fireAndForget([](QPointer<CompanionWithdrawalPage> self) -> QCoro::Task<void> {
        auto choosing = GuardedNavigation::pushGuarded(
            self->m_router->navigatorOf(self), QStringLiteral("/companion/benefits/recipients?select=1"));
        const QVariant chosen = co_await std::move(choosing);
        // Closing the accounts page without a choice yields a value that does not convert, and the
        // current recipient then stays as it was.
        if (!self || !chosen.canConvert<CompanionBenefitItem>())
            co_return;
        self->m_state->setRecipient(chosen.value<CompanionBenefitItem>());
    }(self));
}

CompanionRecipientsPage::CompanionRecipientsPage(
    std::unique_ptr<CompanionRecipientsState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    // Read once, for the title only; render() takes the mode from the view each time.
    const bool selecting = m_state->state().selecting;
    setObjectName(QStringLiteral("companion-recipients-page"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);
    auto *note = new CompanionPanel;
    note->addView(companionBenefitText(QStringLiteral("仅可使用本人已核验的收款账户。在线绑定暂未开放，可联系平台了解核验进度。"),
        CompanionStyle::standard().benefitBody));
    column->addWidget(note);
    m_page = new CompanionAsyncView;
    m_page->setObjectName(QStringLiteral("companion-recipients-list"));
    connect(m_page, &CompanionAsyncView::retryRequested, this, [this] { m_state->retry(); });
    column->addWidget(m_page);
    auto *help = new QPushButton(QStringLiteral("收款账户核验帮助"));
    help->setObjectName(QStringLiteral("companion-recipients-help"));
    NuvoTheme::setButtonKind(help, NuvoButtonKind::Text);
    help->setIcon(NuvoIcons::icon(NuvoIconShape::Help, CompanionStyle::standard().icon, 18));
    connect(help, &QPushButton::clicked, this, [this] {
        // The router is held weakly and may be gone by the time of the click. Nothing waits for
        // the result of the help page.
        if (m_router)
            fireAndForget(GuardedNavigation::pushGuarded(m_router->navigatorOf(this), QStringLiteral("/mine/help")));
    });
    column->addWidget(help, 0, Qt::AlignLeft);
    column->addStretch(1);

    CompanionScaffoldOptions frame;
    frame.title = selecting ? QStringLiteral("选择收款账户") : QStringLiteral("收款账户");
    frame.body = withdrawalScroll(content);
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-recipients-scaffold");
    auto *scaffold = new CompanionScaffold(std::move(frame));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scaffold);
    m_state->subscribe(this, [this](const CompanionRecipientsView &) { render(); });
    render();
}

// Out of line for the same reason as the other page's destructor: the state type is incomplete in
// the header.
CompanionRecipientsPage::~CompanionRecipientsPage() = default;

void CompanionRecipientsPage::render()
{
    const CompanionRecipientsView &view = m_state->state();
    QPointer<CompanionRecipientsPage> self(this);
    // The rows come from the state's store, while the page argument serves only to tell whether a
    // next page exists.
    m_page->show(view.page, [self, &view](const CompanionPage<CompanionBenefitItem> &page) -> QWidget * {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        const std::shared_ptr<PagedStore> &rows = self->m_state->rows();
        // With no rows the notice is the only panel, the loop below does not run, and the pager is
        // still added.
        if (rows->count() == 0) {
            auto *empty = new CompanionPanel;
            empty->addView(
                companionBenefitText(QStringLiteral("暂无收款账户，请先完成收款账户核验"), CompanionStyle::standard().benefitBody));
            column->addWidget(empty);
        }
        for (qsizetype shown = 0; shown < rows->count(); ++shown) {
            const CompanionBenefitItem &item = *pagedItem<CompanionBenefitItem>(*rows, shown);
            const bool choosable = CompanionRecipientsState::choosable(item);
            MineSettingRowOptions row;
            row.title = item.label.isEmpty() ? QStringLiteral("收款账户") : item.label;
            row.leading = companionProviderIcon(NuvoIconShape::AccountBalance, CompanionStyle::standard().rowIconSize);
            row.subtitle = companionBenefitStatus(item.status);
            row.key = QStringLiteral("companion-recipient:") + item.id;
            // In viewing mode every row is enabled but none reacts to taps. In selection mode a
            // choosable row gets a chevron and a tap handler, and any other row is shown disabled.
            row.showChevron = view.selecting && choosable;
            row.enabled = !view.selecting || choosable;
            row.interactive = view.selecting && choosable;
            if (view.selecting && choosable) {
                // The item is captured by value, so the handler does not depend on the store's
                // rows staying in place. The currentPage() test stops a second tap from popping
                // the page underneath.
                row.onTap = [self, item] {
                    if (self && self->m_router && self->m_router->currentPage() == self)
                        self->m_router->pop(QVariant::fromValue(item));
                };
            }
            auto *panel = new CompanionPanel;
            panel->addEdgeRow(new MineSettingRow(row));
            column->addWidget(panel);
        }
        auto *pager = new QHBoxLayout;
        if (view.hasPrevious) {
            auto *previous = new QPushButton(QStringLiteral("上一页"));
            NuvoTheme::setButtonKind(previous, NuvoButtonKind::Text);
            // The button itself is the connection's context, so the connection ends when a redraw
            // deletes the button; self covers the page.
            QObject::connect(previous, &QPushButton::clicked, previous, [self] {
                if (self)
                    self->m_state->previous();
            });
            pager->addWidget(previous);
        }
        if (page.nextCursor) {
            auto *next = new QPushButton(QStringLiteral("下一页"));
            NuvoTheme::setButtonKind(next, NuvoButtonKind::Text);
            QObject::connect(next, &QPushButton::clicked, next, [self] {
                if (self)
                    self->m_state->next();
            });
            pager->addWidget(next);
        }
        pager->addStretch(1);
        column->addLayout(pager);
        return box;
    });
}

// The factories run later, on navigation. They hold the router weakly but the container by plain
// pointer, so the container must outlive the registered routes. Each visit gets a fresh state
// object.
void CompanionWithdrawalPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/benefits/withdrawal"),
        [owner, providers](const RouteState &) -> QWidget * {
            return new CompanionWithdrawalPage(std::make_unique<CompanionWithdrawalState>(*providers), owner);
        });
    router.registerPage(QStringLiteral("/companion/benefits/recipients"), [owner, providers](const RouteState &state) -> QWidget * {
        // Only the exact value "1" turns on selection; "?select=true" or no parameter opens the
        // plain list.
        const bool selecting = state.queryValue(QStringLiteral("select")) == QStringLiteral("1");
        return new CompanionRecipientsPage(std::make_unique<CompanionRecipientsState>(*providers, selecting), owner);
    });
}
