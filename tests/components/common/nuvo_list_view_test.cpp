#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"

#include "async/completer.h"
#include "stores/paging/paged_list_model.h"
#include "support/run_task.h"

#include <QPainter>
#include <QScrollBar>
#include <QScrollArea>
#include <QSet>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

struct ListViewRow {
    QString id;
};

constexpr int kListViewRowHeight = 40;

// Paints the id; every row is the same height.
class ListViewRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ListViewRow *row = PagedListModel::itemOf<ListViewRow>(index);
        painter->drawText(option.rect, Qt::AlignVCenter, row ? row->id : QString());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.rect.width(), kListViewRowHeight };
    }
};

class ListViewPages {
public:
    std::function<QCoro::Task<CursorPage<ListViewRow>>(std::optional<QString>)> loader()
    {
        return [this](std::optional<QString> cursor) -> QCoro::Task<CursorPage<ListViewRow>> {
            m_cursors.append(cursor);
            m_answers.append(Completer<CursorPage<ListViewRow>>());
            return m_answers.back().future();
        };
    }
    // Page n holds rows "n-0" to "n-19" and points at page n + 1.
    void answer(qsizetype call, int n)
    {
        CursorPage<ListViewRow> page;
        for (int i = 0; i < 20; ++i)
            page.items.append(ListViewRow { QStringLiteral("%1-%2").arg(n).arg(i) });
        page.hasMore = true;
        page.nextCursor = QString::number(n + 1);
        m_answers[call].complete(page);
        testsupport::drainEvents();
    }
    void fail(qsizetype call)
    {
        m_answers[call].fail(std::runtime_error("offline"));
        testsupport::drainEvents();
    }
    [[nodiscard]] qsizetype count() const { return m_cursors.size(); }
    [[nodiscard]] std::optional<QString> cursor(qsizetype call) const { return m_cursors.at(call); }

private:
    QList<std::optional<QString>> m_cursors;
    QList<Completer<CursorPage<ListViewRow>>> m_answers;
};

// Rows of 20, 50 and 80 px in turn, so the first row's height is a poor estimate and every later one is
// corrected; records which rows it was asked to measure.
class UnevenRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static int heightOf(int row) { return 20 + (row % 3) * 30; }
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override { }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        measured.insert(index.row());
        return { option.rect.width(), heightOf(index.row()) };
    }
    mutable QSet<int> measured;
};

class UnevenListViewTest : public ::testing::Test {
protected:
    static constexpr int kRows = 3000;

    void SetUp() override
    {
        QStringList texts;
        for (int row = 0; row < kRows; ++row)
            texts << QString::number(row);
        model.setStringList(texts);
        view.setItemDelegate(&rows);
        view.setModel(&model);
        view.resize(240, 300);
        view.show();
        testsupport::drainEvents();
    }

    [[nodiscard]] static int exactHeight()
    {
        int sum = 0;
        for (int row = 0; row < kRows; ++row)
            sum += UnevenRowDelegate::heightOf(row);
        return sum;
    }
    [[nodiscard]] QRect rectOf(int row) const { return view.visualRect(model.index(row)); }
    [[nodiscard]] int rowAt(int y) const { return view.indexAt(QPoint(5, y)).row(); }

    QStringListModel model;
    UnevenRowDelegate rows;
    NuvoListView view;
};

TEST_F(UnevenListViewTest, OnlyTheShownRowsAreMeasuredAndTheRangeFollowsTheirAverage)
{
    QScrollBar *bar = view.verticalScrollBar();
    // The rows shown at the view's first size and at its shown size, not the 3,000.
    EXPECT_LT(rows.measured.size(), 40);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(rows.measured.contains(row));
        EXPECT_EQ(rectOf(row).height(), UnevenRowDelegate::heightOf(row));
    }
    // The first row (20 px) alone would make the list a third of its height; the shown rows' average does not.
    EXPECT_GT(view.contentHeight(), exactHeight() * 8 / 10);
    EXPECT_LT(view.contentHeight(), exactHeight() * 12 / 10);
    EXPECT_EQ(bar->maximum(), view.contentHeight() - view.viewport()->height());

    // Dragged to the end: the last rows are measured and the view stays at the end, the last row at the bottom.
    bar->setValue(bar->maximum());
    testsupport::drainEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(rectOf(kRows - 1).bottom() + 1, view.viewport()->height());
    EXPECT_EQ(rectOf(kRows - 1).height(), UnevenRowDelegate::heightOf(kRows - 1));
    EXPECT_LT(rows.measured.size(), 60);

    // A row far away placed at the top is where it was asked to be, measured.
    view.scrollTo(model.index(1700), QAbstractItemView::PositionAtTop);
    testsupport::drainEvents();
    EXPECT_EQ(rectOf(1700).top(), 0);
    EXPECT_EQ(rectOf(1700).height(), UnevenRowDelegate::heightOf(1700));
    view.scrollTo(model.index(2000), QAbstractItemView::EnsureVisible);
    testsupport::drainEvents();
    EXPECT_EQ(rectOf(2000).bottom() + 1, view.viewport()->height()) << "shown at the bottom edge";
}

TEST_F(UnevenListViewTest, CorrectedEstimatesAboveTheViewportLeaveTheShownRowsInPlace)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    testsupport::drainEvents();
    // Scrolling up reveals rows carrying estimates; each step moves what was shown by the step, no more.
    for (const int step : { 7, 37, 120, 240, 37, 160 }) {
        SCOPED_TRACE(step);
        const int reading = rowAt(view.viewport()->height() - 10);
        const int readingTop = rectOf(reading).top();
        const qsizetype measuredBefore = rows.measured.size();
        bar->setValue(bar->value() - step);
        testsupport::drainEvents();
        EXPECT_EQ(rectOf(reading).top(), readingTop + step);
        EXPECT_GE(rows.measured.size(), measuredBefore);
        for (int y = 0; y < view.viewport()->height(); y += 10)
            EXPECT_TRUE(rows.measured.contains(rowAt(y))) << "every shown row is measured, at y " << y;
    }

    // Once every row was shown the range is exact.
    bar->setValue(0);
    for (int value = 0; value <= bar->maximum(); value += 250)
        bar->setValue(value);
    bar->setValue(bar->maximum());
    testsupport::drainEvents();
    EXPECT_EQ(rows.measured.size(), kRows);
    EXPECT_EQ(view.contentHeight(), exactHeight());
}

// A list anchored at its end over an empty model of uneven rows, shown at 240x300.
struct AnchoredListView {
    QStringListModel model;
    UnevenRowDelegate rows;
    NuvoListView view;

    AnchoredListView()
    {
        view.setAnchoredAtEnd(true);
        view.setItemDelegate(&rows);
        view.setModel(&model);
        view.resize(240, 300);
        view.show();
        testsupport::drainEvents();
    }
};

// A chat timeline's list: given its first rows, by a reset or an insertion into an empty model, it shows its last
// rows, at the bottom edge, and none of the others was measured (not even the first as a stand-in); a later
// reset leaves the reader where they are.
TEST(NuvoListViewTest, AListAnchoredAtItsEndOpensThereMeasuringOnlyTheRowsAtTheEnd)
{
    constexpr int kRows = 3000;
    for (const bool byInsertion : { false, true }) {
        SCOPED_TRACE(byInsertion ? "rows inserted into an empty model" : "model reset");
        AnchoredListView anchored;
        QStringListModel &model = anchored.model;
        UnevenRowDelegate &rows = anchored.rows;
        NuvoListView &view = anchored.view;
        QStringList texts;
        for (int row = 0; row < kRows; ++row)
            texts << QString::number(row);
        if (byInsertion) {
            model.insertRows(0, kRows);
            for (int row = 0; row < kRows; ++row)
                model.setData(model.index(row), texts.at(row));
        } else {
            model.setStringList(texts);
        }
        testsupport::drainEvents();
        QScrollBar *bar = view.verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        const QRect last = view.visualRect(model.index(kRows - 1));
        EXPECT_EQ(last.bottom() + 1, view.viewport()->height());
        EXPECT_EQ(last.height(), UnevenRowDelegate::heightOf(kRows - 1));
        EXPECT_LT(rows.measured.size(), 40);
        EXPECT_FALSE(rows.measured.contains(0));
        for (const int row : std::as_const(rows.measured))
            EXPECT_GE(row, kRows - 40) << "measured far from the end: " << row;

        // Scrolled away, a reset of the same rows keeps the place instead of jumping to the end again.
        bar->setValue(bar->maximum() / 2);
        testsupport::drainEvents();
        const int reading = bar->value();
        model.setStringList(texts);
        testsupport::drainEvents();
        EXPECT_EQ(bar->value(), reading);
    }
}

// A chat timeline standing at its end stays there while its viewport changes (the page's final geometry after the
// rows came, the composer below growing, the window resized); scrolled away, it keeps the reader's rows instead.
TEST(NuvoListViewTest, AListAtItsEndStaysThereAsItsViewportChanges)
{
    constexpr int kRows = 200;
    QStringList texts;
    for (int row = 0; row < kRows; ++row)
        texts << QString::number(row);
    AnchoredListView anchored;
    QStringListModel &model = anchored.model;
    NuvoListView &view = anchored.view;
    model.setStringList(texts);
    testsupport::drainEvents();
    const auto lastAtBottom = [&] {
        const QRect last = view.visualRect(model.index(kRows - 1));
        return last.bottom() + 1 == view.viewport()->height();
    };
    ASSERT_TRUE(lastAtBottom());
    struct Change {
        const char *what;
        QSize size;
    };
    for (const Change &change : { Change { "shorter", QSize(240, 180) }, Change { "narrower and taller", QSize(200, 320) },
             Change { "wider and shorter", QSize(300, 150) }, Change { "taller", QSize(300, 400) } }) {
        SCOPED_TRACE(change.what);
        view.resize(change.size);
        testsupport::drainEvents();
        EXPECT_TRUE(lastAtBottom()) << "last row's bottom " << view.visualRect(model.index(kRows - 1)).bottom() + 1
                                    << ", viewport " << view.viewport()->height();
    }

    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    testsupport::drainEvents();
    const int reading = bar->value();
    view.resize(300, 200);
    testsupport::drainEvents();
    EXPECT_EQ(bar->value(), reading) << "a reader away from the end keeps their place";
}

TEST(NuvoListViewTest, PaintedPagedListLoadsOnClickAndNearTheEndAndKeepsItsPlace)
{
    ListViewPages pages;
    ListViewRowDelegate rows;
    NuvoPagedListOptions<ListViewRow> options;
    options.loader = pages.loader();
    options.keyOf = [](const ListViewRow &row) { return row.id; };
    options.itemDelegate = &rows;
    options.emptyLabel = QStringLiteral("暂无内容");
    NuvoPagedList<ListViewRow> list(std::move(options));
    list.resize(360, 400);
    list.show();
    NuvoListView *view = list.listView();
    ASSERT_TRUE(view);
    EXPECT_FALSE(list.column());

    pages.answer(0, 1);
    PagedListModel *model = list.model();
    ASSERT_EQ(model->rowCount(), 21);
    EXPECT_TRUE(view->viewport()->findChildren<QWidget *>().isEmpty()) << "no widget per row";
    for (const int row : { 0, 7, 19 }) {
        SCOPED_TRACE(row);
        const QRect rect = view->visualRect(model->index(row));
        EXPECT_EQ(rect.top(), row * kListViewRowHeight);
        EXPECT_EQ(view->indexAt(rect.center()).row(), row);
    }
    const QImage painted = view->grab().toImage();
    EXPECT_FALSE(painted.isNull());

    // The painted "加载更多" row acts like the button it shows.
    const QModelIndex loadMore = model->index(20);
    EXPECT_EQ(loadMore.data().toString(), NuvoPagedListBase::kLoadMoreText);
    view->scrollTo(loadMore);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(loadMore).center());
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.cursor(1), QStringLiteral("2"));
    pages.answer(1, 2);
    ASSERT_EQ(model->rowCount(), 41);

    // Within 280 px of the end while scrolling down opens the next page; far from it nothing happens.
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(100);
    testsupport::drainEvents();
    EXPECT_EQ(pages.count(), 2);
    bar->setValue(bar->maximum() - 100);
    testsupport::drainEvents();
    ASSERT_EQ(pages.count(), 3);
    pages.answer(2, 3);

    // A refresh that fails shows its retry row above the items without moving what the user reads.
    bar->setValue(20 * kListViewRowHeight);
    const QString reading = view->indexAt(QPoint(10, 1)).data(PagedListModel::KeyRole).toString();
    auto refresh = list.refresh();
    pages.fail(3);
    testsupport::runTask(std::move(refresh), 1s);
    ASSERT_EQ(model->index(0).data(PagedListModel::KindRole).value<PagedListModel::RowKind>(),
        PagedListModel::RowKind::RefreshFailed);
    EXPECT_EQ(view->indexAt(QPoint(10, 1)).data(PagedListModel::KeyRole).toString(), reading);
}

TEST(NuvoListViewTest, EmbeddedPaintedListGrowsWithItsRowsInsideTheScreensScrollView)
{
    ListViewPages pages;
    ListViewRowDelegate rows;
    NuvoPagedListOptions<ListViewRow> options;
    options.loader = pages.loader();
    options.keyOf = [](const ListViewRow &row) { return row.id; };
    options.itemDelegate = &rows;
    options.embedded = true;
    QScrollArea outer;
    outer.resize(360, 400);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *list = new NuvoPagedList<ListViewRow>(std::move(options));
    layout->addWidget(list);
    outer.setWidget(content);
    outer.setWidgetResizable(true);
    outer.show();
    pages.answer(0, 1);
    testsupport::drainEvents();

    NuvoListView *view = list->listView();
    EXPECT_EQ(view->contentHeight(), 20 * kListViewRowHeight + view->visualRect(list->model()->index(20)).height());
    EXPECT_EQ(view->height(), view->contentHeight());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "the screen scrolls, not the list";
    QScrollBar *bar = outer.verticalScrollBar();
    bar->setValue(bar->maximum());
    testsupport::drainEvents();
    EXPECT_EQ(pages.count(), 2);
}

} // namespace
