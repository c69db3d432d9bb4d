/*
 * Builds the page that lists replacement offers and opens one of them. The state supplies the
 * paged store that the list draws from; the page adds an intro above the rows and a footer holding
 * a long-list note and an empty panel. State updates and store changes both lead to render(),
 * which only switches widgets already built. A row's request passes from the delegate to open(),
 * where the state picks the location and a callback pushes it.
 */
#include "pages/companion/companion_replacement_page.h"

#include "api/companion/companion_replacement.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_replacement_row_delegate.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/route_state.h"
#include "pages/companion/companion_replacement_detail_page.h"
#include "routes/app_router.h"
#include "stores/paging/paged_store.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_replacement_detail_state.h"
#include "viewmodels/companion/companion_replacement_state.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kReplacementsEmptyIconSize = 40;

// Both arguments are taken by value, so they live in the coroutine's frame while it is suspended.
// The push's result is dropped.
QCoro::Task<void> replacementPushAndWait(QPointer<RouteNavigator> navigator, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(std::move(navigator), std::move(location));
    (void)co_await std::move(pushing);
}

} // namespace

// render() must come last, because it uses the scaffold, the note and the empty panel without
// checking them for null.
CompanionReplacementsPage::CompanionReplacementsPage(
    std::unique_ptr<CompanionReplacementsState> state, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-replacements-page"));
    const CompanionStyle &style = CompanionStyle::standard();
    m_delegate = new CompanionReplacementRowDelegate(this);
    connect(m_delegate, &CompanionReplacementRowDelegate::openRequested, this, [this](const QString &id) { open(id); });

    // The list shows its footer as it pleases; the note inside it shows only for a long page.
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 8);
    m_longListNote = companionBenefitText(QStringLiteral("当前展示最近的替换记录，较早记录请联系平台查询。"), 12, 400,
        style.cardLine.color, QStringLiteral("companion-replacements-long-note"));
    m_longListNote->hide();
    footerColumn->addWidget(m_longListNote);
    // No offers: a panel with the swap sign in place of the list's own empty line.
    auto *empty = new CompanionPanel;
    empty->setObjectName(QStringLiteral("companion-replacements-empty"));
    auto *emptyIcon = new NuvoLabel;
    emptyIcon->setPixmap(NuvoIcons::icon(NuvoIconShape::Swap, style.grey, kReplacementsEmptyIconSize)
                             .pixmap(QSize(kReplacementsEmptyIconSize, kReplacementsEmptyIconSize), devicePixelRatioF()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addView(emptyIcon);
    // The cast is unchecked and holds only while companionBenefitText() makes a NuvoLabel;
    // setAlignment() needs it.
    auto *emptyText = static_cast<NuvoLabel *>(
        companionBenefitText(QStringLiteral("暂无人员替换记录"), 14, 400, style.cardLine.color));
    emptyText->setAlignment(Qt::AlignCenter);
    empty->addView(emptyText);
    empty->hide();
    footerColumn->addWidget(empty);
    m_emptyPanel = empty;

    NuvoPagedListOptions<CompanionReplacement> options;
    options.store = m_state->list();
    options.itemDelegate = m_delegate;
    options.itemData = [](const CompanionReplacement &offer, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return offer.productTitle;
        return {};
    };
    // The empty panel of the footer says it.
    options.emptyLabel = QString();
    options.showFailures = true;
    options.padding = QMargins(16, 16, 16, 16);
    options.footer = footer;
    // The offers passed in are ignored, so the intro is the same for an empty and a full list.
    options.headerBuilder = [](const QList<CompanionReplacement> &) -> QWidget * {
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-replacements-intro"));
        panel->addView(companionBenefitText(
            QStringLiteral("查看每次人员替换的方案、确认进度和现场交接状态。服务中的替换完成现场交接后才生效。"), 13, 400,
            CompanionStyle::standard().cardLine.color));
        return panel;
    };
    auto *list = new NuvoPagedList<CompanionReplacement>(std::move(options));
    list->setObjectName(QStringLiteral("companion-replacements-list"));
    m_list = list;
    // The footer depends on the store's count and load flags, which render() reads from the store
    // and not from the view, so the store's own signal must trigger it too.
    connect(m_state->list().get(), &PagedStore::changed, this, [this] { render(); });

    QToolButton *refresh = companionRefreshButton(QStringLiteral("刷新替换状态"), QStringLiteral("companion-replacements-refresh"));

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("人员替换");
    frame.body = list;
    frame.actions = { refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-replacements-scaffold");
    frame.refresh = [this] { fireAndForget(m_state->refresh()); };
    frame.refreshButton = refresh;
    frame.navigation = m_navigation;
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // The view passed in is ignored: render() reads state() again, since the store's signal calls
    // it with no view at all.
    m_state->subscribe(this, [this](const CompanionReplacementsView &) { render(); });
    render();
}

CompanionReplacementsPage::~CompanionReplacementsPage() = default;

// Changes only visibility and the command state, so a second call with nothing new gives the same
// result; the rows come to the list from the store.
void CompanionReplacementsPage::render()
{
    const CompanionReplacementsView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    const PagedStore &offers = *m_state->list();
    m_longListNote->setVisible(offers.count() >= CompanionReplacementsState::kLongList);
    // A count of 0 alone is not enough, as nothing may have been loaded yet. Loaded with 0 offers
    // shows the panel, loaded with 1 hides it, and a failed first page with 0 hides it too,
    // leaving the failure to the list.
    m_emptyPanel->setVisible(offers.firstPageLoaded() && !offers.firstPageFailed() && offers.count() == 0);
}

// The navigator is looked up on each call and captured as a QPointer without the page, so the push
// callback holds no pointer to a page that may be closed meanwhile. With no navigation the request
// is dropped.
void CompanionReplacementsPage::open(const QString &replacementId)
{
    if (!m_navigation)
        return;
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    fireAndForget(m_state->open(replacementId,
        [navigator](QString location) { return replacementPushAndWait(navigator, std::move(location)); }));
}

// The builders keep a raw pointer to the container, so it must live as long as these routes can be
// opened; the navigation is held weakly.
void CompanionReplacementsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/replacements"), [owner, providers](const RouteState &state) -> QWidget * {
        // Read decoded, so an id holding "&" or "=" stays one value.
        std::optional<QString> bookingId = state.queryValue(QStringLiteral("booking_id"));
        // An empty value, as in "?booking_id=", counts as no booking, the same as a missing key.
        if (bookingId && bookingId->isEmpty())
            bookingId.reset();
        return new CompanionReplacementsPage(
            std::make_unique<CompanionReplacementsState>(*providers, std::move(bookingId), Clock::system()), owner);
    });
    router.registerPage(QStringLiteral("/companion/replacements/:replacement_id"),
        [owner, providers](const RouteState &state) -> QWidget * {
            const QString id = state.pathParameter(QStringLiteral("replacement_id")).value_or(QString());
            return new CompanionReplacementDetailPage(
                std::make_unique<CompanionReplacementDetailState>(*providers, id, Clock::system()), owner, Clock::system());
        });
}
