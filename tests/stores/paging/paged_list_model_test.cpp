/*
 * Checks how PagedListModel turns the state of a PagedStore into rows: item rows first, then at
 * most one status row for loading, failure, emptiness or the end of the list. Pages are answered
 * through a ScriptedSource, the store changes, and the tests compare the row kinds and the exact
 * signals the model sent. QAbstractItemModelTester watches most of the models, so an inconsistent
 * row signal aborts the run. The last test covers itemOf, which gives a delegate a pointer to the
 * item inside the store.
 */
#include "paged_store_fixture.h"

#include "stores/paging/paged_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <gtest/gtest.h>

using namespace pagedtest;
using namespace std::chrono_literals;

namespace {

using Kind = PagedListModel::RowKind;

QList<Kind> pagedKinds(const PagedListModel &model)
{
    QList<Kind> kinds;
    for (int row = 0; row < model.rowCount(); ++row)
        kinds.append(model.index(row).data(PagedListModel::KindRole).value<Kind>());
    return kinds;
}

// Records the model's signals as short texts: "+2..3", "-4..4", "~1..1", "reset".
class ModelLog {
public:
    // Connect the log after the model is set up, so that setup signals stay out of it. Row numbers
    // are recorded as they stood when the signal was sent, which makes the order of the lines part
    // of the result.
    explicit ModelLog(PagedListModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
            [this](const QModelIndex &, int a, int b) { m_lines.append(QStringLiteral("+%1..%2").arg(a).arg(b)); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
            [this](const QModelIndex &, int a, int b) { m_lines.append(QStringLiteral("-%1..%2").arg(a).arg(b)); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
            [this](const QModelIndex &a, const QModelIndex &b) {
                m_lines.append(QStringLiteral("~%1..%2").arg(a.row()).arg(b.row()));
            });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
            [this] { m_lines.append(QStringLiteral("reset")); });
    }
    // Empties the log while returning it, so each expectation covers just the signals since the
    // previous take.
    QStringList take() { return std::exchange(m_lines, {}); }

private:
    // Serves as the context of the four connections, so they end with the log. As a QObject it
    // also makes the log uncopyable, which keeps the this captured by the lambdas valid.
    QObject m_context;
    QStringList m_lines;
};

TEST(PagedListModelTest, StoreChangesArriveAsPreciseRowSignals)
{
    ScriptedSource source;
    auto store = makeStore(source);
    PagedListModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setEmptyLabel(QStringLiteral("暂无动态"));
    // Gives the post's id for the display role and an empty variant for other roles. The pointer
    // is checked because pagedValue yields null when the value does not hold a Post.
    model.setItemData([](const QVariant &value, int role) {
        const Post *post = pagedValue<Post>(value);
        return role == Qt::DisplayRole && post ? QVariant(post->id) : QVariant();
    });
    ModelLog log(model);

    EXPECT_EQ(pagedKinds(model), QList<Kind> { Kind::Loading });
    store->start();
    // The spinner row was there before the start, so starting the load changes no row and sends no
    // signal.
    EXPECT_EQ(log.take(), QStringList());

    source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2"), QStringLiteral("amy")));
    EXPECT_EQ(pagedKinds(model), (QList<Kind> { Kind::Item, Kind::Item, Kind::LoadMore }));
    // Starting from the lone spinner at row 0, a and b go in after it at 1..2, the spinner at 0 is
    // removed, and the load-more row is added at 2. At no step is the model empty.
    EXPECT_EQ(log.take(), (QStringList { "+1..2", "-0..0", "+2..2" }));
    EXPECT_EQ(model.index(0).data().toString(), "a");
    EXPECT_EQ(model.index(1).data(PagedListModel::KeyRole).toString(), "b");
    EXPECT_EQ(model.index(2).data().toString(), PagedListModel::kLoadMoreText);
    // A status row has no item behind it, so its item index is -1.
    EXPECT_EQ(model.itemIndex(2), -1);

    store->more();
    EXPECT_EQ(log.take(), QStringList { "~2..2" }) << "the end row turns into a spinner in place";
    source.answer(1, postPage({ "b", "c", "d" }, std::nullopt, QStringLiteral("bob")));
    // The page brings b, c and d, but b is already shown. So c and d go in at 2..3, ahead of the
    // end row, which moves from 2 to 4 and changes its text there without being removed.
    EXPECT_EQ(log.take(), (QStringList { "+2..3", "~4..4" }));
    EXPECT_EQ(model.index(4).data().toString(), PagedListModel::kNoMoreText);

    store->applyChange(EntityChange { EntityChange::kPost, "c", EntityChange::kLiked, 3 });
    EXPECT_EQ(log.take(), QStringList { "~2..2" });
    store->applyChange(EntityChange { EntityChange::kUser, "amy", EntityChange::kBlocked, true });
    // Amy wrote a and b, the neighbouring rows 0 and 1, so they leave as one range. Bob's c and d
    // move up to 0 and 1, and the end row to 2.
    EXPECT_EQ(log.take(), QStringList { "-0..1" });
    EXPECT_EQ(pagedKinds(model), (QList<Kind> { Kind::Item, Kind::Item, Kind::NoMore }));

    auto refresh = store->refresh();
    EXPECT_EQ(log.take(), QStringList { "-2..2" }) << "no end row while refreshing";
    source.answer(2, postPage({ "x" }, std::nullopt));
    testsupport::runTask(std::move(refresh), 1s);
    // A refreshed first page replaces the items through a reset, not row by row. The end row
    // returns afterwards as its own insertion at 1, below x.
    EXPECT_EQ(log.take(), (QStringList { "reset", "+1..1" }));
    EXPECT_EQ(model.index(0).data().toString(), "x");
}

TEST(PagedListModelTest, FailedAndEmptyFirstPages)
{
    // One way for the first page to end without items, with the rows and the text it should leave.
    // An empty kinds list means that the model has no rows, so there is no text to compare.
    struct Case {
        const char *name;
        bool fails;
        bool showFailures;
        QList<Kind> kinds;
        QString text;
    };
    const QList<Case> cases = {
        { "failure shown", true, true, { Kind::LoadFailed }, PagedListModel::kLoadFailedText },
        { "failure hidden", true, false, {}, {} },
        { "empty", false, true, { Kind::Empty }, QStringLiteral("暂无动态") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source;
        auto store = makeStore(source);
        PagedListModel model(store, c.showFailures);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setEmptyLabel(QStringLiteral("暂无动态"));
        store->start();
        if (c.fails)
            source.fail(0);
        else
            source.answer(0, postPage({}, std::nullopt));
        EXPECT_EQ(pagedKinds(model), c.kinds);
        if (!c.kinds.isEmpty()) {
            EXPECT_EQ(model.index(0).data().toString(), c.text);
        }
    }
}

// A screen that shows the list's status itself takes the item rows alone, whatever the list's status is.
TEST(PagedListModelTest, AnItemsOnlyModelHasNoStatusRows)
{
    ScriptedSource source;
    auto store = makeStore(source);
    // The ItemsOnly tag selects the constructor that leaves status rows out, so the row count
    // equals the number of items.
    PagedListModel model(store, PagedListModel::ItemsOnly {});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(pagedKinds(model), QList<Kind>()) << "no spinner while the first page loads";
    store->start();
    source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2"), QStringLiteral("amy")));
    EXPECT_EQ(pagedKinds(model), (QList<Kind> { Kind::Item, Kind::Item })) << "no end row while more can be read";
    store->more();
    source.fail(1);
    EXPECT_EQ(pagedKinds(model), (QList<Kind> { Kind::Item, Kind::Item })) << "no row for a failed next page";
    auto refresh = store->refresh();
    source.fail(2);
    testsupport::runTask(std::move(refresh), 1s);
    EXPECT_EQ(pagedKinds(model), (QList<Kind> { Kind::Item, Kind::Item })) << "no row for a failed refresh";
    // Both posts are by amy, so the block empties the list. With status rows an empty row could
    // take their place; here the model must have no rows.
    store->applyChange(EntityChange { EntityChange::kUser, "amy", EntityChange::kBlocked, true });
    EXPECT_EQ(pagedKinds(model), QList<Kind>()) << "no empty row";
}

// A delegate reads its row's item in place, through a proxy too; a copy of the row's QVariant would die at the end
// of its statement, so pagedValue refuses one.
template<typename T>
concept ReadsATemporaryRow = requires
{
    pagedValue<T>(QVariant());
};
// Checked while compiling: the concept is false when pagedValue cannot be called with a temporary
// QVariant. If such a call became possible, the build would stop here, before a delegate could
// keep a dangling pointer.
static_assert(!ReadsATemporaryRow<Post>);

TEST(PagedListModelTest, ItemOfPointsIntoTheStoresRow)
{
    ScriptedSource source;
    auto store = makeStore(source);
    PagedListModel model(store);
    model.setItemData([](const QVariant &value, int role) {
        const Post *post = pagedValue<Post>(value);
        return role == Qt::DisplayRole && post ? QVariant(post->id) : QVariant();
    });
    store->start();
    source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2")));
    ASSERT_EQ(pagedKinds(model), (QList<Kind> { Kind::Item, Kind::Item, Kind::LoadMore }));

    const Post *second = PagedListModel::itemOf<Post>(model.index(1));
    ASSERT_NE(second, nullptr);
    // Compares addresses, not contents; a copy with the same id would fail. The pointer leads into
    // the store's row, so it must not be kept across a change to the rows.
    EXPECT_EQ(second, pagedItem<Post>(*store, 1)) << "the store's own row, not a copy";
    EXPECT_EQ(second->id, "b");
    QSortFilterProxyModel shown;
    shown.setSourceModel(&model);
    // The filter matches the display text, which is why this test sets item data returning the id.
    // Just b passes, so proxy row 0 stands for source row 1, and itemOf has to map the index back
    // before it looks up the item.
    shown.setFilterFixedString(QStringLiteral("b"));
    ASSERT_EQ(shown.rowCount(), 1);
    EXPECT_EQ(PagedListModel::itemOf<Post>(shown.index(0, 0)), second) << "through a proxy";

    // The model must also turn down indexes it cannot serve: a status row, a wrong type, a foreign
    // model and an invalid index each give null.
    QStringListModel other({ QStringLiteral("a") });
    EXPECT_EQ(PagedListModel::itemOf<Post>(model.index(2)), nullptr) << "the end row";
    EXPECT_EQ(PagedListModel::itemOf<QString>(model.index(0)), nullptr) << "another type";
    EXPECT_EQ(PagedListModel::itemOf<Post>(other.index(0)), nullptr) << "another model";
    EXPECT_EQ(PagedListModel::itemOf<Post>(QModelIndex()), nullptr);
}

} // namespace
