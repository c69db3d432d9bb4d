/*
 * Shows one booking and keeps it up to date. A change of the state's view arrives in render(),
 * which compares it with what was last drawn and redraws the bottom bar, the body, both or
 * neither. The body is a scroll of sections in the order given by companionBookingRows(). The
 * cancellation and in-page action views are made once through the slots and carried from one body
 * to the next, so they must be moved out before an old body goes. Taps go back to the state or
 * through open() to the router.
 */
#include "pages/companion/companion_booking_detail_page.h"

#include "api/companion/companion_booking.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_booking_actions.h"
#include "components/companion/companion_booking_sections.h"
#include "components/companion/companion_booking_sections_panels.h"
#include "components/companion/companion_booking_sections_style.h"
#include "components/companion/companion_cancellation_section.h"
#include "components/companion/companion_scaffold.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_booking_actions_maker.h"
#include "pages/companion/companion_cancellation_maker.h"
#include "platform/lifecycle/app_foreground.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/companion/companion_providers.h"
#include "utils/clock.h"
#include "viewmodels/companion/companion_booking_detail_rows.h"
#include "viewmodels/companion/companion_booking_detail_state.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton *detailTextButton(const QString &text, const QString &key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    return button;
}

// The whole string must be a number: "42" gives 42, while "42a", an empty string or a missing id
// gives none.
std::optional<qint64> detailStaffUserId(const CompanionBooking &booking)
{
    if (!booking.providerUserId)
        return std::nullopt;
    bool ok = false;
    const qint64 id = booking.providerUserId->toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

CompanionBookingDetailPage::CompanionBookingDetailPage(std::unique_ptr<CompanionBookingDetailState> state,
    CompanionBookingSlots slots, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
    , m_slots(std::move(slots))
{
    setObjectName(QStringLiteral("companion-booking-detail-page"));
    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-booking-detail-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->retry(); });
    // Starts empty; renderBottom() adds the action bar to its column once there is a settled
    // booking.
    m_bottom = new QWidget;
    m_bottom->setObjectName(QStringLiteral("companion-booking-detail-bottom"));
    m_bottomColumn = new QVBoxLayout(m_bottom);
    m_bottomColumn->setContentsMargins(0, 0, 0, 0);

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("订单详情");
    frame.body = m_body;
    frame.bottom = m_bottom;
    // F5 stands in for the pull to refresh.
    frame.actions.append(companionRefreshAction(this, QStringLiteral("companion-booking-detail-refresh"), QStringLiteral("刷新订单"),
        [this] { fireAndForget(m_state->refresh()); }));
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-booking-detail-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    connect(m_state.get(), &CompanionBookingDetailState::notice, this, [this](const QString &text) { NuvoToast::show(this, text); });
    connect(m_state.get(), &CompanionBookingDetailState::errorDialogRequested, this, [this](const QString &text) {
        // After the current frame, and only while the page is still there.
        QTimer::singleShot(0, this, [this, text] { showErrorDialog(text); });
    });
    // These signals report changes only; the starting value is handed to the state in
    // registerPages().
    AppForeground &foreground = AppForeground::instance();
    connect(&foreground, &AppForeground::resumed, this, [this] { m_state->setForeground(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { m_state->setForeground(false); });
    // Comes last because render() uses the scaffold, the body and the bottom made above.
    m_state->subscribe(this, [this](const CompanionBookingDetailView &) { render(); });
}

CompanionBookingDetailPage::~CompanionBookingDetailPage() = default;

void CompanionBookingDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    // The route factory keeps this address, so the container must live as long as the router can
    // build pages.
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/bookings/:booking_id"), [owner, providers](const RouteState &route) -> QWidget * {
        // The state needs to ask whether its page is on top, yet it is built before the page. This
        // shared pointer closes the gap: it is empty at first, so the question is answered with
        // false, and it is filled as soon as the page exists.
        auto page = std::make_shared<QPointer<QWidget>>();
        const auto onTop = [owner, page] { return owner && *page && owner->currentPage() == page->data(); };
        auto state = std::make_unique<CompanionBookingDetailState>(*providers,
            route.pathParameter(QStringLiteral("booking_id")).value_or(QString()), *providers->read(companionBookingClockProvider), onTop,
            AppForeground::instance().isInForeground());
        CompanionBookingSlots slots;
        slots.actions = companionBookingActionsMaker(*providers, owner);
        slots.cancellation = companionCancellationMaker(*providers);
        auto *built = new CompanionBookingDetailPage(std::move(state), std::move(slots), owner);
        *page = built;
        return built;
    });
}

// Title and command state go to the scaffold on every call; the costlier parts below are redrawn
// only where something they show has changed.
void CompanionBookingDetailPage::render()
{
    const CompanionBookingDetailView &view = m_state->state();
    m_scaffold->appBar()->setTitle(view.title());
    // A failure that is not meant for the banner is passed as null, which leaves the scaffold
    // without one.
    m_scaffold->setCommandState(view.commandRunning, view.showsBanner() ? view.commandFailure : nullptr);
    const AsyncValue<CompanionBooking> shown = view.shown();
    const bool compact = compactCosts();
    // The cost layout depends on the window width and not on the view, so an equal view alone is
    // not enough to stop here.
    if (m_shown && *m_shown == view && m_shownCompact == compact)
        return;
    // The bar depends on fewer fields than the body. If just the list of changes is loaded again,
    // the body is redrawn and the bar is left alone.
    const bool bottomChanged = !m_shown || m_shown->settled() != view.settled() || m_shown->booking.maybeValue() != view.booking.maybeValue()
        || m_shown->commandRunning != view.commandRunning;
    const bool bodyChanged = !m_shown || m_shown->shown() != shown || m_shown->changes != view.changes || m_shownCompact != compact
        || m_shown->commandRunning != view.commandRunning;
    // Stored after both comparisons, which need the old record, and before any drawing, so that a
    // nested call to render() with the same view finds it already recorded and returns.
    m_shown = std::make_unique<CompanionBookingDetailView>(view);
    m_shownCompact = compact;
    if (bottomChanged)
        renderBottom(view);
    if (!bodyChanged)
        return;
    if (shown.isLoading() || shown.hasError() || !shown.hasValue()) {
        // A child widget is deleted with its parent, so the kept views leave the old content
        // before the async view replaces it. Clearing the scroll pointer then makes showSections()
        // build a new one.
        parkKeptViews();
        m_sectionsScroll = nullptr;
        m_body->show(shown, [](const CompanionBooking &) -> QWidget * { return nullptr; });
        return;
    }
    showSections(view);
}

// Moves the cancellation and in-page action views, hidden, to the page itself, where they keep
// their contents until fillSections() places them again. Views not yet made or already parked are
// skipped.
void CompanionBookingDetailPage::parkKeptViews()
{
    for (QWidget *kept : { m_cancellation.data(), m_pageActions.data() }) {
        if (kept && kept->parentWidget() != this) {
            kept->hide();
            kept->setParent(this);
        }
    }
}

// An existing bar gets the new booking in place, and the first settled booking creates one. While
// the booking is not settled the bar is hidden but not discarded, so it returns with its state.
void CompanionBookingDetailPage::renderBottom(const CompanionBookingDetailView &view)
{
    QWidget *bar = nullptr;
    if (view.settled() && m_barActions) {
        // The slot returns a plain widget, so the type is checked; a widget of another type stays
        // as it was made.
        if (auto *actions = dynamic_cast<CompanionBookingActions *>(m_barActions.data()))
            actions->setBooking(view.booking.value());
        bar = m_barActions;
    } else if (view.settled() && m_slots.actions) {
        m_barActions = m_slots.actions(view.booking.value(), CompanionActionsForm::Bar, nullptr, m_bottom);
        if (m_barActions)
            m_bottomColumn->addWidget(m_barActions);
        bar = m_barActions;
    }
    m_bottom->setVisible(bar != nullptr);
    // Without a bar the frame's white strip under the body goes too.
    if (QWidget *strip = m_scaffold->findChild<QWidget *>(QStringLiteral("companion-scaffold-bottom")))
        strip->setVisible(bar != nullptr);
}

void CompanionBookingDetailPage::showSections(const CompanionBookingDetailView &view)
{
    // If the sections are what the body shows now, they are filled again in place, which keeps the
    // scroll area and lets the kept views stay where they are.
    if (m_sectionsScroll && m_body->shown() == CompanionAsyncView::Shown::content && m_body->content() == m_sectionsScroll) {
        fillSections(view);
        return;
    }
    // The kept views may still sit in an older content widget; parking them first lets
    // fillSections() move them into the new one.
    parkKeptViews();
    m_sectionsContent = new QWidget;
    m_sectionsContent->setObjectName(QStringLiteral("companion-booking-sections"));
    m_sectionsColumn = new QVBoxLayout(m_sectionsContent);
    m_sectionsColumn->setContentsMargins(16, 16, 16, 16);
    m_sectionsColumn->setSpacing(6);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-booking-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content already has its layout here, which QScrollArea needs to size the widget it takes
    // over.
    scroll->setWidget(m_sectionsContent);
    m_sectionsScroll = scroll;
    fillSections(view);
    m_body->showContent(scroll);
}

// Empties the column and fills it again row by row. The view must hold a value, which render() has
// checked before coming here. The id is copied into the handlers, as they run after this method.
void CompanionBookingDetailPage::fillSections(const CompanionBookingDetailView &view)
{
    const CompanionBooking booking = view.shown().value();
    const QString id = m_state->bookingId();
    QWidget *content = m_sectionsContent;
    QVBoxLayout *column = m_sectionsColumn;
    // The kept views stay in the content (a new parent would hide them and drop the focus); the rest is made anew.
    while (QLayoutItem *item = column->takeAt(0)) {
        QWidget *widget = item->widget();
        if (widget && widget != m_cancellation && widget != m_pageActions) {
            // Out of the tree now, deleted later: the widget may be the sender of the signal being handled.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the item over, so it is deleted here. That does not delete the widget it
        // stood for, which is what lets the kept views survive.
        delete item;
    }
    // A section that returns null simply gets no place in the column.
    const auto add = [column](QWidget *widget) {
        if (widget)
            column->addWidget(widget);
    };
    // The order on screen is the order of these rows. Provider and fees each have two row kinds
    // that draw the same section, differing only in where they stand.
    for (const CompanionBookingRow row : companionBookingRows(booking)) {
        switch (row) {
        case CompanionBookingRow::status:
            add(companionBookingStatusSection(booking));
            break;
        case CompanionBookingRow::providerAboveSummary:
        case CompanionBookingRow::providerBelowSummary:
            // The profile is read without a test, so companionBookingRows() must give a provider
            // row only for a booking that has one.
            add(companionProviderSection(detailStaffUserId(booking), *booking.providerProfile));
            break;
        case CompanionBookingRow::summary:
            add(companionBookingSummarySection(booking));
            break;
        case CompanionBookingRow::feesAboveActions:
        case CompanionBookingRow::feesBelowActions:
            add(companionBookingFeePanel(booking, compactCosts()));
            break;
        case CompanionBookingRow::meeting:
            add(companionBookingMeetingPanel(booking, [this, id] { open(AppRoutes::companionMessagesPath(id)); }));
            break;
        case CompanionBookingRow::lifecycle:
            add(companionOrderLifecycle(booking, m_state->now()));
            break;
        case CompanionBookingRow::cancellation:
            // One block for the page's booking, carried into each new body with the new read: what the user typed
            // and a request body kept for its retry survive the rebuilds.
            if (m_cancellation) {
                if (m_cancellation->parentWidget() != content)
                    m_cancellation->setParent(content);
                if (auto *section = dynamic_cast<CompanionCancellationSection *>(m_cancellation.data()))
                    section->setBooking(booking);
            } else if (m_slots.cancellation) {
                m_cancellation = m_slots.cancellation(booking, content);
            }
            if (m_cancellation) {
                m_cancellation->setObjectName(QStringLiteral("cancellations-") + id);
                add(m_cancellation);
                // Runs for a view just made as well as for a carried one, after it has its booking
                // and its place in the column.
                if (auto *section = dynamic_cast<CompanionCancellationSection *>(m_cancellation.data()))
                    section->render();
            }
            break;
        case CompanionBookingRow::actions:
            if (m_pageActions) {
                if (m_pageActions->parentWidget() != content)
                    m_pageActions->setParent(content);
                if (auto *actions = dynamic_cast<CompanionBookingActions *>(m_pageActions.data()))
                    actions->setBooking(booking);
            } else if (m_slots.actions) {
                // A new view gets the booking on creation; a carried one got it through
                // setBooking() above.
                m_pageActions = m_slots.actions(booking, CompanionActionsForm::InPage, nullptr, content);
            }
            if (m_pageActions) {
                add(m_pageActions);
                // The view decides whether it has anything to show.
                m_pageActions->show();
            }
            break;
        case CompanionBookingRow::rules:
            add(companionBookingRulesPanel(booking));
            break;
        case CompanionBookingRow::disputes:
            add(companionDisputesSection(booking.disputes, booking.viewerRole == QLatin1String("buyer"),
                [this, id](const QString &dispute) { open(AppRoutes::companionDisputeDetailPath(id, dispute)); }));
            break;
        case CompanionBookingRow::payments:
            add(companionBookingPaymentsPanel(booking.paymentAttempts,
                [this, id](const QString &attempt) { open(AppRoutes::companionPaymentDetailPath(id, attempt)); }));
            break;
        case CompanionBookingRow::refunds:
            add(companionBookingRefundsPanel(
                booking.refunds, [this, id](const QString &refund) { open(AppRoutes::companionRefundDetailPath(id, refund)); }));
            break;
        case CompanionBookingRow::replacements: {
            QPushButton *button = detailTextButton(QStringLiteral("人员替换确认"), QStringLiteral("booking-replacements"));
            // The id is one query value: "&" or "=" inside it must not add parameters of their own.
            connect(button, &QPushButton::clicked, this, [this, id] {
                // For example, the id "7&x=1" is sent as "7%26x%3D1" and reads back as that one
                // id.
                open(QStringLiteral("/companion/replacements?booking_id=") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
            });
            add(button);
            break;
        }
        case CompanionBookingRow::changes:
            add(changesList(view));
            break;
        case CompanionBookingRow::review:
            add(companionBookingReviewPanel(booking));
            break;
        case CompanionBookingRow::timeline:
            add(companionBookingTimelinePanel(booking));
            break;
        case CompanionBookingRow::help: {
            QPushButton *button = detailTextButton(QStringLiteral("求助与平台客服"), QStringLiteral("booking-help"));
            connect(button, &QPushButton::clicked, this, [this] { open(QStringLiteral("/mine/help")); });
            add(button);
            break;
        }
        }
    }
    column->addStretch(1);
    // A kept view the new record has no row for takes no room.
    for (QWidget *kept : { m_cancellation.data(), m_pageActions.data() }) {
        // An index below 0 means that the view was taken out at the start and no row put it back.
        if (kept && kept->parentWidget() == content && column->indexOf(kept) < 0)
            kept->hide();
    }
}

// The changes have an async view of their own, so their loading or failure leaves the rest of the
// booking readable, and its retry asks for the changes alone.
QWidget *CompanionBookingDetailPage::changesList(const CompanionBookingDetailView &view)
{
    auto *changes = new CompanionAsyncView;
    changes->setObjectName(QStringLiteral("booking-changes-async"));
    connect(changes, &CompanionAsyncView::retryRequested, this, [this] { m_state->retryChanges(); });
    const QString id = m_state->bookingId();
    changes->show(view.changes, [this, id](const CompanionPage<CompanionChange> &page) {
        return companionBookingChangesList(page, [this, id](const QString &change) { open(AppRoutes::companionChangeDetailPath(id, change)); });
    });
    return changes;
}

bool CompanionBookingDetailPage::compactCosts() const
{
    // Large text on a narrow window: 14 px text drawn above 20 px.
    const qreal scale = qreal(CompanionBookingSectionsStyle::standard().body.font.pixelSize()) / 14.0;
    // The factor 14 cancels out, so the body font's pixel size is what counts: 18 px stays in the
    // normal layout, 21 px passes the limit if the window is also narrow. A width of 0 does not
    // count as narrow.
    return width() > 0 && width() < CompanionBookingSectionsStyle::standard().costStackWidth && 14.0 * scale > 20.0;
}

void CompanionBookingDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing redraws only when it crosses the point where the cost layout changes, and not
    // before the first render().
    if (m_shown && m_shownCompact != compactCosts())
        render();
}

// The signal goes out even without a router; the push needs one.
void CompanionBookingDetailPage::open(const QString &location)
{
    Q_EMIT opened(location);
    if (m_router)
        fireAndForget(m_router->push(location));
}

// Shows the failure in a dialog and waits for it to close. Pointer and text are coroutine
// parameters, so their copies live in its frame after this method has returned.
void CompanionBookingDetailPage::showErrorDialog(const QString &text)
{
    QPointer<CompanionBookingDetailPage> self(this);
    fireAndForget([](QPointer<CompanionBookingDetailPage> self, QString text) -> QCoro::Task<void> {
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("companion-booking-error-dialog"));
        dialog->setTitle(CompanionBookingDetailState::kErrorDialogTitle);
        dialog->setMessage(text);
        dialog->addAction(QStringLiteral("知道了"), NuvoAlertDialog::kConfirmed);
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
        // The state learns of the closing only after the wait, and only if the page, which owns
        // the state, still exists.
        if (self)
            self->m_state->errorDialogClosed();
    }(self, text));
}
