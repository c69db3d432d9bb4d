/*
 * Shows one schedule change with its booking and carries out the viewer's decision on it. Each
 * state update runs render(), which picks a read in progress or failed, a notice, or the full
 * details, and skips the rebuild when m_shownKey says the same content is already up. The buttons
 * made by details() call act(), which either hands over to payment or asks in a dialog and then
 * sends the decision through the state holder. Since a rebuild replaces the buttons, their enabled
 * state is fixed when they are made, and a running command is part of the key.
 */
#include "pages/companion/companion_change_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_booking_slots.h"
#include "components/companion/companion_change_texts.h"
#include "components/companion/companion_claim_views.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_scaffold.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_change_detail_state.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QColor kChangeInk(0x22, 0x2B, 0x26);
constexpr QColor kChangeGrey(0x7A, 0x82, 0x7D);
constexpr QColor kChangeGreen(0x1F, 0x6B, 0x45);

// The change's mark beside its status: a calendar sheet on a pale green disc.
class CompanionChangeMark final : public QWidget {
public:
    CompanionChangeMark()
    {
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("companion-change-icon"));
    }

protected:
    // Paints a 40 by 40 disc from a copy of the green at a tenth of its opacity, then the icon in
    // full green. Ten pixels come off each side of the rectangle, leaving the icon a 20 by 20
    // square in the middle.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor disc = kChangeGreen;
        disc.setAlphaF(0.1);
        painter.setBrush(disc);
        painter.drawEllipse(rect());
        NuvoIcons::paint(painter, NuvoIconShape::Calendar, QRectF(rect()).adjusted(10, 10, -10, -10), kChangeGreen);
    }
};

// An empty title gives a panel without a heading, as the status and notice panels use it. The
// caller takes ownership of the parentless panel.
CompanionPanel *changePanel(const QString &title)
{
    auto *panel = new CompanionPanel;
    if (!title.isEmpty())
        panel->addView(companionSectionTitle(title));
    return panel;
}

QString acceptedText(bool accepted)
{
    return accepted ? QStringLiteral("已同意") : QStringLiteral("待确认");
}

} // namespace

CompanionChangeDetailPage::CompanionChangeDetailPage(
    std::unique_ptr<CompanionChangeDetailState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-change-detail-page"));
    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-change-body"));
    // The flag is read when retry is pressed, not when this is connected, so the retry repeats
    // whichever read render() last put in the body.
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] {
        if (m_retryBooking)
            m_state->retryBooking();
        else
            m_state->retryChange();
    });
    m_refresh = companionRefreshAction(this, QStringLiteral("companion-change-refresh"), QStringLiteral("刷新变更"),
        [this] { m_state->refresh(); });

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("行程变更详情");
    frame.body = m_body;
    frame.actions = { m_refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-change-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    m_state->subscribe(this, [this](const CompanionChangeDetailView &) { render(); });
    render();
}

// Defined here because the header only forward declares the state type, which must be complete for
// unique_ptr to delete it.
CompanionChangeDetailPage::~CompanionChangeDetailPage() = default;

// Only "reject" and "accept" have titles of their own; any other decision key gets the title for
// putting the change into effect.
QString CompanionChangeDetailPage::confirmTitle(const QString &decision)
{
    if (decision == QLatin1String("reject"))
        return QStringLiteral("拒绝本次变更？");
    if (decision == QLatin1String("accept"))
        return QStringLiteral("同意本次变更？");
    return QStringLiteral("确认变更生效？");
}

// The scaffold gets the command state on each call, before the early returns below, so progress
// and failures show even when the body stays as it is.
void CompanionChangeDetailPage::render()
{
    using Body = CompanionChangeDetailView::Body;
    const CompanionChangeDetailView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    const Body body = m_state->body();
    if (body == Body::changeRead || body == Body::bookingRead) {
        // Clearing the key makes the next notice or details count as new, even if they equal what
        // was shown before this read.
        m_shownKey.clear();
        // Remembered for the retry handler: true repeats the booking read, false the change read.
        m_retryBooking = body == Body::bookingRead;
        if (m_retryBooking)
            m_body->show(view.booking, [](const CompanionBooking &) -> QWidget * { return nullptr; });
        else
            m_body->show(view.change, [](const CompanionChange &) -> QWidget * { return nullptr; });
        return;
    }
    if (body == Body::mismatch || body == Body::viewerRefused) {
        const QString text = body == Body::mismatch ? CompanionChangeDetailView::kMismatch : CompanionChangeDetailView::kViewerRefused;
        // The notice text serves as its own key. The body must also be showing content, since the
        // key alone does not tell whether the widget is still up.
        if (m_shownKey == text && m_body->shown() == CompanionAsyncView::Shown::content)
            return;
        m_shownKey = text;
        m_body->showContent(notice(text, QStringLiteral("companion-change-notice")));
        return;
    }
    // Both reads are unwrapped from here on, so body() may report a case that gets this far only
    // when change and booking both have values.
    const CompanionChange &change = view.change.value();
    const CompanionBooking &booking = view.booking.value();
    // The shown records and the runner's busy state make the content; anything else changing rebuilds nothing.
    const QString key = QString::number(qHashMulti(0, change.id, change.version, change.status, change.allowedActions.join(u','),
                            change.differenceMinor, booking.version, booking.viewerRole, booking.workflow, booking.productTitle))
        + (view.commandRunning ? u'r' : u'i');
    // The last letter of the key is the busy state: a hash of 1234 gives "1234i" when idle and
    // "1234r" while a command runs. Starting or ending a command therefore rebuilds the content,
    // and this is how the decision buttons get disabled and enabled again.
    if (m_shownKey == key && m_body->shown() == CompanionAsyncView::Shown::content)
        return;
    m_shownKey = key;
    m_body->showContent(details(change, booking, view.commandRunning));
}

// Builds a single panel with the text, held at the top by the stretch. The key names the text
// widget, not the panel.
QWidget *CompanionChangeDetailPage::notice(const QString &text, const QString &key)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    auto *panel = changePanel({});
    panel->addView(companionBenefitText(text, 15, 400, kChangeInk, key));
    column->addWidget(panel);
    column->addStretch(1);
    return content;
}

// Builds the whole scrollable body from top to bottom: status, planned times, cost, both answers,
// then a button per decision. It keeps no pointers to the parts, so an update means building all
// of it again; running only affects whether the buttons can be pressed.
QWidget *CompanionChangeDetailPage::details(const CompanionChange &change, const CompanionBooking &booking, bool running)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(6);

    auto *status = changePanel({});
    auto *statusRow = new QWidget;
    auto *statusLine = new QHBoxLayout(statusRow);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(12);
    statusLine->addWidget(new CompanionChangeMark, 0, Qt::AlignVCenter);
    statusLine->addWidget(companionBenefitText(companionChangeStatus(change.status), 20, 700, kChangeInk,
                              QStringLiteral("companion-change-status")),
        1, Qt::AlignVCenter);
    status->addView(statusRow);
    status->addView(companionBenefitText(companionChangeExplanation(change), 14, 400, kChangeGrey,
        QStringLiteral("companion-change-explanation")));
    // The extra line only informs. Which buttons appear is settled further down by
    // companionChangeDecisions(), which receives the booking too.
    if (booking.workflow != QLatin1String("scheduled_service_v1"))
        status->addView(companionBenefitText(QStringLiteral("当前版本暂不支持此类订单的变更操作，仅可查看已有记录。"), 13,
            400, kChangeGrey, QStringLiteral("companion-change-unsupported")));
    column->addWidget(status);

    auto *plan = changePanel(QStringLiteral("本次变更安排"));
    plan->addView(companionBenefitText(booking.productTitle, 15, 600, kChangeInk, QStringLiteral("companion-change-product")));
    plan->addView(companionBenefitText(QStringLiteral("开始时间 ") + companionTime(change.startAt), 14, 400, kChangeInk,
        QStringLiteral("companion-change-start")));
    plan->addView(companionBenefitText(QStringLiteral("结束时间 ") + companionTime(change.endAt), 14, 400, kChangeInk,
        QStringLiteral("companion-change-end")));
    plan->addView(companionBenefitText(QStringLiteral("服务时长 %1分钟").arg(change.durationMinutes), 14, 400, kChangeInk,
        QStringLiteral("companion-change-duration")));
    // Reason and expiry are optional; without them their lines are left out rather than shown
    // empty.
    if (!change.reason.isEmpty())
        plan->addView(companionBenefitText(QStringLiteral("变更原因：") + change.reason, 14, 400, kChangeInk,
            QStringLiteral("companion-change-reason")));
    if (change.expiresAt)
        plan->addView(companionBenefitText(QStringLiteral("有效至 ") + companionTime(change.expiresAt), 13, 400, kChangeGrey,
            QStringLiteral("companion-change-expires")));
    column->addWidget(plan);

    auto *cost = changePanel(QStringLiteral("费用变化"));
    // The buyer sees the price change, while another viewer role gets the staff pay line if there
    // is one. Without that line the panel has only its heading.
    if (booking.viewerRole == QLatin1String("buyer")) {
        cost->addView(companionBenefitText(companionChangeCostLabel(change, booking), 20, 700, kChangeGreen,
            QStringLiteral("companion-change-cost")));
        // The refund note needs a negative difference and a change that is still open. A
        // differenceMinor of -500 with status "pending" shows it; 500 or 0 does not, nor does -500
        // once the status is something other than "pending" or "ready".
        if (change.differenceMinor < 0 && (change.status == QLatin1String("pending") || change.status == QLatin1String("ready")))
            cost->addView(companionBenefitText(QStringLiteral("双方同意并确认生效后才安排原路退差，到账结果以退款记录为准。"), 13,
                400, kChangeGrey, QStringLiteral("companion-change-refund-note")));
    } else if (const std::optional<QString> pay = companionChangeStaffPayLine(change)) {
        cost->addView(companionBenefitText(*pay, 15, 600, kChangeInk, QStringLiteral("companion-change-staff-pay")));
    }
    column->addWidget(cost);

    auto *answers = changePanel(QStringLiteral("双方确认"));
    answers->addView(companionBenefitText(QStringLiteral("购买人：") + acceptedText(change.buyerAccepted), 14, 400, kChangeInk,
        QStringLiteral("companion-change-buyer")));
    answers->addView(companionBenefitText(QStringLiteral("服务人员：") + acceptedText(change.providerAccepted), 14, 400,
        kChangeInk, QStringLiteral("companion-change-staff")));
    if (change.createdAt)
        answers->addView(companionBenefitText(QStringLiteral("申请时间 ") + companionTime(change.createdAt), 13, 400,
            kChangeGrey, QStringLiteral("companion-change-created")));
    answers->addView(companionBenefitText(QStringLiteral("变更编号 ") + change.id, 13, 400, kChangeGrey,
        QStringLiteral("companion-change-id")));
    column->addWidget(answers);

    // An empty list means the viewer has nothing to decide; the extra gap and the buttons are then
    // left out.
    const QList<CompanionChangeDecision> decisions = companionChangeDecisions(change, booking);
    if (!decisions.isEmpty())
        column->addSpacing(8);
    for (const CompanionChangeDecision &decision : decisions) {
        auto *button = new QPushButton(decision.label);
        button->setObjectName(QStringLiteral("companion-change-") + decision.key);
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Filled);
        // Set once when the button is built. It stays correct because render() rebuilds the
        // content when the busy state changes.
        button->setEnabled(!running);
        // The key is copied because the list of decisions ends with this function, while the click
        // handler lives as long as the button.
        const QString key = decision.key;
        connect(button, &QPushButton::clicked, this, [this, key] { act(key); });
        column->addWidget(button);
    }
    column->addStretch(1);
    return companionClaimScroll(content);
}

// Runs a decision in up to three steps: check that it still applies, ask for confirmation, send
// it. A decision that pays takes a branch of its own and reaches neither the dialog nor decide().
void CompanionChangeDetailPage::act(const QString &decision)
{
    const CompanionChangeDetailView &view = m_state->state();
    // The state is checked again at the click, since it can have moved on after the button was
    // built. This also keeps value() below from being called without a change to show.
    if (view.commandRunning || m_state->body() != CompanionChangeDetailView::Body::content)
        return;
    if (companionChangeDecisionPays(view.change.value(), decision)) {
        payCompanionBooking(this, m_state->changeId());
        m_state->reloadAfterDecision();
        return;
    }
    QPointer<CompanionChangeDetailPage> self(this);
    QPointer<RouteNavigator> navigator = m_router ? m_router->navigatorOf(this) : nullptr;
    // The outer lambda captures nothing and gets its data as parameters, which are copied into the
    // coroutine frame. Captures would be lost once this statement ends, while the coroutine is
    // still waiting for the dialog.
    fireAndForget([](QPointer<CompanionChangeDetailPage> self, QPointer<RouteNavigator> navigator, QString decision) -> QCoro::Task<void> {
        // This lambda may capture, because ask is a local of the outer coroutine and stays alive
        // in its frame until the answer has arrived.
        auto ask = [self, decision]() -> QCoro::Task<bool> {
            // The page may be gone by the time the dialog's turn comes; that counts as a refusal.
            if (!self)
                co_return false;
            // The page is the dialog's parent, so destroying the page also destroys an open
            // dialog.
            auto *dialog = new NuvoAlertDialog(self);
            dialog->setObjectName(QStringLiteral("companion-change-confirm"));
            dialog->setTitle(confirmTitle(decision));
            dialog->setMessage(kConfirmMessage);
            dialog->addAction(QStringLiteral("返回"), NuvoAlertDialog::kCancelled);
            dialog->addAction(QStringLiteral("确认"), NuvoAlertDialog::kConfirmed);
            auto choosing = dialog->choose();
            const std::optional<int> choice = co_await std::move(choosing);
            // An empty choice does not equal kConfirmed, so a dialog closed without pressing a
            // button counts as no.
            co_return choice == NuvoAlertDialog::kConfirmed;
        };
        // Three outcomes are possible: true for confirmed, false for declined, and empty when no
        // answer was given. Only true goes on to send the decision.
        std::optional<bool> yes;
        if (navigator) {
            auto asking = GuardedNavigation::runGuardedModal(navigator, ask);
            yes = co_await std::move(asking);
        } else {
            // A page shown outside a router (its tests) has no navigator to guard the dialog with.
            auto asking = ask();
            yes = co_await std::move(asking);
        }
        // The page is tested first because it can be destroyed while the dialog is open, and the
        // next step reaches through it to the state.
        if (!self || !yes || !*yes)
            co_return;
        // The result is discarded because this coroutine does nothing further with it; render()
        // draws from the state's view alone.
        auto deciding = self->m_state->decide(decision);
        (void)co_await std::move(deciding);
    }(self, navigator, decision));
}

void CompanionChangeDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    // The address is captured by value for a factory that runs each time the route is opened, so
    // the container must outlive the registered route.
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/bookings/:booking_id/changes/:change_id"),
        [owner, providers](const RouteState &state) -> QWidget * {
            // A path parameter that is absent becomes an empty string, so the holder is created in
            // either case and has to cope with an empty id.
            auto holder = std::make_unique<CompanionChangeDetailState>(*providers,
                state.pathParameter(QStringLiteral("booking_id")).value_or(QString()),
                state.pathParameter(QStringLiteral("change_id")).value_or(QString()));
            return new CompanionChangeDetailPage(std::move(holder), owner);
        });
}
