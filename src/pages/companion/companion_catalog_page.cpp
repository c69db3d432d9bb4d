/*
 * Builds the catalog widgets once in the constructor and afterwards redraws them from the view
 * that the state holder publishes. render() compares that view with the copy in m_shown and
 * refills only the status or product section that differs, so a running command updates the
 * scaffold without rebuilding the rows. Clicks leave through push(), while retries and pull to
 * refresh go back to the holder. The route factories at the end create this page and also the
 * bookings list.
 */
#include "pages/companion/companion_catalog_page.h"

#include "api/companion/companion_product.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_booking_slots.h"
#include "components/companion/companion_catalog_views.h"
#include "components/companion/companion_claim_views.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/route_state.h"
#include "pages/companion/companion_booking_actions_maker.h"
#include "pages/companion/companion_bookings_list_page.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_bookings_list_state.h"
#include "viewmodels/companion/companion_catalog_state.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The panel is made without a parent, so the caller must put it in a layout or hand it to a view
// that takes it. The key becomes its object name.
CompanionPanel *catalogNotice(const QString &text, const QString &key)
{
    auto *panel = new CompanionPanel;
    panel->setObjectName(key);
    panel->addView(companionProviderText(text, CompanionStyle::standard().cardLine));
    return panel;
}

} // namespace

CompanionCatalogPage::CompanionCatalogPage(
    std::unique_ptr<CompanionCatalogState> state, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-catalog-page"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(6);
    // Decided once here: render() does not revisit this notice, so it stays for the life of the
    // page.
    if (m_state->requoteBookingId())
        column->addWidget(catalogNotice(CompanionCatalogState::kRequoteNotice, QStringLiteral("catalog-requote-notice")));
    m_status = new CompanionAsyncView;
    m_status->setObjectName(QStringLiteral("catalog-status"));
    connect(m_status, &CompanionAsyncView::retryRequested, this, [this] { m_state->reloadStatus(); });
    column->addWidget(m_status);
    m_catalog = new CompanionAsyncView;
    m_catalog->setObjectName(QStringLiteral("catalog-products"));
    connect(m_catalog, &CompanionAsyncView::retryRequested, this, [this] { m_state->reloadCatalog(); });
    column->addWidget(m_catalog);
    // The stretch takes the spare height, which keeps short sections at the top instead of
    // spreading them.
    column->addStretch(1);

    m_bookings = new QToolButton;
    m_bookings->setObjectName(QStringLiteral("catalog-bookings"));
    m_bookings->setIcon(NuvoIcons::icon(NuvoIconShape::Note, CompanionStyle::standard().cardTitle.color, 22));
    m_bookings->setIconSize(QSize(22, 22));
    m_bookings->setToolTip(nuvoPlainToolTip(QStringLiteral("我的预约")));
    m_bookings->setAccessibleName(QStringLiteral("我的预约"));
    m_bookings->setAutoRaise(true);
    m_bookings->setCursor(Qt::PointingHandCursor);
    connect(m_bookings, &QToolButton::clicked, this, [this] { push(CompanionCatalogState::kBookingsLocation); });

    CompanionScaffoldOptions frame;
    frame.title = m_state->title();
    frame.body = companionClaimScroll(content);
    frame.actions = { m_bookings };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-catalog-scaffold");
    frame.navigation = m_navigation;
    // The desktop's pull to refresh.
    frame.refresh = [this] { pullToRefresh(); };
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    m_state->subscribe(this, [this](const CompanionCatalogView &) { render(); });
    // While m_shown is empty both sections count as changed, so the first drawing fills them
    // whatever the holder contains.
    render();
    // After the first frame, while still shown: the catalog is read anew on every visit.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            m_state->shown();
    });
}

// Defined here because the header only forward declares the types behind m_state and m_shown, and
// unique_ptr needs them complete to delete them.
CompanionCatalogPage::~CompanionCatalogPage() = default;

void CompanionCatalogPage::render()
{
    const CompanionCatalogView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    const bool statusSame = m_shown && m_shown->status == view.status;
    // Equal products still count as changed when sales open or close, because labels and reserve
    // targets are worked out while the rows are built. With the same list and salesOpen() going
    // from false to true, productsSame is false and the rows are made again.
    const bool productsSame = m_shown && m_shown->products == view.products && m_shown->salesOpen() == view.salesOpen();
    if (!statusSame) {
        // Open sales show nothing; closed sales (also a status still loading or failed) their notice or state.
        m_status->setVisible(!view.salesOpen());
        m_status->show(view.status, [](const CompanionStatus &) -> QWidget * {
            return catalogNotice(CompanionCatalogState::kSalesClosed, QStringLiteral("catalog-sales-closed"));
        });
    }
    if (!productsSame) {
        m_catalog->show(view.products,
            [this](const CompanionPage<CompanionProduct> &page) -> QWidget * { return products(page.items); });
    }
    // Stored last, since the comparisons above need the previous view. It is a copy, so later
    // changes in the holder do not alter what the next comparison sees.
    m_shown = std::make_unique<CompanionCatalogView>(view);
}

// Returns a parentless widget for the async view to show: the empty notice for no items, otherwise
// a column with one panel per product in the order received.
QWidget *CompanionCatalogPage::products(const QList<CompanionProduct> &items)
{
    if (items.isEmpty())
        return catalogNotice(CompanionCatalogState::kEmpty, QStringLiteral("catalog-empty"));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const CompanionProduct &product : items) {
        const std::optional<QString> target = m_state->reserveTarget(product);
        // A product without a target gives the panel false and an empty location, which push()
        // ignores. The location is copied into the lambda because target ends with this pass of
        // the loop.
        column->addWidget(companionCatalogProductPanel(product, CompanionCatalogState::reserveLabel(product), target.has_value(),
            [this, location = target.value_or(QString())] { push(location); }));
    }
    return list;
}

// Does nothing when the navigation object is gone or the location is empty. Otherwise the
// navigator is looked up at click time for this widget, and the push runs as a task that is not
// waited for.
void CompanionCatalogPage::push(const QString &location)
{
    if (!m_navigation || location.isEmpty())
        return;
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation->navigatorOf(this), location));
}

// Lets one refresh run at a time: the flag is set before the task starts and cleared after it
// finishes, so pulls in between return at once.
void CompanionCatalogPage::pullToRefresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    QPointer<CompanionCatalogPage> self(this);
    // The lambda captures nothing and takes the page as a parameter: parameters are copied into
    // the coroutine frame, while captures would end with this local lambda when the function
    // returns.
    auto refreshing = [](QPointer<CompanionCatalogPage> page) -> QCoro::Task<void> {
        auto refresh = page->m_state->refresh();
        co_await std::move(refresh);
        // The page can be destroyed during the wait; the QPointer is null then and the flag must
        // not be touched.
        if (page)
            page->m_refreshing = false;
    };
    fireAndForget(refreshing(self));
}

void CompanionCatalogPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> owner(router.pageNavigation());
    // The factories run after this function has returned, so they capture the container's address
    // by value. The container must outlive the registered routes.
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion"), [owner, providers](const RouteState &state) -> QWidget * {
        return new CompanionCatalogPage(
            std::make_unique<CompanionCatalogState>(*providers, state.queryValue(QStringLiteral("requote_booking_id"))), owner);
    });
    router.registerPage(QStringLiteral("/companion/bookings"), [owner, providers](const RouteState &state) -> QWidget * {
        auto holder = std::make_unique<CompanionBookingsListState>(
            *providers, state.queryValue(QStringLiteral("scope")), state.queryValue(QStringLiteral("status_group")));
        // The booking actions of the claimable rows are placed by the maker of the booking actions.
        CompanionBookingSlots slots;
        slots.actions = companionBookingActionsMaker(*providers, owner);
        return new CompanionBookingsPage(std::move(holder), std::move(slots), owner);
    });
}
