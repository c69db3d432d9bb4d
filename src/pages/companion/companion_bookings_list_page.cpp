/*
 * Shows a person's companion bookings, either as one tab per status group or, when the state is
 * claimable, as a single list without tabs. The constructor picks that layout, wraps it in a
 * scaffold and then subscribes to the state. makeTab builds a paged list over the state's store
 * for one group and files it, with its card delegate if it has one, under the group key. State
 * changes reach the scaffold only as command progress and failure; the rows come from the stores.
 * A press on a card's button goes through open, which hands the state a location and a way to push
 * it.
 */
#include "pages/companion/companion_bookings_list_page.h"

#include "api/companion/companion_booking.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/companion/companion_booking_card_delegate.h"
#include "components/companion/companion_bookings_list_row.h"
#include "components/companion/companion_scaffold.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_bookings_list_state.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both arguments are taken by value, so the coroutine frame owns them while it is suspended. The
// result of the push is dropped, which gives the plain Task<void> that open hands to the state.
QCoro::Task<void> bookingsListPushAndWait(QPointer<RouteNavigator> navigator, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(std::move(navigator), std::move(location));
    (void)co_await std::move(pushing);
}

} // namespace

// The state and slots are moved into members first because makeTab reads both while the body is
// being built, and the body must exist before the scaffold options are filled.
CompanionBookingsPage::CompanionBookingsPage(std::unique_ptr<CompanionBookingsListState> state, CompanionBookingSlots slots,
    QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_state(std::move(state))
    , m_slots(std::move(slots))
{
    setObjectName(QStringLiteral("companion-bookings-page"));
    QWidget *body = nullptr;
    if (m_state->claimable()) {
        body = makeTab(CompanionBookingsListState::kAll);
    } else {
        QStringList labels;
        for (const CompanionStatusGroup &group : CompanionBookingsListState::statusGroups())
            labels.append(group.label);
        // The tab view keeps this builder and can call it after construction, so the page is held
        // weakly and a call after its end yields no widget.
        QPointer<CompanionBookingsPage> self(this);
        m_tabs = new NuvoSecondaryTabView(labels, [self](int index) -> QWidget * {
            return self ? self->makeTab(CompanionBookingsListState::statusGroups().value(index).key) : nullptr;
        }, CompanionBookingsListState::groupIndex(m_state->initial()));
        m_tabs->setObjectName(QStringLiteral("companion-bookings-tabs"));
        connect(m_tabs, &NuvoSecondaryTabView::currentChanged, this,
            [this](int index) { m_state->select(CompanionBookingsListState::statusGroups().value(index).key); });
        body = m_tabs;
    }

    // The page connects no click itself: the button goes to the scaffold both as an action and as
    // refreshButton, next to the refresh callback.
    QToolButton *refresh = companionRefreshButton(QStringLiteral("刷新预约"), QStringLiteral("companion-bookings-refresh"));

    CompanionScaffoldOptions frame;
    frame.title = m_state->title();
    frame.body = body;
    frame.actions = { refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-bookings-scaffold");
    frame.refresh = [this] { fireAndForget(m_state->refresh()); };
    frame.refreshButton = refresh;
    frame.navigation = m_navigation;
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // The explicit render applies the current state at once instead of relying on a first
    // notification.
    m_state->subscribe(this, [this](const CompanionBookingsListView &) { render(); });
    render();
}

CompanionBookingsPage::~CompanionBookingsPage() = default;

// Null for a group whose tab has not been built, and again once that list is destroyed, since the
// map holds weak pointers.
NuvoPagedListBase *CompanionBookingsPage::list(const QString &group) const
{
    return m_lists.value(group).data();
}

// Also null for the claimable list, whose rows are widgets and have no delegate.
CompanionBookingCardDelegate *CompanionBookingsPage::cards(const QString &group) const
{
    return m_cards.value(group).data();
}

void CompanionBookingsPage::render()
{
    const CompanionBookingsListView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
}

QWidget *CompanionBookingsPage::makeTab(const QString &group)
{
    // value() gives a default group for an index out of range; an empty key ends here with no
    // widget and no map entry.
    if (group.isEmpty())
        return nullptr;
    NuvoPagedListOptions<CompanionBooking> options;
    options.store = m_state->tab(group);
    options.keyOf = [](const CompanionBooking &booking) { return booking.id; };
    options.emptyLabel = CompanionBookingsListState::emptyText(m_state->scope(), group);
    options.showFailures = true;
    options.embedded = false;
    options.padding = QMargins(16, 8, 16, 16);
    options.itemData = [](const CompanionBooking &booking, int role) -> QVariant {
        // The row's text is the title, a space and the status label, so "A" with status "B" reads
        // "A B". Other roles give an invalid QVariant.
        if (role == Qt::DisplayRole)
            return QString(booking.productTitle + QLatin1Char(' ') + booking.statusLabel());
        return {};
    };
    CompanionBookingCardDelegate *cards = nullptr;
    if (m_state->claimable()) {
        // Live controls in every row: the booking's actions under the tab's guard, and no open button.
        ActionGuard *guard = m_state->guard(group);
        // The slots are copied so that the builder needs no pointer to the page. The guard is a
        // raw pointer shared by the rows of this list, so it must outlive them.
        const CompanionBookingSlots slots = m_slots;
        options.itemBuilder = [slots, guard](const CompanionBooking &booking) -> QWidget * {
            auto *row = new CompanionClaimableRow(booking);
            // The actions slot may be unset; the row then appears without controls.
            if (slots.actions)
                row->setActions(slots.actions(booking, CompanionActionsForm::List, guard, row));
            return row;
        };
    } else {
        // A delegate per list, reading the booking of the index's own model (its rows count the status rows too).
        const CompanionBookingCardDelegate::BookingAt bookingAt
            = [](const QModelIndex &index) -> const CompanionBooking * {
            return PagedListModel::itemOf<CompanionBooking>(index);
        };
        // Created without a parent because the list that will own it needs the delegate in its
        // options first; setParent below hands it over.
        cards = new CompanionBookingCardDelegate(bookingAt, true);
        connect(cards, &CompanionBookingCardDelegate::openRequested, this, [this](const QString &path) { open(path); });
        connect(cards, &CompanionBookingCardDelegate::messagesRequested, this, [this](const QString &path) { open(path); });
        options.itemDelegate = cards;
    }
    auto *list = new NuvoPagedList<CompanionBooking>(std::move(options));
    list->setObjectName(QStringLiteral("companion-bookings-list-") + group);
    if (cards) {
        cards->setParent(list);
        // The callback repaints the whole viewport, and the weak view pointer makes a call after
        // the list is gone harmless.
        cards->setPictureAt(companionCardPictures(list, [view = QPointer<NuvoListView>(list->listView())] {
            if (view)
                view->viewport()->update();
        }));
        m_cards.insert(group, cards);
    }
    m_lists.insert(group, list);
    return list;
}

void CompanionBookingsPage::open(const QString &location)
{
    if (!m_navigation)
        return;
    // The navigator is looked up at the press and captured weakly. The state receives the push as
    // a callback, so it decides when to run it and with which location.
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    fireAndForget(m_state->open(location,
        [navigator](QString pushed) { return bookingsListPushAndWait(navigator, std::move(pushed)); }));
}
