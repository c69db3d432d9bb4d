/*
 * Draws the items and status of a PagedStore in one of two ways and asks it for more when the end
 * comes near. With an item delegate, a model and a list view paint the rows; without one, render()
 * fills a column with real widgets, reusing those whose key is still present. Store signals drive
 * both, and clicks and scrolling go back to the store through more(), retryMore() and
 * refreshAction(). An embedded list has no scrolling of its own, so it also watches the scroll
 * area around it.
 */
#include "components/common/nuvo_paged_list_base.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_delegate.h"
#include "components/common/nuvo_paged_list_style.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/paging/paged_list_model.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// Builds no widgets yet: that needs buildHeader() and buildItem(), and virtual calls from this
// constructor would not reach the subclass. The subclass calls setUp() from its own constructor
// instead.
NuvoPagedListBase::NuvoPagedListBase(std::shared_ptr<PagedStore> store, NuvoPagedListLook look, QWidget *parent)
    : QWidget(parent)
    , m_store(std::move(store))
    , m_look(std::move(look))
    , m_footer(m_look.footer)
{
}

NuvoPagedListBase::~NuvoPagedListBase()
{
    // Cut first, so the outer scroll bar cannot call into a list that is partly destroyed.
    disconnect(m_outerConnection);
}

void NuvoPagedListBase::setUp()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_look.itemDelegate)
        setUpView(outer);
    else
        setUpColumn(outer);
    // Connected before start(), so a status change made while starting is not missed.
    connect(m_store.get(), &StateHolderBase::stateChanged, this, &NuvoPagedListBase::onStatusChanged);
    m_store->start();
    // The store may be owned elsewhere and already hold items, so what it has now is drawn without
    // waiting for a signal.
    if (m_column)
        render();
    else
        renderHeader();
    onStatusChanged();
}

// Has an effect only with an item delegate and only after setUp(), which creates the model; widget
// rows get their data through buildItem().
void NuvoPagedListBase::setItemData(std::function<QVariant(const QVariant &item, int role)> itemData)
{
    if (m_model)
        m_model->setItemData(std::move(itemData));
}

void NuvoPagedListBase::setUpView(QVBoxLayout *outer)
{
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    outer->setContentsMargins(m_look.padding);
    m_model = new PagedListModel(m_store, m_look.showFailures, this);
    m_model->setEmptyLabel(m_look.emptyLabel);
    m_delegate = new NuvoPagedListDelegate(this);
    m_delegate->setItemDelegate(m_look.itemDelegate);
    m_view = new NuvoListView(this);
    m_view->setObjectName(QStringLiteral("nuvo-paged-list-view"));
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model);
    m_view->setNearEndDistance(style.loadMoreDistance);
    m_view->setFitsContent(m_look.embedded);
    m_view->setFooterWidget(m_footer);
    outer->addWidget(m_view);
    connect(m_view, &NuvoListView::nearEnd, this, &NuvoPagedListBase::more);
    connect(m_view, &QAbstractItemView::clicked, this, &NuvoPagedListBase::onViewClicked);
    // The hand cursor appears only over action rows that can be clicked now; a disabled one gets
    // the normal cursor like any other row.
    connect(m_view, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
        if (NuvoPagedListDelegate::isActionRow(index) && index.data(PagedListModel::EnabledRole).toBool())
            m_view->viewport()->setCursor(Qt::PointingHandCursor);
        else
            m_view->viewport()->unsetCursor();
    });
    // Exists only in this mode; onStatusChanged() takes a null timer to mean widget rows.
    m_spinnerTimer = new QTimer(this);
    m_spinnerTimer->setInterval(style.spinnerFrameMs);
    connect(m_spinnerTimer, &QTimer::timeout, this, &NuvoPagedListBase::turnSpinners);
    // The header shows the items: built again whenever they change, not for status changes.
    for (auto signal : { &PagedStore::itemsInserted, &PagedStore::itemsRemoved })
        connect(m_store.get(), signal, this, &NuvoPagedListBase::renderHeader);
    connect(m_store.get(), &PagedStore::itemsUpdated, this, &NuvoPagedListBase::renderHeader);
    connect(m_store.get(), &PagedStore::itemsReset, this, &NuvoPagedListBase::renderHeader);
    // The view repaints through its model, so a store change is simply passed on as rendered(),
    // the signal render() emits in the other mode.
    connect(m_store.get(), &PagedStore::changed, this, &NuvoPagedListBase::rendered);
}

void NuvoPagedListBase::setUpColumn(QVBoxLayout *outer)
{
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("nuvo-paged-list-column"));
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(m_look.padding);
    m_rows->setSpacing(0);
    // The column takes the footer over; render() puts it back in the layout each time, as
    // clearRows() takes it out but does not delete it.
    if (m_footer)
        m_footer->setParent(m_column);
    // render() reuses widgets by key, so the widget of a changed item must be dropped or it would
    // go on showing the old value.
    connect(m_store.get(), &PagedStore::itemsUpdated, this,
        qOverload<qsizetype, qsizetype>(&NuvoPagedListBase::forgetItemWidgets));
    connect(m_store.get(), &PagedStore::itemsReset, this, qOverload<>(&NuvoPagedListBase::forgetItemWidgets));
    connect(m_store.get(), &PagedStore::changed, this, &NuvoPagedListBase::render);
    // Embedded, the page around the list scrolls, and paging is driven by attachOuterScroll() and
    // checkOuterPosition().
    if (m_look.embedded) {
        outer->addWidget(m_column);
        return;
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Measures what is left to scroll: with a distance of 300 and a maximum of 2000, values
        // from 1701 on ask for more.
        if (bar->maximum() - value < NuvoPagedListStyle::standard().loadMoreDistance)
            more();
    });
}

QCoro::Task<void> NuvoPagedListBase::refresh()
{
    return m_store->refresh();
}

void NuvoPagedListBase::more()
{
    m_store->more();
}

void NuvoPagedListBase::retryMore()
{
    m_store->retryMore();
}

void NuvoPagedListBase::invalidateFirstPage()
{
    m_store->reloadFirstPage();
}

PagedListStatus NuvoPagedListBase::rows() const
{
    // Both render() and the spinner check read the status here, so hidden failures are left out in
    // the same way for each.
    return m_look.showFailures ? m_store->state() : m_store->state().withFailuresHidden();
}

const QList<PagedStore::Cursor> &NuvoPagedListBase::cursors() const
{
    return m_store->cursors();
}

bool NuvoPagedListBase::isRefreshing() const
{
    return m_store->isRefreshing();
}

void NuvoPagedListBase::onViewClicked(const QModelIndex &index)
{
    switch (index.data(PagedListModel::KindRole).value<PagedListModel::RowKind>()) {
    case PagedListModel::RowKind::RefreshFailed:
        // A painted row gets clicks even when it looks disabled, so the flag is checked here; in
        // the column the disabled button does this itself.
        if (index.data(PagedListModel::EnabledRole).toBool())
            refreshAction();
        break;
    case PagedListModel::RowKind::LoadFailed:
        refreshAction();
        break;
    case PagedListModel::RowKind::LoadMoreFailed:
        retryMore();
        break;
    case PagedListModel::RowKind::LoadMore:
        more();
        break;
    case PagedListModel::RowKind::Item:
        // Status rows can shift the view's rows, so the row is translated to the item's own index.
        Q_EMIT itemClicked(m_model->itemIndex(index.row()));
        break;
    default:
        break;
    }
}

void NuvoPagedListBase::onStatusChanged()
{
    if (!m_spinnerTimer)
        return;
    const PagedListStatus status = rows();
    const bool spinning
        = status.body == PagedListStatus::Body::Spinner || status.end == PagedListStatus::End::Spinner;
    // Starting an active QTimer restarts its interval, so frequent status changes could hold back
    // the next frame.
    if (spinning && !m_spinnerTimer->isActive())
        m_spinnerTimer->start();
    else if (!spinning)
        m_spinnerTimer->stop();
}

void NuvoPagedListBase::turnSpinners()
{
    // The timer goes on while the view is hidden; only the repaint is skipped.
    if (!m_view->isVisible())
        return;
    // A spinner row is the first row (first page) or the last (next page).
    for (const int row : { 0, m_model->rowCount() - 1 }) {
        const QModelIndex index = m_model->index(row);
        if (NuvoPagedListDelegate::isSpinnerRow(index))
            m_view->viewport()->update(m_view->visualRect(index));
    }
}

void NuvoPagedListBase::renderHeader()
{
    if (!m_view)
        return;
    QWidget *header = buildHeader();
    if (!header && !m_header)
        return;
    // The view gets the new header, or null, before the old one is deleted, so it is not left
    // holding a deleted widget. m_header is a guarded pointer: if the old header is already gone,
    // the delete does nothing.
    m_view->setHeaderWidget(header);
    delete m_header.data();
    m_header = header;
}

// Drops every widget still in the map. render() relies on this: it first moves the widgets it
// keeps out of the map, so only those of vanished items are left.
void NuvoPagedListBase::forgetItemWidgets()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_itemWidgets))
        delete widget.data();
    m_itemWidgets.clear();
}

void NuvoPagedListBase::forgetItemWidgets(qsizetype first, qsizetype last)
{
    // Rows past the current count are skipped. A row without a widget yields a null pointer from
    // take(), and deleting that does nothing.
    for (qsizetype row = first; row <= last && row < m_store->count(); ++row)
        delete m_itemWidgets.take(m_store->at(row).key).data();
}

void NuvoPagedListBase::clearRows()
{
    // Deleting a layout item leaves its widget alive. Item widgets and the footer therefore
    // survive as children of the column for render() to add again, while status rows and the
    // header are deleted below and made afresh.
    while (QLayoutItem *item = m_rows->takeAt(0))
        delete item;
    for (const QPointer<QWidget> &widget : std::as_const(m_statusWidgets))
        delete widget.data();
    m_statusWidgets.clear();
    delete m_header.data();
}

// Rebuilds the whole column from the current state, top to bottom: header, failed refresh, body
// status, items, end status, footer. Item widgets are carried over by key, so live controls keep
// their state when pages are added or items move.
void NuvoPagedListBase::render()
{
    clearRows();
    const PagedListStatus state = rows();

    m_header = buildHeader();
    if (m_header)
        m_rows->addWidget(m_header);
    if (state.refreshFailed)
        m_rows->addWidget(textButton(kRefreshFailedText, state.refreshEnabled, &NuvoPagedListBase::refreshAction));
    switch (state.body) {
    case PagedListStatus::Body::Spinner:
        m_rows->addWidget(spinnerRow());
        break;
    case PagedListStatus::Body::LoadFailed:
        m_rows->addWidget(textButton(kLoadFailedText, true, &NuvoPagedListBase::refreshAction));
        break;
    case PagedListStatus::Body::Empty:
        m_rows->addWidget(statusLabel(m_look.emptyLabel));
        break;
    case PagedListStatus::Body::None:
        break;
    }

    // With widgets for a, b and c and a store now holding b, c and d, b and c move to kept, d is
    // built, and a is left behind for forgetItemWidgets() to delete.
    QHash<QString, QPointer<QWidget>> kept;
    const qsizetype count = m_store->count();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &key = m_store->at(i).key;
        QPointer<QWidget> widget = m_itemWidgets.take(key);
        if (!widget)
            widget = buildItem(i);
        // A null from buildItem() leaves the item without a row; the next render() asks again.
        if (!widget)
            continue;
        kept.insert(key, widget);
        m_rows->addWidget(widget);
    }
    forgetItemWidgets();
    m_itemWidgets = std::move(kept);

    switch (state.end) {
    case PagedListStatus::End::Spinner:
        m_rows->addWidget(spinnerRow());
        break;
    case PagedListStatus::End::LoadMoreFailed:
        m_rows->addWidget(textButton(kLoadMoreFailedText, true, &NuvoPagedListBase::retryMore));
        break;
    case PagedListStatus::End::LoadMore:
        m_rows->addWidget(textButton(kLoadMoreText, true, &NuvoPagedListBase::more));
        break;
    case PagedListStatus::End::NoMore:
        m_rows->addWidget(statusLabel(kNoMoreText));
        break;
    case PagedListStatus::End::None:
        break;
    }
    if (m_footer) {
        m_rows->addWidget(m_footer);
        // Changing a widget's parent hides it, so the footer has to be shown explicitly.
        m_footer->show();
    }
    // Takes up the spare height, so a short list stays at the top of its scroll area. clearRows()
    // removes it with the other layout items.
    if (!m_look.embedded)
        m_rows->addStretch(1);
    Q_EMIT rendered();
}

QWidget *NuvoPagedListBase::statusLabel(const QString &text)
{
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    auto *label = new NuvoLabel(text, m_column);
    label->setObjectName(QStringLiteral("nuvo-paged-list-status"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.secondaryText.font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: %2px; }")
                             .arg(nuvoCssColor(style.secondaryText.color))
                             .arg(style.statusRowPadding));
    // Recorded so that clearRows() deletes it before the next render().
    m_statusWidgets.append(label);
    return label;
}

QWidget *NuvoPagedListBase::textButton(const QString &text, bool enabled, void (NuvoPagedListBase::*action)())
{
    auto *button = new QPushButton(text, m_column);
    button->setObjectName(QStringLiteral("nuvo-paged-list-action"));
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, action);
    auto *row = new QWidget(m_column);
    auto *layout = new QHBoxLayout(row);
    const int pad = NuvoPagedListStyle::standard().statusRowPadding / 2;
    layout->setContentsMargins(0, pad, 0, pad);
    layout->addWidget(button, 0, Qt::AlignCenter);
    // The row is recorded rather than the button, which is its child and is deleted with it.
    m_statusWidgets.append(row);
    return row;
}

QWidget *NuvoPagedListBase::spinnerRow()
{
    const NuvoPagedListStyle &style = NuvoPagedListStyle::standard();
    auto *row = new QWidget(m_column);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, style.statusRowPadding, 0, style.statusRowPadding);
    layout->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner, row), 0, Qt::AlignCenter);
    m_statusWidgets.append(row);
    return row;
}

// A click cannot await, so the refresh runs detached.
void NuvoPagedListBase::refreshAction()
{
    fireAndForget(refresh());
}

// Looks for the surrounding scroll area again when the list gets a new parent or is shown. Show is
// needed too: when an ancestor is moved, this widget gets no ParentChange of its own.
bool NuvoPagedListBase::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    // A deferred delete ends in `delete this` inside the base: nothing of this list may be read after it.
    if (type != QEvent::ParentChange && type != QEvent::Show)
        return QWidget::event(event);
    const bool handled = QWidget::event(event);
    if (m_look.embedded)
        attachOuterScroll();
    return handled;
}

void NuvoPagedListBase::attachOuterScroll()
{
    QAbstractScrollArea *found = nullptr;
    // The nearest scroll area wins, even if it sits inside another one.
    for (QWidget *w = parentWidget(); w && !found; w = w->parentWidget())
        found = qobject_cast<QAbstractScrollArea *>(w);
    if (found == m_outer)
        return;
    disconnect(m_outerConnection);
    m_outer = found;
    if (!found)
        return;
    QScrollBar *bar = found->verticalScrollBar();
    // Start from the present position, so the first scroll is compared with where the page really
    // is.
    m_outerLastValue = bar->value();
    m_outerConnection = connect(bar, &QScrollBar::valueChanged, this, &NuvoPagedListBase::onOuterScroll);
}

void NuvoPagedListBase::onOuterScroll(int value)
{
    // Only scrolling toward the end can bring the next page into reach.
    const bool towardEnd = value > m_outerLastValue;
    // Updated before the early return, so the direction is always judged against the last value,
    // even if that one led to no check.
    m_outerLastValue = value;
    if (m_outerCheckScheduled || !m_outer || !towardEnd)
        return;
    m_outerCheckScheduled = true;
    // At most one geometric check per frame, after the layout has settled.
    QTimer::singleShot(0, this, &NuvoPagedListBase::checkOuterPosition);
}

void NuvoPagedListBase::checkOuterPosition()
{
    // Cleared before the early returns, or a check made while hidden would block all later ones.
    m_outerCheckScheduled = false;
    if (!m_outer || !isVisible() || !m_outer->viewport()->isVisible())
        return;
    // Global coordinates make the list and the viewport comparable however deeply the list is
    // nested.
    const int bottom = mapToGlobal(QPoint(0, height())).y();
    QWidget *viewport = m_outer->viewport();
    const int viewportTop = viewport->mapToGlobal(QPoint(0, 0)).y();
    const int limit = viewportTop + viewport->height() + NuvoPagedListStyle::standard().loadMoreDistance;
    // With the viewport top at 100, height 600 and a distance of 300, the limit is 1000: a list
    // ending at 950 loads more, one ending at 1400 is still too far down, and one ending at 80 has
    // been scrolled past and does not load.
    if (bottom >= viewportTop && bottom <= limit)
        more();
}
