/*
 * Shows how far a claimed booking has come and lets the staff member give the claim up. render()
 * sends a loading or failed read to the async view and otherwise builds the content with
 * progress(), unless the same booking and busy state are already shown. progress() takes its
 * wording, step and choice of buttons from the facts that CompanionClaimProgress derives from the
 * booking. withdraw() asks for confirmation, waits for the state holder's result and leaves for
 * the workbench only on success.
 */
#include "pages/companion/companion_claim_progress_page.h"

#include "api/companion/companion_booking.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_claim_views.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_provider_trip_summary.h"
#include "components/companion/companion_scaffold.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_claim_progress_state.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QColor kProgressGrey(0x7A, 0x82, 0x7D);
// Shared by the return button and by a successful withdrawal, so both end at the same place.
constexpr QLatin1StringView kWorkbench("/companion/provider");

} // namespace

CompanionClaimProgressPage::CompanionClaimProgressPage(
    std::unique_ptr<CompanionClaimProgressState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-claim-progress-page"));
    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-claim-progress-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->refresh(); });

    m_refresh = companionRefreshButton(QStringLiteral("刷新进度"), QStringLiteral("companion-claim-progress-refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state->refresh(); });

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("预约进度");
    frame.body = m_body;
    frame.actions = { m_refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-claim-progress-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    m_state->subscribe(this, [this](const CompanionClaimProgressView &) { render(); });
    render();
}

// The state type is complete in this file, which unique_ptr needs to delete the holder.
CompanionClaimProgressPage::~CompanionClaimProgressPage() = default;

// Brings the page in line with the holder's view. The command state goes to the scaffold first, so
// it is updated even when the body below is left alone.
void CompanionClaimProgressPage::render()
{
    const CompanionClaimProgressView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    // A read that is loading or has failed goes to the async view even if it still carries an
    // earlier value.
    if (view.booking.isLoading() || view.booking.hasError() || !view.booking.hasValue()) {
        // Without a remembered booking the next finished read is always built anew, even when it
        // equals the one shown before.
        m_shown.reset();
        m_body->show(view.booking, [](const CompanionBooking &) -> QWidget * { return nullptr; });
        return;
    }
    // All three must hold to keep the widgets: an equal booking, the same busy state, and a body
    // that really shows content. If a withdrawal starts on an unchanged booking, the busy state
    // goes from false to true and the content is rebuilt with its button disabled.
    if (m_shown && *m_shown == view.booking.value() && m_shownRunning == view.commandRunning
        && m_body->shown() == CompanionAsyncView::Shown::content)
        return;
    // The page keeps its own copy, which gives the next comparison a booking that later updates of
    // the holder do not change.
    m_shown = std::make_unique<CompanionBooking>(view.booking.value());
    m_shownRunning = view.commandRunning;
    m_body->showContent(progress(*m_shown, view.commandRunning));
}

// Returns a parentless scroll view that the async view shows. The choices below read the derived
// facts rather than the booking's status, so the heading, the step strip and the buttons follow
// one interpretation.
QWidget *CompanionClaimProgressPage::progress(const CompanionBooking &booking, bool commandRunning)
{
    const CompanionClaimProgress facts = CompanionClaimProgress::of(booking);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(10);
    column->addWidget(new CompanionClaimMark(facts.pending || facts.effective), 0, Qt::AlignHCenter);
    for (QWidget *line : { companionBenefitText(facts.title, 20, 700, QColor(0x22, 0x2B, 0x26), QStringLiteral("companion-claim-title")),
             companionBenefitText(facts.subtitle, 14, 400, kProgressGrey, QStringLiteral("companion-claim-subtitle")) }) {
        // The helper's result is treated as a plain widget, so the text is centred only if it
        // really is a QLabel; the layout adds it either way.
        if (auto *label = qobject_cast<QLabel *>(line))
            label->setAlignment(Qt::AlignHCenter);
        column->addWidget(line);
    }

    auto *panel = new CompanionPanel;
    panel->addView(new CompanionProviderTripSummary(booking));
    auto *steps = new CompanionStepStrip(CompanionClaimProgress::kSteps, facts.step);
    steps->setObjectName(QStringLiteral("companion-claim-steps"));
    panel->addView(steps);
    // The deadline line appears only while the facts carry a hold deadline, because its text is
    // built around that time.
    if (facts.holdDeadline)
        panel->addView(companionBenefitText(QStringLiteral("请等待用户在 ") + companionTime(facts.holdDeadline)
                + QStringLiteral(" 前确认，超时将释放占位。"),
            13, 400, kProgressGrey, QStringLiteral("companion-claim-deadline")));
    if (!facts.paymentNote.isEmpty())
        panel->addView(companionBenefitText(facts.paymentNote, 13, 400, kProgressGrey, QStringLiteral("companion-claim-payment")));
    column->addWidget(panel);
    column->addWidget(new CompanionClaimNote({ CompanionClaimProgress::kNote }, CompanionClaimNote::Tone::grey));
    column->addSpacing(8);

    // Copied now so that the order button's handler opens the booking this content was built for.
    const QString id = m_state->bookingId();
    if (facts.showsOrder) {
        auto *order = new QPushButton(QStringLiteral("查看订单"));
        order->setObjectName(QStringLiteral("companion-claim-order"));
        NuvoTheme::setButtonKind(order, NuvoButtonKind::Filled);
        connect(order, &QPushButton::clicked, this, [this, id] {
            if (m_router)
                m_router->replace(AppRoutes::companionBookingPath(id));
        });
        column->addWidget(order);
    }
    auto *workbench = new QPushButton(QStringLiteral("返回工作台"));
    workbench->setObjectName(QStringLiteral("companion-claim-workbench"));
    NuvoTheme::setButtonKind(workbench, NuvoButtonKind::Filled);
    connect(workbench, &QPushButton::clicked, this, [this] {
        if (m_router)
            m_router->go(kWorkbench);
    });
    column->addWidget(workbench);
    // Offered only when the facts allow it, and disabled while a command runs. The button is not
    // updated later; render() replaces the content when the command ends.
    if (facts.offersWithdrawal) {
        auto *withdrawal = new QPushButton(QStringLiteral("放弃本次抢占"));
        withdrawal->setObjectName(QStringLiteral("companion-claim-withdraw"));
        NuvoTheme::setButtonKind(withdrawal, NuvoButtonKind::Outlined);
        withdrawal->setEnabled(!commandRunning);
        connect(withdrawal, &QPushButton::clicked, this, [this] { withdraw(); });
        column->addWidget(withdrawal);
    }
    column->addStretch(1);

    return companionClaimScroll(content);
}

// Confirms, withdraws, then navigates. Without a router nothing happens at all, since both the
// guarded dialog and the way back to the workbench depend on it.
void CompanionClaimProgressPage::withdraw()
{
    if (!m_router)
        return;
    QPointer<CompanionClaimProgressPage> self(this);
    QPointer<RouteNavigator> navigator = m_router->navigatorOf(this);
    // The page and navigator are passed as parameters, not captured, because the coroutine frame
    // keeps copies of parameters while the lambda itself ends with this statement.
    fireAndForget([](QPointer<CompanionClaimProgressPage> self, QPointer<RouteNavigator> navigator) -> QCoro::Task<void> {
        auto asking = GuardedNavigation::runGuardedModal(navigator, [self]() -> QCoro::Task<bool> {
            // A page destroyed before the dialog could open counts as a no.
            if (!self)
                co_return false;
            // Parented to the page, so an open dialog does not outlive it.
            auto *dialog = new NuvoAlertDialog(self);
            dialog->setObjectName(QStringLiteral("companion-withdraw-claim-dialog"));
            dialog->setTitle(CompanionClaimProgressState::kConfirmTitle);
            dialog->setMessage(CompanionClaimProgressState::kConfirmMessage);
            dialog->addAction(QStringLiteral("继续等待"), NuvoAlertDialog::kCancelled);
            dialog->addAction(QStringLiteral("确认放弃"), NuvoAlertDialog::kConfirmed);
            auto choosing = dialog->choose();
            const std::optional<int> choice = co_await std::move(choosing);
            // A dialog closed without a choice gives an empty optional, which does not equal
            // kConfirmed and so leaves the claim in place.
            co_return choice == NuvoAlertDialog::kConfirmed;
        });
        const std::optional<bool> yes = co_await std::move(asking);
        // An empty answer, a no and a destroyed page all stop here, before any request is sent.
        if (!self || !yes || !*yes)
            co_return;
        auto withdrawing = self->m_state->withdraw();
        const bool withdrawn = co_await std::move(withdrawing);
        // The page is tested again because it can disappear during the request. If the withdrawal
        // did not succeed, the viewer stays on this page, where the scaffold shows the failure
        // held in the view.
        if (self && withdrawn && self->m_router)
            self->m_router->go(kWorkbench);
    }(self, navigator));
}
