/*
 * Shows one paged collection as a stack of pages: loading, error, empty or the list of rows. The
 * collection's stateChanged signal leads to render(), which refills the model, picks the page and
 * sets the footer, progress line and retry button from the state and m_look. User actions go the
 * other way, as reload, load-more and scroll calls on the collection, whose next state comes back
 * through render(). The row delegate asks the view for its look while painting, and wraps the
 * caller's item delegate with margins and dividers.
 */
#include "components/mine/paged_collection_view.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_collection_empty_state.h"
#include "components/mine/mine_collection_footer.h"
#include "components/mine/mine_collection_loading_state.h"
#include "components/mine/mine_collection_style.h"
#include "stores/paging/paged_collection.h"

#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Drops the exception of a started load; the view shows failures from the error and loadMoreFailed
// flags that render() reads.
void pagedCollectionViewIgnore(std::exception_ptr) {}

// Lays the item rows out as flat rows or spaced cards and paints the dividers between them; the item delegate
// paints what is inside a row.
class PagedCollectionRowDelegate final : public QStyledItemDelegate {
public:
    // The item delegate is borrowed and may be null; if given, it must stay alive as long as rows
    // are painted, measured or sent events.
    PagedCollectionRowDelegate(PagedCollectionView *view, QAbstractItemDelegate *items)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_items(items)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MineCollectionStyle &s = MineCollectionStyle::standard();
        const Layout layout = layoutOf(option.rect, index);
        if (m_items) {
            QStyleOptionViewItem inner = option;
            inner.rect = layout.content;
            m_items->paint(painter, inner, index);
        }
        // Cards are set apart by gaps, so lines are drawn for flat rows alone.
        if (!m_view->flatRows())
            return;
        painter->save();
        if (layout.top)
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1), s.divider);
        if (layout.bottom)
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), s.divider);
        else if (layout.between)
            painter->fillRect(QRect(option.rect.left() + s.dividerInset, option.rect.bottom(),
                                  option.rect.width() - 2 * s.dividerInset, 1),
                s.divider);
        painter->restore();
    }

    // Asks the item delegate for its height, then adds what layoutOf() takes away in paint(). A
    // flat row in the middle with an item height of 60 gets 1 for its divider, so 61.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MineCollectionStyle &s = MineCollectionStyle::standard();
        QStyleOptionViewItem inner = option;
        const bool flat = m_view->flatRows();
        // Cards are painted narrower by the margin on both sides, so text that wraps has to be
        // measured at that width.
        if (!flat)
            inner.rect.adjust(s.listMargin, 0, -s.listMargin, 0);
        QSize size = m_items ? m_items->sizeHint(inner, index) : QSize();
        const Layout layout = layoutOf(QRect(QPoint(0, 0), QSize(option.rect.width(), size.height())), index);
        size.setHeight(size.height() + layout.extraHeight);
        return size;
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (!m_items)
            return false;
        QStyleOptionViewItem inner = option;
        // Events get the same content rectangle as paint(), so the places that react to the mouse
        // match what is drawn.
        inner.rect = layoutOf(option.rect, index).content;
        return m_items->editorEvent(event, model, inner, index);
    }

private:
    struct Layout {
        QRect content;
        bool top = false;
        bool bottom = false;
        bool between = false;
        int extraHeight = 0;
    };

    // Splits a row into item content and the space around it. paint(), sizeHint() and
    // editorEvent() share it; extraHeight must equal the height cut from content, or items would
    // be squeezed or leave a strip.
    [[nodiscard]] Layout layoutOf(const QRect &rect, const QModelIndex &index) const
    {
        const MineCollectionStyle &s = MineCollectionStyle::standard();
        const bool first = index.data(PagedCollectionModel::FirstRowRole).toBool();
        const bool last = index.data(PagedCollectionModel::LastRowRole).toBool();
        Layout layout;
        if (!m_view->flatRows()) {
            // Cards: a margin at the sides and above the first, a gap below each.
            const int above = first ? s.listMargin : 0;
            const int below = last ? s.listMargin : s.cardGap;
            // A lone card is both first and last, so it gets listMargin above and below and no
            // cardGap.
            layout.content = rect.adjusted(s.listMargin, above, -s.listMargin, -below);
            layout.extraHeight = above + below;
            return layout;
        }
        layout.top = first && m_view->edgeDividers();
        // The closing line waits for the real end of the collection: while more can be loaded, the
        // last row is not the end.
        layout.bottom = last && m_view->edgeDividers() && !m_view->hasMore();
        layout.between = !last;
        const int above = layout.top ? 1 : 0;
        // bottom needs the last row and between needs another one, so both are never set together
        // and one pixel is enough.
        const int below = (layout.bottom || layout.between) ? 1 : 0;
        layout.content = rect.adjusted(0, above, 0, -below);
        layout.extraHeight = above + below;
        return layout;
    }

    PagedCollectionView *m_view;
    QAbstractItemDelegate *m_items;
};

} // namespace

PagedCollectionView::PagedCollectionView(std::shared_ptr<PagedCollection> collection, PagedCollectionLook look,
    QAbstractItemDelegate *itemDelegate, QWidget *parent)
    : QWidget(parent)
    , m_collection(std::move(collection))
    , m_look(std::move(look))
{
    setObjectName(QStringLiteral("paged-collection"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_loading = new MineCollectionLoadingState(this);
    m_stack->addWidget(m_loading);

    // The handlers below that reload hold the collection weakly, so a handler does not keep it
    // alive by itself and does nothing once it is gone.
    const std::weak_ptr<PagedCollection> weak = m_collection;
    m_error = MineCollectionErrorState::create(QStringLiteral("内容暂时加载失败"), [weak] {
        if (const std::shared_ptr<PagedCollection> collection = weak.lock())
            fireAndForget(collection->reload(), pagedCollectionViewIgnore);
    }, this);
    m_stack->addWidget(m_error);

    // The empty state sits a little below the top: a spacer of 12 % of the window height above it.
    m_emptyPage = new QWidget(this);
    auto *emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    // Must stay the first item of this layout: render() takes item 0 as the spacer and gives it
    // its height.
    emptyLayout->addSpacing(0);
    m_empty = new MineCollectionEmptyState(m_look.icon, m_look.emptyTitle, m_look.emptyMessage, m_emptyPage);
    emptyLayout->addWidget(m_empty, 0);
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    m_model = new PagedCollectionModel(this);
    m_model->setFilter(m_look.filter);
    m_list = new NuvoListView(this);
    m_list->setObjectName(QStringLiteral("collection-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    m_rows = itemDelegate;
    m_list->setItemDelegate(new PagedCollectionRowDelegate(this, itemDelegate));
    m_list->setMouseTracking(true);
    m_footer = new MineCollectionFooter(m_list->viewport());
    m_list->setFooterWidget(m_footer);
    m_stack->addWidget(m_list);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("groups-refresh-progress"));
    // Equal minimum and maximum put the bar in Qt's busy mode, with no percentage to keep up to
    // date.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(MineCollectionStyle::standard().progressHeight);
    // The line lies over the top of the page and must not take clicks meant for what is under it.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->hide();

    m_refreshFailed = new QPushButton(QStringLiteral("刷新失败，点击重试"), this);
    m_refreshFailed->setObjectName(QStringLiteral("collection-refresh-failed"));
    m_refreshFailed->setCursor(Qt::PointingHandCursor);
    m_refreshFailed->hide();
    connect(m_refreshFailed, &QPushButton::clicked, this, [weak] {
        if (const std::shared_ptr<PagedCollection> collection = weak.lock())
            fireAndForget(collection->reload(false, true), pagedCollectionViewIgnore);
    });

    // F5 is the desktop's pull-to-refresh: the rows stay while the list reloads.
    installRefreshShortcut(this, NuvoRefreshShortcut::standard(Qt::WidgetWithChildrenShortcut), [weak] {
        if (const std::shared_ptr<PagedCollection> collection = weak.lock())
            fireAndForget(collection->reload(false, true), pagedCollectionViewIgnore);
    });
    connect(m_footer, &MineCollectionFooter::loadMoreRequested, this,
        [this] { fireAndForget(m_collection->loadMore(), pagedCollectionViewIgnore); });
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // The key is sent rather than the row number, since row numbers shift with the filter and
        // with each load.
        if (const PagedItem *item = m_model->itemAt(index.row()))
            Q_EMIT itemActivated(item->key);
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PagedCollectionView::checkNearEnd);
    connect(m_collection.get(), &StateHolderBase::stateChanged, this, &PagedCollectionView::render);
    connect(m_collection.get(), &PagedCollection::loadMoreFailedNotice, this,
        [this] { NuvoToast::show(this, PagedCollection::kLoadMoreFailedToast, NuvoToastType::Error); });
    // Applies the background and does the first render(), so it has to follow the creation of the
    // widgets both use. The parameter is a copy, so handing in m_look itself does no harm.
    setLook(m_look);
}

PagedCollectionView::~PagedCollectionView() = default;

void PagedCollectionView::setLook(PagedCollectionLook look)
{
    m_look = std::move(look);
    m_model->setFilter(m_look.filter);
    setAutoFillBackground(m_look.background.has_value());
    if (m_look.background) {
        QPalette palette = this->palette();
        // Plain widgets fill themselves from Window and item views from Base, so both roles get
        // the colour.
        palette.setColor(QPalette::Window, *m_look.background);
        palette.setColor(QPalette::Base, *m_look.background);
        setPalette(palette);
        m_list->setPalette(palette);
        m_emptyPage->setAutoFillBackground(true);
        m_emptyPage->setPalette(palette);
    }
    render();
}

void PagedCollectionView::refilter()
{
    // The state still holds the unfiltered items, so rendering again can bring back rows that an
    // earlier filter answer hid.
    render();
}

bool PagedCollectionView::hasMore() const
{
    return m_collection->state().hasMore;
}

QWidget *PagedCollectionView::shownState() const
{
    return m_stack->currentWidget();
}

// Maps the collection's state to the widgets. It starts from the full state each time, so it can
// be called again without a change in between.
void PagedCollectionView::render()
{
    const PagedCollectionState &state = m_collection->state();
    // Comes first because the choice of page below depends on the number of rows left after
    // filtering.
    m_model->setItems(state.items);
    const bool nothing = state.items.isEmpty();
    // Loading wins over an error. An error takes the page only without items: with 30 items and a
    // failed reload, the rows stay.
    if (state.loading) {
        m_stack->setCurrentWidget(m_loading);
    } else if (state.error && nothing) {
        m_stack->setCurrentWidget(m_error);
    } else if (m_model->rowCount() == 0) {
        // Items exist but the filter hid them all, for instance 12 loaded and 0 shown. Each
        // filtered text falls back to the normal one when it is not set.
        const bool filteredOut = !nothing;
        m_empty->setTexts(m_look.icon,
            filteredOut && m_look.filteredEmptyTitle ? *m_look.filteredEmptyTitle : m_look.emptyTitle,
            filteredOut && m_look.filteredEmptyMessage ? *m_look.filteredEmptyMessage : m_look.emptyMessage);
        auto *spacer = static_cast<QVBoxLayout *>(m_emptyPage->layout())->itemAt(0)->spacerItem();
        // The height is taken at render time and cut to whole pixels: a share of 0.12 in a window
        // 800 high gives 96.
        const int top = window() ? int(window()->height() * MineCollectionStyle::standard().emptyTopShare) : 0;
        if (spacer)
            spacer->changeSize(0, top);
        // changeSize() does not tell the layout, which would go on using its cached sizes.
        m_emptyPage->layout()->invalidate();
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
    // The end of the list: nothing, the footer, or with the list's own status its end and retry rows.
    const bool statusRow = state.hasMore || m_look.showListStatus;
    m_footer->setVisible(statusRow);
    // The order decides: the end of the list comes before a failed load-more, and a failure before
    // the loading mode.
    if (m_look.showListStatus && !state.hasMore)
        m_footer->setMode(MineCollectionFooter::Mode::NoMore);
    else if (state.loadMoreFailed)
        m_footer->setMode(MineCollectionFooter::Mode::Failed);
    else
        m_footer->setMode(state.loadingMore ? MineCollectionFooter::Mode::Loading : MineCollectionFooter::Mode::LoadMore);
    m_list->setFooterWidget(statusRow ? m_footer : nullptr);
    // During loading the loading page already shows activity, so the line stays hidden.
    m_progress->setVisible(state.showsProgress() && !state.loading);
    // The retry button is for a failed refresh with items still on hand; with none, the error page
    // offers the retry. It hides while a new attempt runs.
    m_refreshFailed->setVisible(
        m_look.showListStatus && state.error && !nothing && !state.refreshing && !state.loading);
    placeOverlays();
    // The dividers depend on hasMore and the look, and a change in either sends no signal from the
    // model, so the rows are repainted here.
    m_list->viewport()->update();
}

void PagedCollectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// The progress line and retry button are outside the stacked layout, so they are placed by hand
// after each resize and render. The button is centred: a view 800 wide and a button 200 wide give
// x 300. Raising keeps both above the current page.
void PagedCollectionView::placeOverlays()
{
    m_progress->setGeometry(0, 0, width(), m_progress->height());
    m_progress->raise();
    m_refreshFailed->adjustSize();
    m_refreshFailed->move((width() - m_refreshFailed->width()) / 2, MineCollectionStyle::standard().listMargin);
    m_refreshFailed->raise();
}

void PagedCollectionView::checkNearEnd()
{
    // The scroll bar can also move while another page is shown, for example when the rows change;
    // that is no sign of the user nearing the end.
    if (m_stack->currentWidget() != m_list)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    // Passes the distance left to the end: a maximum of 2000 and a value of 1700 give 300. Whether
    // to load more is left to the collection.
    m_collection->scrolled(bar->maximum() - bar->value());
}
