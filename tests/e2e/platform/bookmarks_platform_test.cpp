// Bookmark groups in the real app against the local platform: a member opens "我的收藏" from the mine tab, creates
// a group in the name editor, moves a bookmark into it with the move sheet from the post's page, opens a group
// with a bookmark whose post is gone, reorders the groups on the order page, and renames and deletes a group there.
#include "e2e/platform/mine_journey.h"

#include "api/bookmark/unavailable_bookmark.h"
#include "api/feed/feed_post.h"
#include "components/bookmark/bookmark_move_sheet.h"
#include "components/bookmark/bookmark_name_editor.h"
#include "components/common/nuvo_list_view.h"
#include "components/mine/mine_bookmark_rows.h"
#include "pages/bookmark/bookmark_group_detail_page.h"
#include "pages/bookmark/bookmark_group_management_page.h"
#include "pages/bookmark/bookmark_groups_page.h"
#include "pages/bookmark/editable_bookmark_groups_page.h"
#include "pages/post/post_detail_page.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"
#include "viewmodels/bookmark/bookmark_group_management_view_model.h"
#include "viewmodels/bookmark/bookmark_groups_view_model.h"
#include "viewmodels/bookmark/editable_bookmark_groups_view_model.h"
#include "viewmodels/post/post_detail_page_state.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kBookmarkMemberPhone = QStringLiteral("13800000001"); // 林小雨: a member with three groups
const QString kBookmarkLapsedPhone = QStringLiteral("13800000002"); // 陈一舟: no membership, four groups

class BookmarksPlatformJourneyTest : public MineJourneyTest {
protected:
    [[nodiscard]] QWidget *shownWidget(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    template<typename T> [[nodiscard]] T *shownOverlay() const
    {
        for (T *widget : window->findChildren<T *>()) {
            if (widget->isVisible() && !widget->isFinished())
                return widget;
        }
        return nullptr;
    }

    // Taps the shown widget of that name once it is enabled (a page rebuilt after a change shows it anew).
    void tapWidget(const QString &name)
    {
        waitFor([&] { return shownWidget(name) != nullptr && shownWidget(name)->isEnabled(); });
        QWidget *target = shownWidget(name);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    }

    // A check box answers on its box and label, not across the whole card it fills.
    void tapCheck(const QString &name)
    {
        waitFor([&] { return shownWidget(name) != nullptr && shownWidget(name)->isEnabled(); });
        QWidget *target = shownWidget(name);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(6, target->height() / 2));
    }

    // Where the painted action (an enabled one, unless told) of that bookmark row sits in its list, or none while the row or action is not shown.
    std::optional<std::pair<NuvoListView *, QPoint>> bookmarkAction(
        const QString &list, const QString &postId, MineBookmarkAction action, bool enabledOnly = true) const
    {
        auto *view = qobject_cast<NuvoListView *>(shownWidget(list));
        auto *rows = view ? qobject_cast<MineBookmarkRows *>(view->model()) : nullptr;
        auto *tile = view ? qobject_cast<MineBookmarkRowDelegate *>(view->itemDelegate()) : nullptr;
        for (int row = 0; rows && tile && row < rows->rowCount(); ++row) {
            const MineBookmarkRow &content = rows->rows()[row];
            if (content.postId() != postId)
                continue;
            const QRect rect = view->visualRect(rows->index(row, 0));
            if (action == MineBookmarkAction::open)
                return std::pair { view, QPoint(rect.center().x(), rect.top() + 12) };
            for (const MineBookmarkRowDelegate::Hit &hit : tile->actions(rect, content)) {
                if (hit.action == action && (hit.enabled || !enabledOnly))
                    return std::pair { view, hit.rect.center() };
            }
        }
        return std::nullopt;
    }

    bool bookmarkActionShown(const QString &list, const QString &postId, MineBookmarkAction action) const
    {
        return bookmarkAction(list, postId, action, false).has_value();
    }

    void tapBookmark(const QString &list, const QString &postId, MineBookmarkAction action)
    {
        waitFor([&] { return bookmarkActionShown(list, postId, action); });
        const auto [view, point] = *bookmarkAction(list, postId, action);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

    // Taps the bookmark row's action until a page W shows: a tap within the double-tap guard's interval of the
    // last push is absorbed, so it is tapped again a while later.
    template<typename W> W *tapBookmarkUntil(const QString &list, const QString &postId, MineBookmarkAction action)
    {
        QElapsedTimer sinceTap;
        waitFor([&] {
            if (currentPage<W>() && currentPage<W>()->isVisible())
                return true;
            const auto target = bookmarkAction(list, postId, action);
            if (target && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                QTest::mouseClick(target->first->viewport(), Qt::LeftButton, Qt::NoModifier, target->second);
                sinceTap.start();
            }
            return false;
        });
        return currentPage<W>();
    }

    // Like screenshot(), with the list scrolled to its end at each size (what sits under the rows).
    void screenshotAtListEnd(const QString &name, const QString &list)
    {
        auto *view = qobject_cast<NuvoListView *>(shownWidget(list));
        if (!view)
            return;
        screenshot(name,
            { .arrange = [view] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum()); } });
        view->verticalScrollBar()->setValue(0);
    }

    void clickText(const QString &text)
    {
        waitFor([&] { return shownButton(window.get(), text) != nullptr && shownButton(window.get(), text)->isEnabled(); });
        click(shownButton(window.get(), text));
    }

    [[nodiscard]] BookmarkGroupsPage *shownGroupsPage() const
    {
        QWidget *page = router()->currentPage();
        for (BookmarkGroupsPage *groups : page ? page->findChildren<BookmarkGroupsPage *>() : QList<BookmarkGroupsPage *>()) {
            if (groups->isVisible())
                return groups;
        }
        return nullptr;
    }

    [[nodiscard]] std::shared_ptr<BookmarkGroupController> controller(BookmarkGroupsPage *page) const
    {
        return page->viewModel()->controller();
    }

    [[nodiscard]] static QStringList groupNames(const BookmarkGroupController &controller)
    {
        QStringList names;
        if (const auto &snapshot = controller.state().snapshot) {
            for (const BookmarkGroup &group : snapshot->groups)
                names.append(group.name);
        }
        return names;
    }

    [[nodiscard]] static bool settled(const BookmarkGroupController &controller)
    {
        const BookmarkGroupControllerState &s = controller.state();
        return s.snapshot && !s.loading && !s.submitting && !s.pendingCommand;
    }

    // Names a group in the open name editor and saves it.
    void saveName(const QString &name)
    {
        BookmarkNameEditor *editor = nullptr;
        waitFor([&] { return (editor = shownOverlay<BookmarkNameEditor>()) != nullptr; });
        editor->field()->clear();
        commitWithInputMethod(editor->field(), name);
        waitFor([&] { return editor->saveButton()->isEnabled(); });
        click(editor->saveButton());
        waitFor([&] { return shownOverlay<BookmarkNameEditor>() == nullptr; });
    }
};

TEST_F(BookmarksPlatformJourneyTest, AMemberSortsBookmarksIntoGroups)
{
    start();
    signInToHome(kBookmarkMemberPhone, kSamplePassword);
    openMineTab();
    // The favourites entry shows the groups page, the membership module being on.
    BookmarkGroupsPage *groupsPage = nullptr;
    tapUntil(QStringLiteral("mine-quick-action-4"), [&] { return (groupsPage = shownGroupsPage()) != nullptr; });
    const std::shared_ptr<BookmarkGroupController> groups = controller(groupsPage);
    waitFor([&] { return settled(*groups); });
    EXPECT_EQ(groupNames(*groups), QStringList({ "旅行灵感", "周末厨房", "摄影笔记" }));
    EXPECT_EQ(groupsPage->viewModel()->view().quotaLine, QStringLiteral("3 / 20 · 会员额度"));
    screenshot(QStringLiteral("bookmark-groups"));

    // A new group through the name editor.
    tapWidget(QStringLiteral("bookmark-groups-create"));
    BookmarkNameEditor *editor = nullptr;
    waitFor([&] { return (editor = shownOverlay<BookmarkNameEditor>()) != nullptr; });
    commitWithInputMethod(editor->field(), QStringLiteral("全部收藏"));
    waitFor([&] { return editor->errorLabel()->text() == QStringLiteral("请勿使用系统分组名称"); });
    // Escape with unsaved text asks first; staying keeps the editor and its text.
    QTest::keyClick(editor, Qt::Key_Escape);
    clickText(QStringLiteral("继续编辑"));
    waitFor([&] { return shownButton(window.get(), QStringLiteral("继续编辑")) == nullptr; });
    ASSERT_EQ(shownOverlay<BookmarkNameEditor>(), editor);
    EXPECT_EQ(editor->field()->text(), QStringLiteral("全部收藏"));
    editor->field()->clear();
    commitWithInputMethod(editor->field(), QStringLiteral("读书清单\U0001F4DA"));
    waitFor([&] { return editor->saveButton()->isEnabled(); });
    EXPECT_EQ(editor->counterLabel()->text(), QStringLiteral("5 / 20"));
    screenshot(QStringLiteral("bookmark-name-editor"));
    click(editor->saveButton());
    waitFor([&] { return shownOverlay<BookmarkNameEditor>() == nullptr && groupNames(*groups).size() == 4 && settled(*groups); });
    EXPECT_EQ(groupNames(*groups).last(), QStringLiteral("读书清单\U0001F4DA"));
    const QString booksId = groups->state().snapshot->groups.last().id;

    // A bookmark of "周末厨房" moved into it from the post's page.
    auto *kitchen = tapUntilPage<BookmarkGroupDetailPage>(QStringLiteral("bookmark-group-bg-food"));
    waitFor([&] { return !kitchen->viewModel()->state().loading && kitchen->viewModel()->posts().count() == 2; });
    const QPointer<QWidget> kitchenList = shownWidget(QStringLiteral("bookmark-posts-list"));
    ASSERT_TRUE(kitchenList);
    // Rows leave and change in place (the view keeps its scroll position): the rows are never reset.
    int kitchenResets = 0;
    QObject::connect(qobject_cast<NuvoListView *>(kitchenList.data())->model(), &QAbstractItemModel::modelAboutToBeReset,
        kitchenList.data(), [&kitchenResets] { ++kitchenResets; });
    auto *post = tapBookmarkUntil<PostDetailPage>(QStringLiteral("bookmark-posts-list"), QStringLiteral("7"),
        MineBookmarkAction::open);
    waitFor([&] { return post->isVisible() && shownWidget(QStringLiteral("post-detail-more")) != nullptr; });
    BookmarkMoveSheet *sheet = nullptr;
    tapUntil(QStringLiteral("post-detail-more"), [&] {
        if (QWidget *item = shownWidget(QStringLiteral("post-action-%1").arg(int(PostDetailAction::bookmarkGroup))))
            QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
        return (sheet = shownOverlay<BookmarkMoveSheet>()) != nullptr;
    });
    waitFor([&] { return sheet->rowButtons().size() == 5 && sheet->viewModel()->controller()->isIdle(); });
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("移动到分组"));
    QPushButton *target = nullptr;
    for (QPushButton *row : sheet->rowButtons()) {
        if (row->property("bookmarkRowLabel").toString().startsWith(QStringLiteral("读书清单")))
            target = row;
    }
    ASSERT_TRUE(target);
    click(target);
    waitFor([&] { return sheet->mainButton()->text() == QStringLiteral("移到读书清单\U0001F4DA") && sheet->mainButton()->isEnabled(); });
    screenshot(QStringLiteral("bookmark-move-sheet"));
    click(sheet->mainButton());
    waitFor([&] { return shownOverlay<BookmarkMoveSheet>() == nullptr; });
    waitFor([&] { return settled(*groups) && groups->state().snapshot->group(booksId)->count == 1; });

    // Back on the group, which now holds one bookmark; then the travel group with a post that is gone.
    router()->back();
    waitFor([&] { return currentPage<BookmarkGroupDetailPage>() == kitchen && kitchen->viewModel()->posts().count() == 1; });
    // The moved bookmark left the one list the page keeps: its row was removed, the view was not rebuilt.
    waitFor([&] { return kitchenList && kitchenList->isVisible() && qobject_cast<NuvoListView *>(kitchenList.data())->model()->rowCount() == 1; });
    EXPECT_EQ(shownWidget(QStringLiteral("bookmark-posts-list")), kitchenList.data());
    EXPECT_EQ(kitchenResets, 0);
    router()->back();
    waitFor([&] { return shownGroupsPage() == groupsPage; });
    auto *travel = tapUntilPage<BookmarkGroupDetailPage>(QStringLiteral("bookmark-group-bg-travel"));
    waitFor([&] {
        const BookmarkGroupDetailState &s = travel->viewModel()->state();
        return !s.loading && !s.unavailableLoading && travel->viewModel()->posts().count() == 3
            && travel->viewModel()->unavailable().count() == 1;
    });
    EXPECT_EQ(pagedItem<UnavailableBookmark>(travel->viewModel()->unavailable(), 0)->postId, QStringLiteral("9001"));
    tapBookmark(QStringLiteral("bookmark-posts-list"), QStringLiteral("1"), MineBookmarkAction::organise);
    waitFor([&] { return travel->viewModel()->state().selectedPost == QStringLiteral("1"); });
    // The page paints the selected row's actions once it has rebuilt.
    waitFor([&] { return bookmarkActionShown(QStringLiteral("bookmark-posts-list"), QStringLiteral("1"), MineBookmarkAction::move); });
    EXPECT_TRUE(bookmarkActionShown(
        QStringLiteral("bookmark-unavailable-list"), QStringLiteral("9001"), MineBookmarkAction::unfavorite));
    screenshot(QStringLiteral("bookmark-group-detail"));
    screenshotAtListEnd(QStringLiteral("bookmark-group-detail-unavailable"), QStringLiteral("bookmark-posts-list"));
    router()->back();
    waitFor([&] { return shownGroupsPage() == groupsPage; });

    // The order page: the new group up one place, saved as one order.
    auto *order = tapUntilPage<BookmarkGroupManagementPage>(QStringLiteral("bookmark-groups-manage"));
    // The page reads the groups again as it opens; the arrows answer once that read is in.
    waitFor([&] { return settled(*groups) && shownWidget(QStringLiteral("bookmark-order-up-") + booksId) != nullptr; });
    tapWidget(QStringLiteral("bookmark-order-up-") + booksId);
    waitFor([&] { return order->viewModel()->dirty(); });
    screenshot(QStringLiteral("bookmark-order"));
    tapWidget(QStringLiteral("bookmark-order-save"));
    waitFor([&] { return shownGroupsPage() == groupsPage && settled(*groups); });
    EXPECT_EQ(groupNames(*groups), QStringList({ "旅行灵感", "周末厨房", "读书清单\U0001F4DA", "摄影笔记" }));

    // Rename and delete, each saved at once.
    order = tapUntilPage<BookmarkGroupManagementPage>(QStringLiteral("bookmark-groups-manage"));
    waitFor([&] { return settled(*groups) && !groups->state().loading; });
    tapWidget(QStringLiteral("bookmark-order-rename-bg-photo"));
    saveName(QStringLiteral("胶片摄影"));
    waitFor([&] { return settled(*groups) && groupNames(*groups).contains(QStringLiteral("胶片摄影")); });
    waitFor([&] { return groups->isIdle(); });
    tapWidget(QStringLiteral("bookmark-order-delete-") + booksId);
    clickText(QStringLiteral("删除分组"));
    waitFor([&] { return settled(*groups) && groupNames(*groups).size() == 3; });
    EXPECT_EQ(groupNames(*groups), QStringList({ "旅行灵感", "周末厨房", "胶片摄影" }));
    screenshot(QStringLiteral("bookmark-order-after"));
}

TEST_F(BookmarksPlatformJourneyTest, AnEndedMembershipChoosesWhichGroupsStayEditable)
{
    start();
    signInToHome(kBookmarkLapsedPhone, kSamplePassword);
    openMineTab();
    BookmarkGroupsPage *groupsPage = nullptr;
    tapUntil(QStringLiteral("mine-quick-action-4"), [&] { return (groupsPage = shownGroupsPage()) != nullptr; });
    const std::shared_ptr<BookmarkGroupController> groups = controller(groupsPage);
    waitFor([&] { return settled(*groups) && groups->isIdle(); });
    EXPECT_EQ(groupsPage->viewModel()->view().quotaHeading, QStringLiteral("会员已到期，收藏仍保留"));
    EXPECT_FALSE(groupsPage->viewModel()->view().createEnabled);
    screenshot(QStringLiteral("bookmark-groups-lapsed"));

    auto *editable = tapUntilPage<EditableBookmarkGroupsPage>(QStringLiteral("bookmark-groups-editable"));
    waitFor([&] { return groups->isIdle() && shownWidget(QStringLiteral("editable-group-bg-later")) != nullptr; });
    // A fourth is refused until one of the three is given up.
    tapCheck(QStringLiteral("editable-group-bg-later"));
    waitForToast(QStringLiteral("最多选择 3 个，请先取消一项"));
    EXPECT_FALSE(editable->viewModel()->dirty());
    tapCheck(QStringLiteral("editable-group-bg-scenery"));
    waitFor([&] { return editable->viewModel()->view().counter.startsWith(QStringLiteral("已选 2 / 3")); });
    tapCheck(QStringLiteral("editable-group-bg-later"));
    waitFor([&] { return editable->viewModel()->dirty() && editable->viewModel()->view().buttonEnabled; });
    screenshot(QStringLiteral("bookmark-editable-groups"));
    tapWidget(QStringLiteral("editable-groups-button"));
    waitFor([&] { return shownGroupsPage() == groupsPage && settled(*groups); });
    EXPECT_EQ(groups->state().snapshot->editableGroupIds,
        QSet<QString>({ QStringLiteral("bg-teahouse"), QStringLiteral("bg-seaside"), QStringLiteral("bg-later") }));

    // The order page, which cannot sort these groups, leads to the same choice.
    tapUntilPage<BookmarkGroupManagementPage>(QStringLiteral("bookmark-groups-manage"));
    waitFor([&] { return groups->isIdle() && shownWidget(QStringLiteral("bookmark-order-editable")) != nullptr; });
    tapUntilPage<EditableBookmarkGroupsPage>(QStringLiteral("bookmark-order-editable"));
}

// The "all" view reads its next page as it is scrolled: with more bookmarks than a page of 20, scrolling to the
// end of the list brings the rest, each bookmark once, and the list ends there.
TEST_F(BookmarksPlatformJourneyTest, TheAllViewReadsItsNextPageAsItIsScrolled)
{
    // 林小雨 bookmarks posts on another device first, until she has 30.
    const QString token = signedInToken(kBookmarkMemberPhone);
    const auto bookmarkCount = [&] {
        qsizetype count = 0;
        std::optional<QString> cursor;
        do {
            const QString query = cursor ? QStringLiteral("?cursor=") + *cursor : QString();
            const Json page = JsonRead::lenientObject(
                platformRequest("GET", QStringLiteral("/api/v1/me/bookmarks") + query, nullptr, token), "data");
            count += qsizetype(page.value("items", Json::array()).size());
            cursor.reset();
            if (page.value("has_more", false))
                cursor = JsonRead::lenientString(page, "next_cursor");
        } while (cursor && !cursor->isEmpty());
        return count;
    };
    for (int id = 1; id <= 82 && bookmarkCount() < 30; ++id)
        (void)platformRequest("PUT", QStringLiteral("/api/v1/posts/%1/bookmark").arg(id), Json::object(), token);
    const qsizetype total = bookmarkCount();
    ASSERT_GE(total, 30);

    start();
    signInToHome(kBookmarkMemberPhone, kSamplePassword);
    openMineTab();
    BookmarkGroupsPage *groupsPage = nullptr;
    tapUntil(QStringLiteral("mine-quick-action-4"), [&] { return (groupsPage = shownGroupsPage()) != nullptr; });
    waitFor([&] { return settled(*controller(groupsPage)); });
    auto *all = tapUntilPage<BookmarkGroupDetailPage>(QStringLiteral("bookmark-groups-all"));
    BookmarkGroupDetailViewModel *model = all->viewModel();
    waitFor([&] { return !model->state().loading && model->posts().count() == 20; });
    EXPECT_TRUE(model->state().hasMore);
    auto *list = qobject_cast<NuvoListView *>(shownWidget(QStringLiteral("bookmark-posts-list")));
    ASSERT_TRUE(list);

    // To the end, again as rows arrive, until the last page came.
    waitFor([&] {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        return !model->state().loadingMore && !model->state().hasMore && model->posts().count() == total;
    });
    EXPECT_FALSE(model->state().error);
    QSet<qint64> shown;
    for (const FeedPost &post : pagedItems<FeedPost>(model->posts()))
        shown.insert(post.id);
    EXPECT_EQ(shown.size(), total);
    screenshot(QStringLiteral("bookmark-all-paged"));
}

} // namespace
} // namespace e2e
