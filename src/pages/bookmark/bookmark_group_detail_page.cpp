/*
 * Shows one bookmark group as a single scrolling list, with status cards in its header and paging,
 * unavailable bookmarks and group deletion in its footer. A change in the view model queues one
 * sync(), which refills the row models only if their data differs and then rebuilds header and
 * footer from the state. Clicks on rows of either list arrive at act(), which navigates, selects
 * or starts a coroutine. The coroutines for moving, unfavouriting and deleting first take the
 * model's busy mark and, after each await, check that the page still exists.
 */
#include "pages/bookmark/bookmark_group_detail_page.h"

#include "api/bookmark/bookmark_groups_snapshot.h"
#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_move_sheet.h"
#include "components/bookmark/bookmark_operation_feedback.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_app_bar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/mine/mine_bookmark_rows.h"
#include "components/mine/mine_card_media.h"
#include "components/post/post_feed_card_media_pool.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/paging/paged_items.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"
#include "viewmodels/post/post_media_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Given to the list as the distance from its end at which it reports nearEnd, which the page
// passes on to the model.
constexpr int kBookmarkNearEnd = 280;

} // namespace

BookmarkGroupDetailPage::BookmarkGroupDetailPage(ProviderContainer &container,
    std::unique_ptr<BookmarkGroupDetailViewModel> model, BookmarkPageNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("bookmark-group-detail-page"));
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    m_postRows = new MineBookmarkRows(this);
    m_unavailableRows = new MineBookmarkRows(this);
    // The delegate gets a function instead of a fixed time, so each call yields the current
    // moment.
    m_tile = new MineBookmarkRowDelegate([] { return Clock::system().now(); }, this);
    connect(m_tile, &MineBookmarkRowDelegate::activated, this, &BookmarkGroupDetailPage::act);

    // The page scrolls as one list of the posts, the state cards above them and the rest of the page below;
    // its model's changes update the shown rows in place.
    m_list = new NuvoListView;
    m_list->setObjectName(QStringLiteral("bookmark-posts-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_postRows);
    m_list->setItemDelegate(m_tile);
    m_list->setNearEndDistance(kBookmarkNearEnd);
    // Installed after m_tile is created, because a resize seen by the filter runs fitColumn(),
    // which sets the tile's inset. The viewport is watched as well, since its width can change
    // without the list's own, for instance when a scroll bar takes space.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &NuvoListView::nearEnd, this, [this] { m_model->nearEnd(); });
    m_media = new MineCardMedia(this);
    m_media->attach(m_list, new PostFeedCardMediaPool(PostMediaSource(container), m_list, this));
    m_tile->setMedia(m_media);
    // The gone bookmarks sit in the footer, which is inset already: their rows have a tile of their own.
    m_unavailableTile = new MineBookmarkRowDelegate([] { return Clock::system().now(); }, this);
    connect(m_unavailableTile, &MineBookmarkRowDelegate::activated, this, &BookmarkGroupDetailPage::act);
    // bookmarkList() gives m_unavailableTile to the list it makes, so that delegate has to exist
    // by now.
    m_unavailableList = bookmarkList(m_unavailableRows, QStringLiteral("bookmark-unavailable-list"));
    // The page is the list's parent whenever no footer holds it; hidden, it does not appear as a
    // stray child on top of the page.
    m_unavailableList->setParent(this);
    m_unavailableList->hide();

    // The scaffold stores these callbacks as plain functions, which are not dropped with the page
    // the way a connection is, so they check a guarded pointer first.
    const QPointer<BookmarkGroupDetailPage> self(this);
    m_frame = new BookmarkPageScaffold(
        m_model->title(), m_list,
        [self] {
            if (self)
                self->leave();
        },
        [self] {
            if (self)
                fireAndForget(self->m_model->reloadAll());
        },
        this);
    // The frame's background is the page's, behind the rows too.
    NuvoScreenFrame::showBackgroundThrough(m_list);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("bookmark-detail-refresh"));
    refresh->setToolTip(QStringLiteral("刷新收藏"));
    refresh->setAccessibleName(QStringLiteral("刷新收藏"));
    refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.title.color, style.rowIconSize));
    // Sized like the back button so the icon sits clear of the window edge.
    const NuvoAppBarStyle &barStyle = NuvoAppBarStyle::standard();
    refresh->setStyleSheet(barStyle.leadingButtonStyleSheet());
    refresh->setFixedSize(barStyle.leadingButtonSize, barStyle.leadingButtonSize);
    refresh->setIconSize(QSize(style.rowIconSize, style.rowIconSize));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(m_model->reloadAll()); });
    // The bar gets a slot of the leading width with the smaller button centred in it, which
    // mirrors the space at the other end.
    auto *refreshSlot = new QWidget;
    refreshSlot->setFixedSize(barStyle.leadingWidth, barStyle.leadingButtonSize);
    auto *slotLayout = new QHBoxLayout(refreshSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(refresh, 0, Qt::AlignCenter);
    m_frame->appBar()->addAction(refreshSlot);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // The title and the refresh button are updated at once because neither is replaced; everything
    // that rebuilds widgets waits for the queued sync().
    connect(m_model.get(), &BookmarkGroupDetailViewModel::changed, this, [this, refresh] {
        m_frame->appBar()->setTitle(m_model->title());
        refresh->setEnabled(!m_model->state().loading);
        scheduleSync();
    });
    // The first fill runs directly: no click handler is active yet, and the header and footer do
    // not exist before it.
    sync();
}

BookmarkGroupDetailPage::~BookmarkGroupDetailPage()
{
    // The list goes with the frame, after this page's own state.
    m_list->viewport()->removeEventFilter(this);
    // m_list is still valid in this body, since child widgets are deleted later, by the base class
    // destructor.
    m_list->removeEventFilter(this);
}

NuvoListView *BookmarkGroupDetailPage::bookmarkList(MineBookmarkRows *rows, const QString &name)
{
    // A list as tall as its rows, inside the page's own list.
    auto *list = new NuvoListView;
    list->setObjectName(name);
    list->setFitsContent(true);
    list->setFrameShape(QFrame::NoFrame);
    // Without its own fill the viewport lets the page background show behind the rows.
    list->viewport()->setAutoFillBackground(false);
    list->setModel(rows);
    list->setItemDelegate(m_unavailableTile);
    return list;
}

bool BookmarkGroupDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    // Before the list lays its rows out at the new width.
    if (event->type() == QEvent::Resize && (watched == m_list || watched == m_list->viewport()))
        fitColumn();
    // The resize is only observed. The base class returns false, so the list still receives the
    // event and lays out with the new inset.
    return QWidget::eventFilter(watched, event);
}

void BookmarkGroupDetailPage::fitColumn()
{
    // The column fills a narrow window and stays at a readable width, centred, in a wide one; the list keeps the
    // whole width, so its scroll bar sits at the window's edge and the wheel scrolls it anywhere.
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    const int width = m_list->viewport()->width();
    // With a padding of 16 and a maximum width of 720, say, a viewport of 1000 gives (1000 - 720)
    // / 2 + 16 = 156 on each side, leaving 688 for content. At 400 the formula gives -144, so the
    // plain padding of 16 wins.
    const int side = std::max(style.pagePadding, (width - style.pageMaxContentWidth) / 2 + style.pagePadding);
    m_tile->setInset(side);
    // Both pointers are null until the first sync() has built the header and footer.
    for (QWidget *chrome : { m_header.data(), m_footer.data() }) {
        if (chrome && chrome->layout()) {
            QMargins margins = chrome->layout()->contentsMargins();
            // Margins are written only when they differ, since setting them invalidates the
            // layout. Checking the left one is enough because both sides are set together; top and
            // bottom keep the values from chromeColumn().
            if (margins.left() != side) {
                margins.setLeft(side);
                margins.setRight(side);
                chrome->layout()->setContentsMargins(margins);
            }
        }
    }
}

// Folds a burst of changes into one rebuild: calls made while a sync is queued return at once, and
// the queued one reads the latest state when it runs.
void BookmarkGroupDetailPage::scheduleSync()
{
    // After the event that changed the state: a clicked button may be replaced by the new chrome, and nothing is
    // deleted under its click handler.
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    const QPointer<BookmarkGroupDetailPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before sync(), so a change raised during the rebuild queues another pass instead
        // of being lost.
        self->m_syncQueued = false;
        self->sync();
    });
}

// Entry point for the actions of both row delegates. move and moveOut share one coroutine and
// differ only in the flag that ends up in the sheet's arguments. organise only changes the model's
// selection, which returns to the rows through sync().
void BookmarkGroupDetailPage::act(const QString &postId, MineBookmarkAction action)
{
    switch (action) {
    case MineBookmarkAction::open:
        fireAndForget(GuardedNavigation::pushGuarded(m_navigation.navigatorNow(), AppRoutes::postDetailPath(postId.toLongLong())));
        break;
    case MineBookmarkAction::organise:
        m_model->select(postId);
        break;
    case MineBookmarkAction::move:
        fireAndForget(move(postId, false));
        break;
    case MineBookmarkAction::moveOut:
        fireAndForget(move(postId, true));
        break;
    case MineBookmarkAction::unfavorite:
        fireAndForget(unfavorite(postId));
        break;
    }
}

// The shared way out for the back button, the card for a missing group and a finished deletion.
void BookmarkGroupDetailPage::leave()
{
    m_navigation.leave(QStringLiteral("/mine/bookmark-groups"));
}

// Brings the widgets in line with the model in two parts: the rows, skipped when nothing they show
// has changed, and the header and footer, which are rebuilt on each call. A new input to the rows
// must also go into ShownRows and the comparison below, or its changes will not reach the screen.
void BookmarkGroupDetailPage::sync()
{
    const BookmarkGroupDetailState &s = m_model->state();
    const BookmarkGroupControllerState &c = m_model->controller()->state();
    const bool idle = m_model->controller()->isIdle();
    const bool unfavoriteEnabled = !c.unfavoritePostId && !c.unfavoriting;
    // A change of the chrome alone (loading more, an error) leaves the rows as they are: with thousands of
    // bookmarks, telling them again on every such change would cost a pass over all of them.
    const PagedStore &posts = m_model->posts();
    const PagedStore &gone = m_model->unavailable();
    // isSharedWith() asks whether two lists use the same storage and does not compare elements, so
    // it costs the same for ten posts or thousands. The copies in m_shownRows hold on to the old
    // storage, so a store that changes its list detaches from it and is noticed here. Equal lists
    // in separate storage only cause an extra refill.
    const bool rowsSame = m_shownRows && posts.items().isSharedWith(m_shownRows->posts)
        && gone.items().isSharedWith(m_shownRows->unavailable) && s.selectedPost == m_shownRows->selectedPost
        && idle == m_shownRows->idle && unfavoriteEnabled == m_shownRows->unfavoriteEnabled;
    if (!rowsSame) {
        m_shownRows = ShownRows { posts.items(), gone.items(), s.selectedPost, idle, unfavoriteEnabled };
        QList<MineBookmarkRow> postRows;
        postRows.reserve(posts.count());
        for (const PagedItem &item : posts.items()) {
            // An item holding another type yields null and gets no row, so the model can have
            // fewer rows than posts.count(), which is just the upper bound reserved above.
            const FeedPost *post = pagedValue<FeedPost>(item.value);
            if (!post)
                continue;
            MineBookmarkRow row;
            row.post = *post;
            row.selected = s.selectedPost == item.key;
            // Moving needs an idle controller, so rowsSame includes idle: when work starts or
            // ends, the rows are refilled to switch their buttons.
            row.moveEnabled = idle;
            row.unfavoriteEnabled = unfavoriteEnabled;
            postRows.append(row);
        }
        m_postRows->setRows(postRows);
        QList<MineBookmarkRow> goneRows;
        goneRows.reserve(gone.count());
        for (const PagedItem &item : gone.items()) {
            const UnavailableBookmark *bookmark = pagedValue<UnavailableBookmark>(item.value);
            if (!bookmark)
                continue;
            MineBookmarkRow row;
            row.kind = MineBookmarkRow::Kind::unavailable;
            row.item = *bookmark;
            row.moveEnabled = idle;
            row.unfavoriteEnabled = unfavoriteEnabled;
            goneRows.append(row);
        }
        m_unavailableRows->setRows(goneRows);
    }

    // The kept list of unavailable bookmarks leaves the old footer before that goes.
    m_unavailableList->hide();
    m_unavailableList->setParent(this);
    // The old widgets are remembered because the members are overwritten next; they go only after
    // the list has received their replacements.
    QWidget *oldHeader = m_header;
    QWidget *oldFooter = m_footer;
    m_header = buildHeader();
    m_footer = buildFooter();
    // New chrome comes with side margins of 0, so it is fitted before the list takes it and needs
    // its height.
    fitColumn();
    m_list->setHeaderWidget(m_header);
    m_list->setFooterWidget(m_footer);
    for (QWidget *old : { oldHeader, oldFooter }) {
        if (old) {
            // Hidden right away because deleteLater() acts only when control returns to the event
            // loop; until then the old chrome would still be visible.
            old->hide();
            old->deleteLater();
        }
    }
}

// Makes the empty column that the header and footer fill, handing its layout back through the
// pointer. The outer edge gets the page padding: the top for the header, the bottom for the
// footer. The sides stay 0 until fitColumn() sets them. The widget has no parent until the list
// takes it.
QWidget *BookmarkGroupDetailPage::chromeColumn(QVBoxLayout **layout, bool top)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(top ? QStringLiteral("bookmark-detail-header") : QStringLiteral("bookmark-detail-footer"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, top ? style.pagePadding : 0, 0, top ? 0 : style.pagePadding);
    column->setSpacing(0);
    *layout = column;
    return content;
}

// The cards are tested independently, so several can stand together, for example a restricted
// group with a read error. group may be null, and then the restriction card is left out.
QWidget *BookmarkGroupDetailPage::buildHeader()
{
    const BookmarkGroupDetailState &s = m_model->state();
    const BookmarkGroup *group = m_model->group();
    QVBoxLayout *column = nullptr;
    QWidget *content = chromeColumn(&column, true);
    if (group && !group->editable)
        column->addWidget(BookmarkPageScaffold::messageCard(
            { QStringLiteral("限制编辑 · 可以查看和清理，暂不能向此分组添加内容或改名。") }, QString(), false, {}, true));
    if (m_model->groupMissing())
        column->addWidget(BookmarkPageScaffold::messageCard({ QStringLiteral("该分组已不存在，请返回最新列表") },
            QStringLiteral("返回分组列表"), true, [this] { leave(); }));
    if (s.loading)
        column->addWidget(BookmarkPageScaffold::progress());
    if (s.error)
        column->addWidget(BookmarkPageScaffold::messageCard(
            { *s.error }, QStringLiteral("重试读取收藏"), true, [this] { m_model->retryError(); }));
    // A count of 0 means an empty group only once loading has ended without an error; before that
    // it would call a group empty whose posts are not known yet.
    if (!s.loading && !s.error && m_model->posts().count() == 0)
        column->addWidget(BookmarkPageScaffold::messageCard(
            { QStringLiteral("这里还没有可查看的收藏。收藏感兴趣的内容后，可以回来继续阅读。") }, QString(), false, {}));
    return content;
}

// Builds the paging control, the section of unavailable bookmarks, the operation feedback and the
// delete button, in that order. Button states are fixed while building, so they follow the model
// only because sync() builds a new footer on each change.
QWidget *BookmarkGroupDetailPage::buildFooter()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    const BookmarkGroupDetailState &s = m_model->state();
    const bool idle = m_model->controller()->isIdle();
    const BookmarkGroup *group = m_model->group();
    QVBoxLayout *column = nullptr;
    QWidget *content = chromeColumn(&column, false);
    if (s.hasMore) {
        QPushButton *more = BookmarkPageScaffold::button(
            s.loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"), int(NuvoButtonKind::Text));
        more->setEnabled(!s.loadingMore);
        connect(more, &QPushButton::clicked, this, [this] { fireAndForget(m_model->loadMore()); });
        column->addWidget(more);
    } else if (!s.loading && m_model->posts().count() > 0) {
        // The end note needs at least one post; with none, the empty card in the header speaks
        // instead.
        QLabel *end = BookmarkPageScaffold::label(QStringLiteral("没有更多了"), style.note);
        end->setAlignment(Qt::AlignCenter);
        column->addWidget(end);
    }
    column->addSpacing(style.listEndGap);

    // A failed read also brings up the heading, so the error card below it has a title even when
    // no unavailable bookmark is listed.
    const bool goneShown = m_model->unavailable().count() > 0;
    if (goneShown || s.unavailableError) {
        column->addWidget(BookmarkPageScaffold::label(QStringLiteral("不可查看的收藏"), style.mediumTitle));
        column->addSpacing(style.tinyGap);
    }
    if (s.unavailableError)
        column->addWidget(BookmarkPageScaffold::messageCard(
            { *s.unavailableError, QStringLiteral("整理读取失败不影响上方原收藏列表。") }, QStringLiteral("重试读取整理状态"),
            !s.unavailableLoading, [this] { fireAndForget(m_model->readUnavailable(true)); }));
    if (goneShown) {
        // Adding the kept list to the column moves it from the page into this footer. If there is
        // nothing to show, it stays behind as a hidden child of the page.
        column->addWidget(m_unavailableList);
        m_unavailableList->show();
    }
    if (s.unavailableHasMore) {
        QPushButton *more = BookmarkPageScaffold::button(QStringLiteral("加载更多不可查看的收藏"), int(NuvoButtonKind::Text));
        more->setEnabled(!s.unavailableLoading);
        connect(more, &QPushButton::clicked, this, [this] { fireAndForget(m_model->readUnavailable(false)); });
        column->addWidget(more);
    }
    column->addWidget(new BookmarkOperationFeedback(m_model->controller()));
    // Without a loaded group there is nothing to delete, so the button is left out rather than
    // disabled.
    if (group) {
        QPushButton *remove = BookmarkPageScaffold::button(QStringLiteral("删除整个分组"), int(NuvoButtonKind::Text));
        remove->setObjectName(QStringLiteral("bookmark-detail-delete-group"));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.danger)));
        remove->setEnabled(idle);
        connect(remove, &QPushButton::clicked, this, [this] { fireAndForget(deleteGroup()); });
        column->addWidget(remove);
    }
    return content;
}

// Asks the model what a move requires, then shows either its message or the move sheet. If the
// busy mark is refused, the call ends without a message. The id is taken by value because the
// coroutine outlives the signal that delivered it.
QCoro::Task<void> BookmarkGroupDetailPage::move(QString postId, bool unavailable)
{
    if (!m_model->beginBusy())
        co_return;
    QPointer<BookmarkGroupDetailPage> self(this);
    // Taken before the first await and compared later, so a result that arrives after the session
    // has changed neither shows its message nor reloads the lists.
    const SessionIdentity identity = m_model->identity();
    auto preparing = m_model->prepareMove(postId);
    const BookmarkMoveDecision decision = co_await std::move(preparing);
    // No finishBusy() is needed on this path, because the page owns the model and both are gone.
    if (!self) {
        co_return;
    }
    if (decision.kind == BookmarkMoveDecision::Kind::toast && m_model->isCurrent(identity)) {
        NuvoToast::show(this, decision.message, NuvoToastType::Error);
    } else if (decision.kind == BookmarkMoveDecision::Kind::openSheet) {
        BookmarkMoveSheetArgs args;
        args.relation = decision.relation;
        args.unavailable = unavailable;
        auto showing = BookmarkMoveSheet::present(this, m_model->makeMoveSheet(args));
        co_await std::move(showing);
        if (!self)
            co_return;
        // The sheet's result is not read: the lists are reloaded however it was closed, provided
        // the session is the same.
        if (m_model->isCurrent(identity)) {
            auto lists = m_model->reload();
            co_await std::move(lists);
            if (!self)
                co_return;
        }
    }
    m_model->finishBusy();
}

// The busy mark is taken before the question is asked, so it is held while the dialog is open.
// Declining skips the removal but still reaches finishBusy().
QCoro::Task<void> BookmarkGroupDetailPage::unfavorite(QString postId)
{
    if (!m_model->beginBusy())
        co_return;
    QPointer<BookmarkGroupDetailPage> self(this);
    const SessionIdentity identity = m_model->identity();
    auto asking = confirmBookmarkAction(this, QStringLiteral("取消这条收藏？"),
        QStringLiteral("这条内容会从你的收藏和所属分组中移除，不会删除作者发布的原内容。"), QStringLiteral("取消收藏"),
        QStringLiteral("保留收藏"), true);
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    // The session is checked again because it may have changed while the dialog waited for an
    // answer.
    if (confirmed && m_model->isCurrent(identity)) {
        auto removing = m_model->unfavorite(postId);
        co_await std::move(removing);
        if (!self)
            co_return;
    }
    m_model->finishBusy();
}

QCoro::Task<void> BookmarkGroupDetailPage::deleteGroup()
{
    const BookmarkGroup *group = m_model->group();
    // The group is tested first, so a missing one returns without taking a busy mark that nobody
    // would release.
    if (!group || !m_model->beginBusy())
        co_return;
    QPointer<BookmarkGroupDetailPage> self(this);
    const SessionIdentity identity = m_model->identity();
    // Copied now because group points into the model's data, which may be replaced while the
    // deletion is awaited.
    const QString groupId = group->id;
    BookmarkGroupDetailViewModel *model = m_model.get();
    // The raw model pointer is used only after self has been found alive, and a living page still
    // owns its model.
    auto deleting = deleteBookmarkGroup(this, m_model->controller(), *group, [self, model, identity] {
        return self && model->isCurrent(identity);
    });
    co_await std::move(deleting);
    if (!self)
        co_return;
    // Released before the checks below, so each of their early returns leaves the page usable
    // again.
    m_model->finishBusy();
    const BookmarkGroupControllerState &c = m_model->controller()->state();
    // After a load error the snapshot does not show whether the group is gone, so the page stays
    // open, as it does for a changed session.
    if (!m_model->isCurrent(identity) || c.loadError)
        co_return;
    // The snapshot decides, not the result of the deletion: a group that is still listed keeps its
    // page open.
    if (c.snapshot && c.snapshot->group(groupId))
        co_return;
    leave();
}
