/*
 * Shows one booking request to a provider and lets them claim it. Each state update runs render(),
 * which sets the claim button and then either passes loading or error on to the body or fills it
 * with the panels built by details(). claim() awaits the state's answer and then moves on to the
 * claim progress route, shows the refusal in a dialog, or ends quietly. The page keeps a copy of
 * the booking on screen so that unchanged data is not rebuilt.
 */
#include "pages/companion/companion_request_page.h"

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
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_claim_progress_page.h"
#include "routes/app_router.h"
#include "viewmodels/companion/companion_claim_progress_state.h"
#include "viewmodels/companion/companion_request_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QColor kRequestGreen(0x24, 0x8A, 0x52);
constexpr QColor kRequestGrey(0x7A, 0x82, 0x7D);

CompanionPanel *requestPanel(const QString &title)
{
    auto *panel = new CompanionPanel;
    if (!title.isEmpty())
        panel->addView(companionSectionTitle(title));
    return panel;
}

} // namespace

// The claim button sits in the scaffold's bottom part, outside the body, so it can be kept up to
// date while the body shows loading or an error. Its first text lasts until the closing render().
CompanionRequestPage::CompanionRequestPage(
    std::unique_ptr<CompanionRequestState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-request-page"));
    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-request-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->refresh(); });

    m_refresh = companionRefreshButton(QStringLiteral("刷新需求"), QStringLiteral("companion-request-refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state->refresh(); });

    auto *bottom = new QWidget;
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 10, 16, 10);
    m_claim = new QPushButton(CompanionRequestView::kUnavailable);
    m_claim->setObjectName(QStringLiteral("companion-request-claim"));
    NuvoTheme::setButtonKind(m_claim, NuvoButtonKind::Filled);
    connect(m_claim, &QPushButton::clicked, this, [this] { claim(); });
    bottomRow->addWidget(m_claim);

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("预约需求");
    frame.body = m_body;
    frame.actions = { m_refresh };
    frame.bottom = bottom;
    // The claim reports its failures in a dialog of its own.
    frame.showsCommandError = false;
    frame.key = QStringLiteral("companion-request-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    m_state->subscribe(this, [this](const CompanionRequestView &) { render(); });
    render();
}

CompanionRequestPage::~CompanionRequestPage() = default;

// The button is updated before the early returns, so it follows the state whether or not there is
// a booking to show.
void CompanionRequestPage::render()
{
    const CompanionRequestView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, nullptr);
    m_claim->setText(view.buttonLabel());
    m_claim->setEnabled(view.buttonEnabled());
    if (view.request.isLoading() || view.request.hasError() || !view.request.hasValue()) {
        // Forgetting the shown booking forces a rebuild once a value is back, even an equal one:
        // with A on screen, a loading view clears m_shown, and A arriving again goes through
        // details() anew.
        m_shown.reset();
        m_body->show(view.request, [](const CompanionBooking &) -> QWidget * { return nullptr; });
        return;
    }
    // A change of the command state alone also comes here with the same booking; returning keeps
    // the content and its scroll position. The body is checked too, since an equal booking does
    // not help if something other than content is showing.
    if (m_shown && *m_shown == view.request.value() && m_body->shown() == CompanionAsyncView::Shown::content)
        return;
    m_shown = std::make_unique<CompanionBooking>(view.request.value());
    m_body->showContent(details(*m_shown));
}

// Makes a new widget tree on each call. The fixed texts are there for each request, while the
// child badge and the booking's own rules are conditional: 0 children gives no badge, 1 gives it.
QWidget *CompanionRequestPage::details(const CompanionBooking &request) const
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(6);

    auto *trip = requestPanel({});
    trip->addView(new CompanionProviderTripSummary(request));
    column->addWidget(trip);

    auto *needs = requestPanel(QStringLiteral("用户需求"));
    needs->addView(companionBenefitText(QStringLiteral("补充需求在预约生效后查看"), 14, 400, kRequestGrey));
    if (request.children > 0)
        needs->column()->addWidget(new CompanionBadge(QStringLiteral("儿童需监护人同行")), 0, Qt::AlignLeft);
    column->addWidget(needs);

    auto *income = requestPanel(QStringLiteral("预计服务收入"));
    auto *amount = new CompanionBenefitAmount(companionMoney(request.providerIncomeMinor), 32, kRequestGreen);
    amount->setObjectName(QStringLiteral("companion-request-income"));
    income->addView(amount);
    income->addView(companionBenefitText(QStringLiteral("实际结算以已完成的服务与售后处理结果为准。"), 13, 400, kRequestGrey));
    column->addWidget(income);

    auto *rules = requestPanel(QStringLiteral("服务说明"));
    rules->addView(companionBenefitText(
        QStringLiteral("请确认时段可用及服务要求，抢占后将进入用户确认流程。"), CompanionStyle::standard().benefitText));
    if (!request.rules.isEmpty())
        rules->addView(companionBenefitText(request.rules, 13, 400, kRequestGrey, QStringLiteral("companion-request-rules")));
    column->addWidget(rules);

    column->addSpacing(6);
    column->addWidget(new CompanionClaimNote({ QStringLiteral("抢占后等待用户确认，用户支付后预约生效。"),
                                                 QStringLiteral("请确保可以按时提供服务。付款前不展示用户的姓名和电话。") },
        CompanionClaimNote::Tone::green));
    // Takes up spare height, so that short content stays at the top with its panels unstretched.
    column->addStretch(1);

    return companionClaimScroll(content);
}

void CompanionRequestPage::claim()
{
    QPointer<CompanionRequestPage> self(this);
    // The page is passed as a parameter and not captured: a capture would live in the temporary
    // lambda, which is gone when the coroutine resumes, while a parameter is kept in the
    // coroutine's frame. The task runs at once up to its first wait, so self is still valid on the
    // first line.
    fireAndForget([](QPointer<CompanionRequestPage> self) -> QCoro::Task<void> {
        auto claiming = self->m_state->claim();
        const CompanionClaimOutcome outcome = co_await std::move(claiming);
        // The page may have been destroyed during the wait; its members are used past this point,
        // so a null self ends the task.
        if (!self)
            co_return;
        if (outcome.claimed) {
            if (self->m_router)
                self->m_router->replace(AppRoutes::companionClaimProgressPath(self->m_state->requestId()));
            co_return;
        }
        if (!outcome.refusal)
            co_return;
        // The page is the dialog's parent, so destroying the page destroys the dialog with it.
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("companion-claim-refusal"));
        dialog->setTitle(CompanionRequestState::kRefusalTitle);
        dialog->setMessage(*outcome.refusal);
        dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
    }(self));
}

// Registers the claim progress route along with the request's own. The container is kept as a raw
// pointer and must outlive the use of these builders; a missing path parameter becomes an empty
// id.
void CompanionRequestPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/requests/:request_id"), [owner, providers](const RouteState &state) -> QWidget * {
        const QString requestId = state.pathParameter(QStringLiteral("request_id")).value_or(QString());
        return new CompanionRequestPage(std::make_unique<CompanionRequestState>(*providers, requestId), owner);
    });
    router.registerPage(QStringLiteral("/companion/bookings/:booking_id/claim-progress"),
        [owner, providers](const RouteState &state) -> QWidget * {
            const QString bookingId = state.pathParameter(QStringLiteral("booking_id")).value_or(QString());
            return new CompanionClaimProgressPage(std::make_unique<CompanionClaimProgressState>(*providers, bookingId), owner);
        });
}
