/*
 * Runs the page around the demand form: it decides what the body shows, submits the demand,
 * reports failures and opens the service and date pickers. Each state change leads to render(),
 * which updates the bottom bar, then the body, then checks for a new failure to announce. User
 * actions go to the state and return as another render. Work that waits for a dialog, picker or
 * submission runs in coroutines holding a guarded pointer, since the page may be destroyed
 * meanwhile.
 */
#include "pages/companion/companion_direct_demand_page.h"
#include "pages/companion/companion_reserve_page.h"

#include "api/client/failure_text.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_choice_sheet_show.h"
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_reserve_page.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

} // namespace

CompanionDirectDemandPage::CompanionDirectDemandPage(
    std::unique_ptr<CompanionDirectDemandState> state, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-direct-demand-page"));
    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-direct-demand-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { retry(); });

    CompanionScaffoldOptions frame;
    // Read once, when the page is built; render() does not update the title.
    frame.title = m_state->state().title();
    frame.body = m_body;
    // Also sets m_bottom, m_price and m_submit, which render() uses unchecked, so it must run
    // before the first render().
    frame.bottom = buildBottomBar();
    // Command failures show in an alert of the page's own.
    frame.showsCommandError = false;
    frame.key = QStringLiteral("companion-direct-demand-scaffold");
    frame.navigation = m_navigation;
    frame.back = [this] { goBack(); };
    m_scaffold = new CompanionScaffold(std::move(frame));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    // Comes last in the setup because render() needs the body, the bottom bar and the scaffold to
    // exist.
    m_state->subscribe(this, [this](const CompanionDirectDemandView &) { render(); });
    render();
}

CompanionDirectDemandPage::~CompanionDirectDemandPage() = default;

// Builds the bar once, with the price on the left and the submit button on the right. The price,
// button text and enabled state are left for render() to fill in.
QWidget *CompanionDirectDemandPage::buildBottomBar()
{
    m_bottom = new QWidget;
    auto *row = new QHBoxLayout(m_bottom);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    auto *left = new QWidget;
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(companionBenefitText(QStringLiteral("我的报价"), CompanionStyle::standard().benefitCaption));
    m_price = new NuvoLabel;
    m_price->setObjectName(QStringLiteral("direct-demand-price"));
    m_price->setTextFormat(Qt::PlainText);
    QFont font = m_price->font();
    font.setPixelSize(CompanionStyle::standard().demandPriceTextSize);
    font.setWeight(QFont::DemiBold);
    m_price->setFont(font);
    column->addWidget(m_price);
    column->addWidget(
        companionBenefitText(QStringLiteral("确认人员后再支付"), CompanionStyle::standard().benefitCaption));
    row->addWidget(left, 1);
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("direct-demand-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    // Stretch 2 against 1 on the left gives the button about two thirds of the spare width.
    row->addWidget(m_submit, 2);
    return m_bottom;
}

void CompanionDirectDemandPage::render()
{
    const CompanionDirectDemandView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, nullptr);
    m_bottom->setVisible(view.bottomBarShown());
    // No value means there is no price to show yet, which is displayed as a waiting text and not
    // as zero.
    const std::optional<qint64> price = view.shownPrice();
    m_price->setText(price ? companionMoney(*price) : QStringLiteral("待报价"));
    m_submit->setText(view.buttonLabel());
    // Takes the current time, so the answer can differ between two renders of the same form.
    m_submit->setEnabled(view.buttonEnabled(m_state->now()));
    renderBody(view);
    watchFailure(view);
}

// Picks one of loading, error, no services, or the form. A new demand needs the options, a
// revision needs the original booking, and a requote needs both, options first. renderForm() is
// reached only when what the mode needs is there.
void CompanionDirectDemandPage::renderBody(const CompanionDirectDemandView &view)
{
    const bool waitsForOriginal = view.revising() || view.requoting();
    // A revision skips the options checks entirely, so failed options or an empty service list do
    // not stop it.
    if (!view.revising()) {
        if (view.options.isLoading() || view.options.hasError() || !view.options.hasValue()) {
            m_body->show(view.options, [](const CompanionDirectDemandOptions &) -> QWidget * { return nullptr; });
            return;
        }
        if (view.options.value().services.isEmpty()) {
            // The notice is already up, so it is kept; otherwise each state change would rebuild
            // the panel and its reload button.
            if (m_body->shown() == CompanionAsyncView::Shown::content && !m_form && m_body->content())
                return;
            auto *panel = new CompanionPanel;
            panel->addView(
                companionBenefitText(CompanionDirectDemandView::kNoServices, CompanionStyle::standard().benefitText));
            auto *reload = new QPushButton(QStringLiteral("重新加载"));
            reload->setObjectName(QStringLiteral("direct-demand-reload"));
            NuvoTheme::setButtonKind(reload, NuvoButtonKind::Text);
            connect(reload, &QPushButton::clicked, this, [this] { m_state->reloadOptions(); });
            panel->addView(reload);
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(16, 12, 16, 12);
            column->addWidget(panel);
            column->addStretch(1);
            m_body->showContent(box);
            return;
        }
    }
    // The original has no async wrapper to show here: a stored failure means error, and neither
    // value nor failure means it is still loading.
    if (waitsForOriginal && !view.original) {
        if (view.originalFailure)
            m_body->showError(failureText(view.originalFailure, FailureTextDomain::companion));
        else
            m_body->showLoading();
        return;
    }
    // The form is built on first need and reused, which keeps cursor and scroll position across
    // renders. The second branch puts it back after a loading or error view has taken its place.
    if (!m_form) {
        m_form = buildForm();
        m_body->showContent(m_form);
    } else if (m_body->content() != m_form) {
        m_body->showContent(m_form);
    }
    renderForm(view);
}

// Reloads whatever renderBody() was waiting for, so the two must agree. For example, a requote
// whose options failed reloads the options, while one with options but no original loads the
// original.
void CompanionDirectDemandPage::retry()
{
    const CompanionDirectDemandView &view = m_state->state();
    if ((view.revising() || (view.requoting() && view.loadedOptions())) && !view.original) {
        fireAndForget(m_state->loadOriginal());
        return;
    }
    m_state->reloadOptions();
}

void CompanionDirectDemandPage::goBack()
{
    if (m_navigation)
        m_navigation->leave(this);
}

// Answers whether the page may be left now. When blocked it opens the alert and returns false
// without waiting for the alert to be closed.
QCoro::Task<bool> CompanionDirectDemandPage::mayLeave()
{
    if (!m_state->state().leaveBlocked())
        co_return true;
    showAlert(CompanionDirectDemandView::kLeaveBlocked);
    co_return false;
}

// Submits, then follows the outcome: go to a destination, show an alert, or, with neither, reveal
// the first field error.
void CompanionDirectDemandPage::submit()
{
    QPointer<CompanionDirectDemandPage> self(this);
    // The lambda captures nothing and takes the pointer as a parameter: parameters are copied into
    // the coroutine's frame, while captures would be lost with the temporary lambda at the first
    // suspension.
    fireAndForget([](QPointer<CompanionDirectDemandPage> self) -> QCoro::Task<void> {
        auto submitting = self->m_state->submit();
        const CompanionDirectDemandOutcome outcome = co_await std::move(submitting);
        // The page may have been destroyed during the submission, so nothing of it may be used
        // before this check.
        if (!self)
            co_return;
        if (outcome.destination) {
            // Replaces the page instead of pushing on top, so going back does not return to a form
            // already submitted.
            if (self->m_navigation)
                self->m_navigation->replace(*outcome.destination);
            co_return;
        }
        if (outcome.alert)
            self->showAlert(*outcome.alert);
        else if (self->m_form)
            (void)self->m_formErrors.revealFirstError();
    }(self));
}

// Opens a one-button alert and returns at once. The optional callback runs after the dialog is
// answered, and only if the page still exists, so callbacks may use the page without checking
// again.
void CompanionDirectDemandPage::showAlert(const QString &message, std::function<void()> closed)
{
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("direct-demand-alert"));
    dialog->setTitle(QStringLiteral("操作未完成"));
    dialog->setMessage(message);
    dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
    QPointer<CompanionDirectDemandPage> self(this);
    fireAndForget([](QPointer<CompanionDirectDemandPage> self, NuvoAlertDialog *dialog,
                      std::function<void()> closed) -> QCoro::Task<void> {
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
        if (self && closed)
            closed();
    }(self, dialog, std::move(closed)));
}

void CompanionDirectDemandPage::watchFailure(const CompanionDirectDemandView &view)
{
    // One alert at a time: render() runs on every state change, and the same failure stays in the
    // view until it is acknowledged, so without this test each render would open another dialog.
    if (!view.commandFailure || m_alertShowing || view.commandFailure == m_alerted)
        return;
    // Set now and not in the timer, since further renders may come before the timer fires.
    m_alertShowing = true;
    m_alerted = view.commandFailure;
    const std::exception_ptr failure = view.commandFailure;
    QPointer<CompanionDirectDemandPage> self(this);
    // After the frame that showed the failure.
    QTimer::singleShot(0, this, [self, failure] {
        if (!self)
            return;
        // The failure is marked as shown only once the user closes the alert. The local flags are
        // cleared first, so that a render triggered by failureShown() can announce a different
        // failure.
        self->showAlert(failureText(failure, FailureTextDomain::companion), [self, failure] {
            self->m_alertShowing = false;
            self->m_alerted = nullptr;
            self->m_state->failureShown(failure);
        });
    });
}

// Opens the service sheet with the current choice marked. Does nothing without loaded options,
// without navigation or while the form is busy; the check is repeated here although the row is
// also disabled when busy.
void CompanionDirectDemandPage::pickService()
{
    const CompanionDirectDemandView &view = m_state->state();
    const CompanionDirectDemandOptions *options = view.loadedOptions();
    if (!options || !m_navigation || view.formBusy())
        return;
    QList<NuvoChoice<QString>> choices;
    for (const CompanionDirectDemandService &service : options->services)
        choices.append({ service.serviceType, service.serviceLabel });
    QPointer<CompanionDirectDemandPage> self(this);
    fireAndForget([](QPointer<CompanionDirectDemandPage> self, QList<NuvoChoice<QString>> choices,
                      std::optional<QString> selected) -> QCoro::Task<void> {
        auto show = [self, choices, selected]() {
            return showNuvoChoiceSheet<QString>(self, choices, QStringLiteral("选择服务类型"), selected);
        };
        auto picking = GuardedNavigation::runGuardedModal(self->m_navigation->navigatorOf(self), std::move(show));
        const auto picked = co_await std::move(picking);
        // Two layers must both hold a value before the choice is used; if either is empty, the
        // form keeps its service.
        if (self && picked && *picked)
            self->m_state->chooseService(**picked);
    }(self, choices, view.form.serviceType));
}

// Offers days from the state's earliest day, starting on its initial day. The end of year 9999
// serves as an upper bound the user won't meet in practice.
void CompanionDirectDemandPage::pickDate()
{
    if (!m_navigation || m_state->state().formBusy())
        return;
    QPointer<CompanionDirectDemandPage> self(this);
    fireAndForget([](QPointer<CompanionDirectDemandPage> self) -> QCoro::Task<void> {
        const QDate first = self->m_state->earliestDay();
        const QDate initial = self->m_state->initialDay();
        auto show = [self, first, initial]() {
            return showNuvoDatePicker(self, first, initial, QDate(9999, 12, 31), QLocale(QLocale::Chinese, QLocale::China));
        };
        auto picking = GuardedNavigation::runGuardedModal(self->m_navigation->navigatorOf(self), std::move(show));
        const auto picked = co_await std::move(picking);
        if (self && picked && *picked)
            self->m_state->chooseDate(**picked);
    }(self));
}

// Registers the factory for new, revised and requoted demands, which differ only in the query
// values given to the state. The container is captured by address and must outlive the factory,
// while the navigation is held by a guarded pointer.
void CompanionDirectDemandPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/demands/new"), [owner, providers](const RouteState &state) -> QWidget * {
        // With "legacy_rule=true" this route is the reservation page's buyer-offer mode.
        if (state.queryValue(QStringLiteral("legacy_rule")) == QStringLiteral("true"))
            return CompanionReservePage::forDemand(state, *providers, owner);
        return new CompanionDirectDemandPage(std::make_unique<CompanionDirectDemandState>(*providers, Clock::system(),
                                                 state.queryValue(QStringLiteral("booking_id")),
                                                 state.queryValue(QStringLiteral("requote_booking_id"))),
            owner);
    });
}
