/*
 * Builds the frame of the reservation page and keeps its body, bottom bar and error dialog in step
 * with the reserve state. The constructor creates the long-lived widgets and subscribes to the
 * state, and render() then redraws from the current view. Input goes the other way: buttons call
 * the state object and do not touch the display themselves. The form is built on demand, and
 * m_form goes back to null whenever the body shows loading, an error or the empty panel. Work that
 * waits runs in coroutines holding the page through a QPointer, which they test again after each
 * wait.
 */
#include "pages/companion/companion_reserve_page.h"

#include "api/client/failure_text.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_reserve_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::milliseconds kReserveToast { 4000 };

} // namespace

// Title and mode are read from the view once, here: render() neither changes the title nor adds
// the other-service button later. The subscription comes last because render() uses the scaffold,
// body and bar without null checks.
CompanionReservePage::CompanionReservePage(
    std::unique_ptr<CompanionReserveState> state, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-reserve-page"));
    const CompanionReserveView &view = m_state->state();
    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-reserve-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->reload(); });

    const NuvoColorTokens colors = NuvoColorTokens::light();
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("reserve-bottom-cta"));
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(16, 10, 16, 14);
    barRow->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    m_caption = companionReserveText(
        QString(), CompanionStyle::standard().reserveSmallTextSize, true, QStringLiteral("reserve-caption"));
    m_amount = companionReserveText(
        QString(), CompanionStyle::standard().reserveAmountTextSize, false, QStringLiteral("reserve-amount"));
    m_amount->setWordWrap(false);
    QFont amountFont = m_amount->font();
    amountFont.setBold(true);
    m_amount->setFont(amountFont);
    QPalette amountPalette = m_amount->palette();
    amountPalette.setColor(QPalette::WindowText, colors.accent);
    m_amount->setPalette(amountPalette);
    m_hint = companionReserveText(
        QString(), CompanionStyle::standard().reserveSmallTextSize, true, QStringLiteral("reserve-hint"));
    left->addWidget(m_caption);
    left->addWidget(m_amount);
    left->addWidget(m_hint);
    barRow->addLayout(left, 1);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("reserve-action"));
    NuvoTheme::setButtonKind(m_button, NuvoButtonKind::Filled);
    connect(m_button, &QPushButton::clicked, this, [this] { press(); });
    // Stretch 2 against the 1 of the text column: of 300 pixels to share, the button gets about
    // 200, as far as the size hints allow.
    barRow->addWidget(m_button, 2);

    CompanionScaffoldOptions frame;
    frame.title = view.title();
    frame.body = m_body;
    frame.bottom = m_bar;
    // Failures show in the "操作未完成" dialog.
    frame.showsCommandError = false;
    frame.key = QStringLiteral("companion-reserve-scaffold");
    if (view.mode == CompanionReserveMode::requote) {
        m_otherService = new QPushButton(QStringLiteral("选择其他当前服务"));
        m_otherService->setObjectName(QStringLiteral("reserve-other-service"));
        NuvoTheme::setButtonKind(m_otherService, NuvoButtonKind::Text);
        connect(m_otherService, &QPushButton::clicked, this, [this] {
            if (m_navigation && !m_state->state().commandRunning)
                m_navigation->replace(m_state->otherServicePath());
        });
        frame.actions = { m_otherService };
    }
    frame.navigation = m_navigation;
    m_scaffold = new CompanionScaffold(std::move(frame));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    m_state->subscribe(this, [this](const CompanionReserveView &) { render(); });
}

CompanionReservePage::~CompanionReservePage() = default;

void CompanionReservePage::render()
{
    const CompanionReserveView &view = m_state->state();
    // The second argument stays null even when the view carries a commandFailure, since
    // watchErrors() reports that one.
    m_scaffold->setCommandState(view.commandRunning, nullptr);
    if (m_otherService)
        m_otherService->setEnabled(!view.commandRunning);
    renderBody(view);
    renderBar(view);
    watchErrors(view);
}

// Tests the reasons not to show the form in a fixed order, and the first that applies returns.
// Each of these exits clears m_form, so the next pass that gets through builds a fresh form
// instead of filling one the body has replaced.
void CompanionReservePage::renderBody(const CompanionReserveView &view)
{
    // Together with the next test this means a revision or requote whose prior booking is absent.
    // For a revision with its booking loaded needsPrior is still true, but the second test lets it
    // through.
    const bool needsPrior = view.isRevision() || (view.isRequote() && !view.priorBooking);
    if (needsPrior && !view.priorBooking) {
        const std::exception_ptr failure = view.commandFailure ? view.commandFailure : view.priorLoadFailure;
        m_form = nullptr;
        if (failure)
            m_body->showError(failureText(failure, FailureTextDomain::companion));
        else
            m_body->showLoading();
        return;
    }
    // An offer takes its loading and error states from the rules list, the other modes from
    // productRead.
    if (view.isOffer()) {
        if (view.noRules()) {
            m_form = nullptr;
            m_body->showContent(noRulesPanel());
            return;
        }
        if (!view.product()) {
            m_form = nullptr;
            if (view.rules.hasError())
                m_body->showError(failureText(view.rules.error(), FailureTextDomain::companion));
            else
                m_body->showLoading();
            return;
        }
    } else if (!view.isRevision() && !view.productRead.hasValue()) {
        m_form = nullptr;
        if (view.productRead.hasError())
            m_body->showError(failureText(view.productRead.error(), FailureTextDomain::companion));
        else
            m_body->showLoading();
        return;
    } else if (!view.isRevision() && view.productRead.hasError() && !view.productRead.isLoading()) {
        // A value is held here, but the latest read failed and none is running, so the error
        // replaces the form. While a new read is loading this branch is skipped and the form stays
        // up with the value it has.
        m_form = nullptr;
        m_body->showError(failureText(view.productRead.error(), FailureTextDomain::companion));
        return;
    }
    if (!m_form) {
        // A new form has empty dynamic layouts. With the old key left in place fillDynamic() could
        // find nothing changed and leave them empty.
        m_dynamicKey.clear();
        m_form = buildForm();
        m_body->showContent(m_form);
    }
    renderForm(view);
}

QWidget *CompanionReservePage::noRulesPanel()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("reserve-no-rules"));
    panel->addView(companionReserveText(
        QStringLiteral("暂未开放发单服务，请稍后再试"), CompanionStyle::standard().reserveRowTextSize));
    auto *reload = new QPushButton(QStringLiteral("重新加载"));
    NuvoTheme::setButtonKind(reload, NuvoButtonKind::Text);
    connect(reload, &QPushButton::clicked, this, [this] { m_state->reload(); });
    panel->column()->addWidget(reload, 0, Qt::AlignLeft);
    column->addWidget(panel);
    column->addStretch(1);
    return content;
}

void CompanionReservePage::renderBar(const CompanionReserveView &view)
{
    const std::optional<CompanionProduct> product = view.product();
    // Without a product the bar is hidden and its texts are left as they were, as nobody sees
    // them.
    m_bar->setVisible(product.has_value() && !view.noRules());
    if (!product)
        return;
    m_caption->setText(view.captionText());
    // The first match wins: no usable offer yet, then the quote, then the prior booking, then the
    // offered or listed price. A requote still waiting for its quote therefore shows what the
    // prior booking costs, not the product's price.
    if (view.isOffer() && !view.quote && !view.offerValid())
        m_amount->setText(QStringLiteral("待报价"));
    else if (view.quote)
        m_amount->setText(companionMoney(view.quote->payableMinor));
    else if (view.priorBooking)
        m_amount->setText(companionMoney(view.priorBooking->payableMinor));
    else
        m_amount->setText(companionMoney(view.isOffer() ? view.offerMinor().value_or(0) : product->priceMinor));
    m_hint->setText(view.hintText());
    m_button->setText(view.buttonLabel());
    m_button->setEnabled(view.buttonAction() != CompanionReserveView::ButtonAction::none);
}

// Runs on every render, so the same failure comes by many times. Comparing the exception pointers
// keeps it from opening twice, and the open flag allows one dialog at a time.
void CompanionReservePage::watchErrors(const CompanionReserveView &view)
{
    if (!view.commandFailure || view.commandFailure == m_shownFailure || m_errorDialogOpen)
        return;
    m_errorDialogOpen = true;
    m_shownFailure = view.commandFailure;
    const QString message = failureText(view.commandFailure, FailureTextDomain::companion);
    QPointer<CompanionReservePage> self(this);
    // The lambda captures nothing and takes parameters instead: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    fireAndForget([](QPointer<CompanionReservePage> self, QString message, std::exception_ptr failure) -> QCoro::Task<void> {
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("companion-reserve-error"));
        dialog->setTitle(QStringLiteral("操作未完成"));
        dialog->setMessage(message);
        dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
        if (!self)
            co_return;
        self->m_errorDialogOpen = false;
        // Only the failure that was shown is dismissed. A newer one that arrived while the dialog
        // was open stays in the state and can open its own dialog on a later render.
        if (self->m_state->state().commandFailure == failure)
            self->m_state->dismissCommandError();
        self->m_shownFailure = nullptr;
    }(self, message, view.commandFailure));
}

// QCoro tasks start at once, so the call to the state's press() happens within the click, while
// the page exists; self needs its test only after the wait.
void CompanionReservePage::press()
{
    QPointer<CompanionReservePage> self(this);
    fireAndForget([](QPointer<CompanionReservePage> self) -> QCoro::Task<void> {
        auto pressing = self->m_state->press();
        const CompanionReserveOutcome outcome = co_await std::move(pressing);
        if (!self)
            co_return;
        if (outcome.toast)
            NuvoToast::show(self, *outcome.toast, std::nullopt, kReserveToast, &self->m_state->clock());
        // Navigation is the last use of self on this path, because replacing the page may delete
        // it. With no booking to go to, the page stays and brings the first invalid field into
        // view.
        if (outcome.bookingPath && self->m_navigation)
            self->m_navigation->replace(*outcome.bookingPath);
        else if (self->m_form)
            (void)self->m_formErrors.revealFirstError();
    }(self));
}

// The flag is set before the picker opens and cleared when its whole chain has ended. A picker
// that leads to another must await it directly, since a nested runModal() would return without
// opening anything.
void CompanionReservePage::runModal(std::function<QCoro::Task<void>(QPointer<CompanionReservePage>)> open)
{
    if (m_modalOpen)
        return;
    m_modalOpen = true;
    QPointer<CompanionReservePage> self(this);
    fireAndForget([](QPointer<CompanionReservePage> self, std::function<QCoro::Task<void>(QPointer<CompanionReservePage>)> open)
                      -> QCoro::Task<void> {
        auto opening = open(self);
        co_await std::move(opening);
        if (self)
            self->m_modalOpen = false;
    }(self, std::move(open)));
}

void CompanionReservePage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The handler keeps the navigation as a QPointer but the container as a plain pointer, so the
    // container must outlive the registered route.
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/products/:product_id/reserve"), [owner, providers](const RouteState &state) -> QWidget * {
        CompanionReserveRoute route = CompanionReserveRoute::forProduct(
            state.pathParameter(QStringLiteral("product_id")).value_or(QString()), state.query);
        return new CompanionReservePage(std::make_unique<CompanionReserveState>(*providers, std::move(route), Clock::system()), owner);
    });
}

// The page is returned without a parent, so the caller has to take ownership of it.
CompanionReservePage *CompanionReservePage::forDemand(
    const RouteState &state, ProviderContainer &container, QPointer<PageNavigation> navigation)
{
    return new CompanionReservePage(std::make_unique<CompanionReserveState>(
                                        container, CompanionReserveRoute::forDemand(state.query), Clock::system()),
        std::move(navigation));
}
