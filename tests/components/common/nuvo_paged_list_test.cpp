/*
 * Plays a cursor-paged list against a loader whose calls stay open until the test answers them.
 * makeList builds the list, which asks for its first page at once; the test then answers or fails
 * calls by index, in the order they were made, and compares the shown ids, the texts in the column
 * and the number of calls. An answer takes effect through the event loop, so events have to be
 * drained before anything is read. The last tests look at scrolling in an outer area, clicks on
 * painted rows and deletion of a list.
 */
#include "components/common/nuvo_paged_list.h"

#include "async/completer.h"
#include "components/common/nuvo_list_view.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

struct Item {
    QString id;
};

using Page = CursorPage<Item>;
using Rows = NuvoPagedListRows;

// hasMore follows from whether a cursor is given at all. std::nullopt means the last page, while
// an empty QString still counts as a cursor and gives hasMore true with nothing to ask for, which
// the list has to treat as the end.
Page page(QStringList ids, std::optional<QString> next)
{
    Page p;
    for (const QString &id : ids)
        p.items.append(Item { id });
    p.hasMore = next.has_value();
    p.nextCursor = next;
    return p;
}

// Each loader call waits until the test answers it, so every intermediate state can be looked at.
class ScriptedPages {
public:
    // cursor is what the list asked for and has no value for the first page; answer completes the
    // task the list is waiting on.
    struct Call {
        std::optional<QString> cursor;
        Completer<Page> answer;
    };

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // list. Assigning a fresh ScriptedPages between lists keeps the address and starts the indexes
    // again at 0.
    std::function<QCoro::Task<Page>(std::optional<QString>)> loader()
    {
        return [this](std::optional<QString> cursor) -> QCoro::Task<Page> {
            m_calls.append(Call { cursor, Completer<Page>() });
            return m_calls.back().answer.future();
        };
    }

    // Takes the index of a call already made. Draining lets the waiting list resume and rebuild
    // its rows, so callers can check right after the return.
    void answer(qsizetype call, Page p)
    {
        m_calls[call].answer.complete(std::move(p));
        testsupport::drainEvents();
    }
    void fail(qsizetype call)
    {
        m_calls[call].answer.fail(std::runtime_error("boom"));
        testsupport::drainEvents();
    }
    [[nodiscard]] qsizetype count() const { return m_calls.size(); }
    [[nodiscard]] std::optional<QString> cursor(qsizetype call) const { return m_calls.at(call).cursor; }

private:
    QList<Call> m_calls;
};

class NuvoPagedListTest : public ::testing::Test {
protected:
    // keyOf gives the identity by which repeated items are dropped, and onRefresh only counts, so
    // a test can tell a refresh that succeeded from one that failed.
    std::unique_ptr<NuvoPagedList<Item>> makeList(bool showFailures = true, bool embedded = false)
    {
        NuvoPagedListOptions<Item> options;
        options.loader = m_pages.loader();
        options.keyOf = [](const Item &item) { return item.id; };
        options.itemBuilder = [](const Item &item) { return new QLabel(QStringLiteral("row:") + item.id); };
        options.emptyLabel = QStringLiteral("暂无邀请");
        options.showFailures = showFailures;
        options.embedded = embedded;
        options.onRefresh = [this]() -> QCoro::Task<void> {
            ++m_onRefreshCalls;
            co_return;
        };
        return std::make_unique<NuvoPagedList<Item>>(std::move(options));
    }

    // Reads the list's data, while texts() reads the widgets built from it.
    static QStringList ids(const NuvoPagedList<Item> &list)
    {
        QStringList out;
        for (const Item &item : list.shownItems())
            out.append(item.id);
        return out;
    }

    // Texts of the labels and buttons in the column, top to bottom.
    static QStringList texts(const NuvoPagedList<Item> &list)
    {
        QStringList out;
        auto *layout = list.column()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *w = layout->itemAt(i)->widget();
            // Stretches and spacers are layout items without a widget.
            if (!w)
                continue;
            // A row that is a label gives its own text; any other row is searched for a button
            // inside it. A row with neither adds nothing to the result.
            if (auto *label = qobject_cast<QLabel *>(w))
                out.append(label->text());
            else if (auto *button = w->findChild<QPushButton *>())
                out.append(button->text());
        }
        return out;
    }

    ScriptedPages m_pages;
    int m_onRefreshCalls = 0;
};

TEST_F(NuvoPagedListTest, OpensCursorsInOrderDeduplicatesAndEndsOnARepeatedCursor)
{
    auto list = makeList();
    // No event has run yet, so this call was made while the list was being built.
    ASSERT_EQ(m_pages.count(), 1);
    EXPECT_FALSE(m_pages.cursor(0).has_value());
    EXPECT_EQ(list->rows().body, Rows::Body::Spinner);

    m_pages.answer(0, page({ "a", "b" }, QStringLiteral("c1")));
    EXPECT_EQ(texts(*list), (QStringList { "row:a", "row:b", NuvoPagedListBase::kLoadMoreText }));

    list->more();
    list->more(); // same frame: one cursor at most
    ASSERT_EQ(m_pages.count(), 2);
    EXPECT_EQ(m_pages.cursor(1), QStringLiteral("c1"));
    EXPECT_EQ(list->rows().end, Rows::End::Spinner);

    // b repeats and keeps its first position; the repeated cursor ends the list.
    m_pages.answer(1, page({ "b", "c" }, QStringLiteral("c1")));
    EXPECT_EQ(ids(*list), (QStringList { "a", "b", "c" }));
    EXPECT_EQ(texts(*list).last(), NuvoPagedListBase::kNoMoreText);
    list->more();
    EXPECT_EQ(m_pages.count(), 2);
}

TEST_F(NuvoPagedListTest, EndOfListAndEmptyTexts)
{
    struct Case {
        const char *name;
        Page first;
        QStringList texts;
    };
    const QList<Case> cases = {
        { "empty page, no cursor", page({}, std::nullopt), { "暂无邀请" } },
        { "empty next cursor ends the list", page({ "a" }, QString()), { "row:a", NuvoPagedListBase::kNoMoreText } },
        { "items, no cursor", page({ "a" }, std::nullopt), { "row:a", NuvoPagedListBase::kNoMoreText } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the script again so that index 0 is this list's first call. The previous list
        // went at the end of its round, so nothing still waits on the old calls.
        m_pages = ScriptedPages();
        auto list = makeList();
        m_pages.answer(0, c.first);
        EXPECT_EQ(texts(*list), c.texts);
        // Asking for more at the end must be ignored, also in the second case, where hasMore is
        // true but the cursor is empty.
        list->more();
        EXPECT_EQ(m_pages.count(), 1);
    }
}

TEST_F(NuvoPagedListTest, RefreshIsSingleFlightKeepsOldRowsAndGoesBackToTheFirstPage)
{
    auto list = makeList();
    m_pages.answer(0, page({ "a" }, QStringLiteral("p2")));
    list->more();
    testsupport::drainEvents();
    m_pages.answer(1, page({ "b" }, QStringLiteral("p3")));
    list->more();
    testsupport::drainEvents();
    m_pages.answer(2, page({ "c" }, QStringLiteral("p4")));
    ASSERT_EQ(list->cursors().size(), 3);

    // The reload starts inside refresh(), before either task is awaited, and the second call joins
    // the first. Calls 0 to 2 loaded the pages, so the shared reload is number 3.
    auto first = list->refresh();
    auto second = list->refresh();
    ASSERT_EQ(m_pages.count(), 4) << "one reload for both callers";
    EXPECT_FALSE(m_pages.cursor(3).has_value());
    EXPECT_EQ(ids(*list), (QStringList { "a", "b", "c" }));
    EXPECT_EQ(list->rows().end, Rows::End::None);
    list->more();
    EXPECT_EQ(m_pages.count(), 4) << "no loading more while refreshing";

    // Only now are the old rows replaced: three cursors shrink to one, a2 stands alone, and the
    // new cursor p2 brings the load-more row back.
    m_pages.answer(3, page({ "a2" }, QStringLiteral("p2")));
    testsupport::runTask(std::move(first), 1s);
    testsupport::runTask(std::move(second), 1s);
    EXPECT_EQ(list->cursors().size(), 1);
    EXPECT_EQ(ids(*list), (QStringList { "a2" }));
    EXPECT_EQ(list->rows().end, Rows::End::LoadMore);
    EXPECT_EQ(m_onRefreshCalls, 1);
}

TEST_F(NuvoPagedListTest, FailedRefreshKeepsCursorsAndOffersRetry)
{
    auto list = makeList();
    m_pages.answer(0, page({ "a" }, QStringLiteral("p2")));
    list->more();
    testsupport::drainEvents();
    m_pages.answer(1, page({ "b" }, std::nullopt));

    auto refresh = list->refresh();
    // Calls 0 and 1 loaded the two pages, so 2 is the reload. Its failure keeps both cursors and
    // both rows, puts a notice above them and leaves onRefresh uncalled.
    m_pages.fail(2);
    testsupport::runTask(std::move(refresh), 1s);
    EXPECT_EQ(list->cursors().size(), 2);
    EXPECT_EQ(ids(*list), (QStringList { "a", "b" }));
    EXPECT_EQ(texts(*list).first(), NuvoPagedListBase::kRefreshFailedText);
    EXPECT_EQ(m_onRefreshCalls, 0);
}

TEST_F(NuvoPagedListTest, OutsideReloadOfTheFirstPageGoesBackToIt)
{
    auto list = makeList();
    m_pages.answer(0, page({ "a" }, QStringLiteral("p2")));
    list->more();
    testsupport::drainEvents();
    m_pages.answer(1, page({ "b" }, QStringLiteral("p3")));

    // The reload shows up as call 2. Its answer cuts the list back from two cursors to one, so row
    // b goes together with row a.
    list->invalidateFirstPage();
    EXPECT_EQ(ids(*list), (QStringList { "a", "b" })) << "old rows while the first page reloads";
    m_pages.answer(2, page({ "z" }, QStringLiteral("p2")));
    EXPECT_EQ(list->cursors().size(), 1);
    EXPECT_EQ(ids(*list), (QStringList { "z" }));
}

TEST_F(NuvoPagedListTest, FailedPagesShowTheirRetryRows)
{
    {
        SCOPED_TRACE("first page, failures shown");
        auto list = makeList(true);
        m_pages.fail(0);
        EXPECT_EQ(texts(*list), QStringList { NuvoPagedListBase::kLoadFailedText });
        list->findChild<QPushButton *>()->click();
        testsupport::drainEvents();
        EXPECT_EQ(m_pages.count(), 2) << "the retry row refreshes";
    }
    {
        SCOPED_TRACE("first page, failures hidden");
        m_pages = ScriptedPages();
        auto list = makeList(false);
        m_pages.fail(0);
        // With showFailures off, a failed first page leaves the column blank instead of offering a
        // retry.
        EXPECT_TRUE(texts(*list).isEmpty());
        EXPECT_EQ(list->rows().body, Rows::Body::None);
    }
    {
        SCOPED_TRACE("later page");
        m_pages = ScriptedPages();
        auto list = makeList();
        m_pages.answer(0, page({ "a" }, QStringLiteral("p2")));
        list->more();
        m_pages.fail(1);
        EXPECT_EQ(texts(*list), (QStringList { "row:a", NuvoPagedListBase::kLoadMoreFailedText }));
        // Asks again for p2, the page that failed, and keeps row a; it does not start over from
        // the first page.
        list->retryMore();
        ASSERT_EQ(m_pages.count(), 3);
        EXPECT_EQ(m_pages.cursor(2), QStringLiteral("p2"));
        m_pages.answer(2, page({ "b" }, std::nullopt));
        EXPECT_EQ(ids(*list), (QStringList { "a", "b" }));
    }
}

TEST_F(NuvoPagedListTest, EmbeddedListLoadsMoreOnlyWhenScrollingTowardItsEnd)
{
    QScrollArea outer;
    outer.resize(300, 400);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *spacer = new QWidget;
    // Pushes the list out of sight. The outer area is 400 high, so with the bar at 100 the
    // viewport ends near 500 while the list begins past 1000.
    spacer->setFixedHeight(1000);
    layout->addWidget(spacer);
    auto list = makeList(true, true);
    // The unique_ptr still owns the list although content becomes its parent. It is declared after
    // outer, so the list goes first and leaves its parent before outer deletes the rest.
    layout->addWidget(list.get());
    outer.setWidget(content);
    outer.setWidgetResizable(true);
    outer.show();
    m_pages.answer(0, page({ "a" }, QStringLiteral("p2")));
    testsupport::drainEvents();

    QScrollBar *bar = outer.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 600);
    bar->setValue(100); // the list is still far below the viewport
    testsupport::drainEvents();
    EXPECT_EQ(m_pages.count(), 1);

    bar->setValue(bar->maximum());
    testsupport::drainEvents();
    ASSERT_EQ(m_pages.count(), 2);
    m_pages.answer(1, page({ "b" }, QStringLiteral("p3")));

    bar->setValue(bar->maximum() - 1); // toward the start: never loads
    testsupport::drainEvents();
    EXPECT_EQ(m_pages.count(), 2);
}

// A list that goes by deleteLater reads nothing of itself once it is deleted (the sanitizer builds catch a read).
// A screen's painting delegate that records the mouse releases it is given.
class RecordingRowDelegate final : public QStyledItemDelegate {
public:
    QList<QPoint> releases;

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.rect.width(), 60 };
    }

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &) override
    {
        // Returning false leaves presses and other events unhandled; a release is recorded
        // relative to the row's top left corner and reported as handled.
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        releases.append(static_cast<QMouseEvent *>(event)->position().toPoint() - option.rect.topLeft());
        return true;
    }
};

// A painted row's click reaches the screen's delegate with the row's own rectangle, so a button it paints works.
TEST_F(NuvoPagedListTest, APaintedRowsClickReachesTheScreensDelegate)
{
    // Passed by raw pointer and declared before the list, so it is still there when the list is
    // destroyed.
    RecordingRowDelegate rows;
    NuvoPagedListOptions<Item> options;
    options.loader = m_pages.loader();
    options.keyOf = [](const Item &item) { return item.id; };
    options.itemDelegate = &rows;
    NuvoPagedList<Item> list(std::move(options));
    list.resize(320, 400);
    list.show();
    m_pages.answer(0, page({ QStringLiteral("a"), QStringLiteral("b") }, std::nullopt));
    testsupport::runUntil([&] { return list.store().count() == 2; });
    testsupport::drainEvents();
    // The second row is used because its origin is not that of the first. The click lands 30 right
    // and 20 down from its corner, and the delegate records (30, 20) only if option.rect is this
    // row's own.
    const QRect second = list.listView()->visualRect(list.listView()->model()->index(1, 0));
    ASSERT_TRUE(second.isValid());
    QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, Qt::NoModifier, second.topLeft() + QPoint(30, 20));
    EXPECT_EQ(rows.releases, QList<QPoint> { QPoint(30, 20) });
}

TEST_F(NuvoPagedListTest, ListDeletedLaterGoesWithoutTouchingItself)
{
    for (const bool embedded : { false, true }) {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto list = makeList(true, embedded);
        // The host takes over ownership below, so a QPointer, which turns null on deletion, is
        // what can still be asked afterwards.
        QPointer<QWidget> gone(list.get());
        layout->addWidget(list.release());
        host.show();
        testsupport::drainEvents();
        // No page was answered, so the list goes while its first load is still waiting.
        gone->deleteLater();
        testsupport::drainEvents();
        EXPECT_TRUE(gone.isNull());
    }
}

} // namespace
