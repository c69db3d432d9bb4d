/*
 * Displays a paged list of bookings with a date filter above it and an optional footer, built anew
 * on each listReplaced signal of the state. rebuild() joins the store, the card delegate, the
 * header builder and the footer into one list. A chosen date is not applied here: it leaves
 * through m_onDate, and the tab redraws when the state announces a new list. A press on a card
 * reaches openCard(), which hands the state the path and a guarded push to run. QPointers guard
 * the callbacks and awaits that can outlast the tab, the list or the navigation.
 */
#include "pages/companion/companion_provider_order_tab.h"

#include "api/companion/companion_booking.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/companion/companion_provider_request_card.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_provider_order_tab_state.h"

#include <QPushButton>
#include <QVBoxLayout>

CompanionProviderOrderTab::CompanionProviderOrderTab(CompanionProviderOrderTabState &state, QPointer<PageNavigation> navigation,
    DateChanged onDate, FooterBuilder footer, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_navigation(std::move(navigation))
    , m_onDate(std::move(onDate))
    , m_footer(std::move(footer))
{
    setObjectName(state.available() ? QStringLiteral("provider-order-tab-available")
                                    : QStringLiteral("provider-order-tab-provider"));
    // The layout must exist before the first rebuild(), which adds the list to it.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &CompanionProviderOrderTabState::listReplaced, this, [this] { rebuild(); });
    rebuild();
}

CompanionProviderOrderTab::~CompanionProviderOrderTab() = default;

void CompanionProviderOrderTab::rebuild()
{
    // Deleted later because rebuild() may be reached from a click inside the old list: the clear
    // button sits in its header and calls m_onDate. Until the event loop runs, the old and new
    // lists both exist.
    if (m_list)
        m_list->deleteLater();
    // A delegate per list, reading the booking of the index's own model: model rows count the status rows above
    // the cards, and the old list paints its own rows until it is gone.
    const CompanionProviderRequestCard::BookingAt bookingAt = [](const QModelIndex &index) -> const CompanionBooking * {
        return PagedListModel::itemOf<CompanionBooking>(index);
    };
    m_cards = new CompanionProviderRequestCard(bookingAt, m_state.available(), {});
    connect(m_cards, &CompanionProviderRequestCard::openRequested, this,
        [this](const QString &, const QString &path) { openCard(path); });
    NuvoPagedListOptions<CompanionBooking> options;
    options.store = m_state.store();
    // The booking id is the row's identity, so it must be unique within the store.
    options.keyOf = [](const CompanionBooking &booking) { return booking.id; };
    options.itemDelegate = m_cards;
    options.itemData = [](const CompanionBooking &booking, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return QString(booking.productTitle + QLatin1Char(' ') + booking.statusLabel());
        return {};
    };
    options.emptyLabel = m_state.emptyText();
    options.showFailures = false;
    options.embedded = false;
    options.padding = QMargins(16, 8, 16, 16);
    QPointer<CompanionProviderOrderTab> self(this);
    // The list may call this builder at a later time, so the tab is held weakly and a missing tab
    // gives no header. dateFilter() reads the label, date and caption when it is called, not when
    // the options are filled.
    options.headerBuilder = [self](const QList<CompanionBooking> &) -> QWidget * {
        return self ? self->dateFilter() : nullptr;
    };
    // The builder runs once per rebuild, so each list gets the widget of its own call; an unset
    // builder means no footer.
    options.footer = m_footer ? m_footer() : nullptr;
    auto *built = new NuvoPagedList<CompanionBooking>(std::move(options));
    built->setObjectName(QStringLiteral("provider-order-list"));
    // Qt views do not take ownership of their delegate. With the list as parent, the delegate
    // lives as long as the list that paints with it, and an old pair goes away together.
    m_cards->setParent(built);
    // Set only now because the callback needs the built list's view. It repaints the viewport, as
    // the cards are painted and have no widgets of their own to update, and it does nothing once
    // the view is gone.
    m_cards->setPictureAt(companionCardPictures(built, [view = QPointer<NuvoListView>(built->listView())] {
        if (view)
            view->viewport()->update();
    }));
    m_list = built;
    m_column->addWidget(built);
}

QWidget *CompanionProviderOrderTab::dateFilter()
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *row = new NuvoFlowRow(8);
    row->setObjectName(QStringLiteral("provider-order-date-filter"));
    auto *pick = new QPushButton(NuvoIcons::icon(NuvoIconShape::Calendar, style.accent, 18), m_state.dateLabel());
    pick->setObjectName(QStringLiteral("provider-order-date"));
    pick->setCursor(Qt::PointingHandCursor);
    pick->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 14px; color: %2; background: transparent; }")
                            .arg(style.accent.name(), style.accent.name()));
    connect(pick, &QPushButton::clicked, this, [this] { pickDate(); });
    row->addItem(pick);
    // Clearing is offered only while a date is set; it sends std::nullopt through the same
    // callback that a picked date uses.
    if (m_state.date()) {
        auto *clear = new QPushButton(QStringLiteral("清除"));
        clear->setObjectName(QStringLiteral("provider-order-date-clear"));
        NuvoTheme::setButtonKind(clear, NuvoButtonKind::Text);
        clear->setCursor(Qt::PointingHandCursor);
        connect(clear, &QPushButton::clicked, this, [this] {
            if (m_onDate)
                m_onDate(std::nullopt);
        });
        row->addItem(clear);
    }
    auto *caption = companionProviderText(m_state.caption(), style.cardLine, QStringLiteral("provider-order-caption"));
    caption->setWordWrap(false);
    caption->setMinimumHeight(32);
    row->addItem(caption);
    return row;
}

void CompanionProviderOrderTab::pickDate()
{
    fireAndForget(pickDateFlow());
}

QCoro::Task<void> CompanionProviderOrderTab::pickDateFlow()
{
    if (!m_navigation)
        co_return;
    QPointer<CompanionProviderOrderTab> self(this);
    // Taken before the await, while m_state can still be reached through this.
    const CompanionProviderOrderTabState::PickRange range = m_state.pickRange();
    // Called at once by the guard, while the tab is still there.
    auto show = [self, range]() { return showNuvoDatePicker(self, range.first, range.initial, range.last); };
    auto modal = GuardedNavigation::runGuardedModal(m_navigation->navigatorOf(this), std::move(show));
    const auto picked = co_await std::move(modal);
    // From the await on, the tab may be gone, so only self is used. The result has two optional
    // layers and both must hold a value before **picked below; if either is empty, the date stays
    // as it was.
    if (!self || !picked || !*picked)
        co_return;
    if (self->m_onDate)
        self->m_onDate(**picked);
}

void CompanionProviderOrderTab::openCard(const QString &path)
{
    if (!m_navigation)
        return;
    QPointer<CompanionProviderOrderTab> self(this);
    QPointer<PageNavigation> navigation = m_navigation;
    // The state decides whether and when to run this push, so the tab and navigation are checked
    // inside it, not only at the press. The captures are read only before the co_await, so the
    // coroutine no longer needs the closure once it is suspended.
    CompanionProviderOrderTabState::Push push = [self, navigation](QString location) -> QCoro::Task<void> {
        if (!self || !navigation)
            co_return;
        auto pushing = GuardedNavigation::pushGuarded(navigation->navigatorOf(self), std::move(location));
        (void)co_await std::move(pushing);
    };
    fireAndForget(m_state.open(path, std::move(push)));
}

CompanionProviderRequestCard *CompanionProviderOrderTab::cards() const
{
    // Points to the delegate of the newest list; a pointer kept by the caller goes stale after the
    // next rebuild, and so does the one from list().
    return m_cards.data();
}

NuvoPagedListBase *CompanionProviderOrderTab::list() const
{
    return m_list.data();
}
