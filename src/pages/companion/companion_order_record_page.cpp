/*
 * Shows one payment, refund or dispute record of a booking, drawn from CompanionOrderRecordState.
 * The constructor builds the fixed frame (loading page, failure page, refresh and back buttons,
 * scaffold) and then subscribes to the state. Each change runs render(), which updates the frame
 * and calls showRecord() only when the record or its querying flag differs from what was last
 * shown. User actions run the other way: refresh, retry and the payment query call the state, and
 * its next change redraws the page. The back button takes both its label and its target from
 * orderRecordBackToBooking().
 */
#include "pages/companion/companion_order_record_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_order_record_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "api/client/failure_text.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_order_record_state.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kOrderRecordFailureIcon = 44;

// Creates the label empty: showRecord() fills in the text once it knows which failure to describe.
NuvoLabel *orderRecordText(int pixelSize, int weight, const QColor &color, const QString &key)
{
    NuvoLabel *label = companionPlainText(QString(), pixelSize, weight, color, key);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// "返回订单" only where the booking is the viewer's own order: always for payments and refunds, for a dispute once
// it loaded and the viewer is its buyer.
bool orderRecordBackToBooking(const CompanionOrderRecordView &view)
{
    if (view.key.kind != CompanionRecordKind::dispute)
        return true;
    // The loading and error tests come first, so value() is read only when the record holds one. A
    // dispute gives false while it loads and also, once loaded, when viewerRole is "provider".
    // render() asks again on every change, so the button can turn from "返回上一页" into "返回订单" when
    // the dispute arrives.
    return !view.record.isLoading() && !view.record.hasError() && view.record.hasValue()
        && view.record.value().booking.viewerRole == QLatin1String("buyer");
}

} // namespace

QString CompanionOrderRecordPage::titleOf(CompanionRecordKind kind)
{
    switch (kind) {
    case CompanionRecordKind::payment:
        return QStringLiteral("付款记录详情");
    case CompanionRecordKind::refund:
        return QStringLiteral("退款记录详情");
    // Disputes leave the switch and share the final return, which also gives the function a result
    // for a value outside the enumerators.
    case CompanionRecordKind::dispute:
        break;
    }
    return QStringLiteral("售后申请详情");
}

CompanionOrderRecordPage::CompanionOrderRecordPage(
    std::unique_ptr<CompanionOrderRecordState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-order-record-page"));
    m_body = new QStackedWidget;

    // Must be the first page added to the stack: showRecord() selects the loading page by index 0,
    // while the other pages are selected by widget.
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new NuvoSpinner(32, 3.0, style.accent), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    m_failure = new QWidget;
    m_failure->setObjectName(QStringLiteral("companion-order-record-failure"));
    auto *failureColumn = new QVBoxLayout(m_failure);
    failureColumn->setContentsMargins(32, 24, 32, 24);
    failureColumn->setSpacing(10);
    failureColumn->addStretch(1);
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::pixmap(NuvoIconShape::Note, style.grey, kOrderRecordFailureIcon, devicePixelRatioF()));
    failureColumn->addWidget(icon, 0, Qt::AlignHCenter);
    m_failureTitle = orderRecordText(17, 600, style.cardTitle.color, QStringLiteral("companion-order-record-failure-title"));
    failureColumn->addWidget(m_failureTitle);
    m_failureText = orderRecordText(14, 400, style.cardLine.color, QStringLiteral("companion-order-record-failure-text"));
    failureColumn->addWidget(m_failureText);
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("companion-order-record-retry"));
    NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
    retry->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.accent, 18));
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_state->reload()); });
    failureColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failureColumn->addStretch(2);
    m_body->addWidget(m_failure);

    m_refresh = companionRefreshAction(this, QStringLiteral("companion-order-record-refresh"), QStringLiteral("刷新记录"),
        [this] {
            // render() also disables the button while a query runs; this test keeps a reload from
            // starting if the callback is reached in that time anyway.
            if (!m_state->state().querying)
                fireAndForget(m_state->reload());
        });

    m_back = new QPushButton;
    m_back->setObjectName(QStringLiteral("companion-order-record-back"));
    NuvoTheme::setButtonKind(m_back, NuvoButtonKind::Outlined);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QPushButton::clicked, this, [this] { goBack(); });
    auto *bottom = new QWidget;
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(16, 8, 16, 12);
    bottomColumn->addWidget(m_back);

    CompanionScaffoldOptions options;
    // Read through m_state because the state parameter was moved from in the initializer list. The
    // title is set once, so it relies on the record kind staying the same for the life of the
    // page.
    options.title = titleOf(m_state->state().key.kind);
    options.body = m_body;
    options.actions = { m_refresh };
    options.bottom = bottom;
    options.showsCommandError = true;
    options.key = QStringLiteral("companion-order-record-scaffold");
    m_scaffold = new CompanionScaffold(std::move(options));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // Subscribing and the first render() come last because render() uses the scaffold, both
    // buttons and the stack pages without null checks. The direct call draws the current state
    // without waiting for a change.
    m_state->subscribe(this, [this](const CompanionOrderRecordView &) { render(); });
    render();
}

// Defined here because destroying the unique_ptr needs the complete CompanionOrderRecordState,
// which the header only forward declares.
CompanionOrderRecordPage::~CompanionOrderRecordPage() = default;

void CompanionOrderRecordPage::render()
{
    const CompanionOrderRecordView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    m_refresh->setEnabled(!view.querying);
    m_back->setText(orderRecordBackToBooking(view) ? QStringLiteral("返回订单") : QStringLiteral("返回上一页"));
    // Rebuilding the content creates a new scroll area and so loses the scroll position; a change
    // of only the command state or the notice must not cause that. The querying flag counts
    // because it is copied into the content's actions. m_recordShown forces the first pass, when
    // the default m_shownRecord might already equal the state's record.
    if (!m_recordShown || !(m_shownRecord == view.record) || m_shownQuerying != view.querying) {
        m_recordShown = true;
        m_shownRecord = view.record;
        m_shownQuerying = view.querying;
        showRecord();
    }
    // The serial, not the text, decides whether a notice is new, so the same words can show twice.
    // With m_noticeShown at 3, a render with serial 3 stays silent and serial 4 shows its toast;
    // serial 4 with an empty text shows nothing and leaves m_noticeShown at 3.
    if (view.noticeSerial != m_noticeShown && !view.notice.isEmpty()) {
        m_noticeShown = view.noticeSerial;
        NuvoToast::show(this, view.notice, std::nullopt, CompanionOrderRecordState::kNoticeDuration);
    }
}

void CompanionOrderRecordPage::showRecord()
{
    const CompanionOrderRecordView &view = m_state->state();
    // The old content goes first, whatever the new record holds. It is deleted later rather than
    // at once because a button inside it may have started the state change that led here, and its
    // click handler would still be running.
    if (m_content) {
        m_body->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    // Loading is tested before error and value, so a record that reports loading shows the spinner
    // whatever else it carries.
    if (view.record.isLoading()) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (view.record.hasError()) {
        const std::exception_ptr error = view.record.error();
        const bool unavailable = companionRecordIsUnavailable(error);
        m_failureTitle->setText(unavailable ? QStringLiteral("当前记录不可用") : QStringLiteral("暂时无法加载记录"));
        // The leading :: is needed: inside this class a plain failureText would find the member
        // function of that name and not the free one.
        m_failureText->setText(unavailable ? QStringLiteral("该记录不存在、已不可访问，或不属于当前订单。请返回订单核对。")
                                           : ::failureText(error, FailureTextDomain::companion));
        m_body->setCurrentWidget(m_failure);
        return;
    }
    if (!view.record.hasValue())
        return;
    CompanionOrderRecordActions actions;
    actions.querying = view.querying;
    actions.queryPayment = [this] { fireAndForget(m_state->queryPayment()); };
    // Copied because view refers to state that may have changed by the time the link is clicked.
    const QString bookingId = view.key.bookingId;
    actions.openPayment = [this, bookingId](const QString &paymentId) {
        if (m_router)
            fireAndForget(GuardedNavigation::pushGuarded(
                m_router->navigatorOf(this), AppRoutes::companionPaymentDetailPath(bookingId, paymentId)));
    };
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-order-record-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(companionOrderRecordContent(view.record.value(), actions));
    m_content = scroll;
    m_body->addWidget(m_content);
    m_body->setCurrentWidget(m_content);
}

QString CompanionOrderRecordPage::failureTitle() const
{
    // The labels keep their last text after the page moves on, so the visible stack page decides
    // whether that text still counts.
    return m_body->currentWidget() == m_failure ? m_failureTitle->text() : QString();
}

QString CompanionOrderRecordPage::failureText() const
{
    return m_body->currentWidget() == m_failure ? m_failureText->text() : QString();
}

void CompanionOrderRecordPage::goBack()
{
    if (!m_router)
        return;
    const CompanionOrderRecordView &view = m_state->state();
    // Evaluated at the click, against the state of that moment. For a payment or refund it goes to
    // the booking itself; for a dispute seen by someone other than the buyer it tries pop() and
    // falls back to the bookings list when pop() returns false.
    if (orderRecordBackToBooking(view)) {
        m_router->go(AppRoutes::companionBookingPath(view.key.bookingId));
        return;
    }
    if (!m_router->pop())
        m_router->go(QStringLiteral("/companion/bookings"));
}
