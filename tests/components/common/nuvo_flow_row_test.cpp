/*
 * Checks with items of known size how a flow row places them, wraps them, reports its height for a
 * width and replaces them.
 */
#include "components/common/nuvo_flow_row.h"

#include "support/run_task.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// An item that asks for its size and may be given less.
class SizedItem final : public QWidget {
public:
    explicit SizedItem(QSize size)
        : m_size(size)
    {
    }
    // The hint is a wish and not a fixed size, which is what lets the row shrink the 400 wide
    // item.
    [[nodiscard]] QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

QWidget *fixedItem(int width, int height)
{
    return new SizedItem(QSize(width, height));
}

TEST(NuvoFlowRowTest, ItemsWrapInsideTheMarginsAndAnEmptyRowTakesNoHeight)
{
    NuvoFlowRow row(8);
    row.setContentsMargins(16, 10, 16, 10);
    EXPECT_EQ(row.heightForWidth(200), 0) << "no items: no room taken, margins included";

    row.setItems({ fixedItem(80, 30), fixedItem(80, 30), fixedItem(400, 30) });
    // The height follows from the width, so it is asked for first: two lines of 30, a gap of 8 and
    // margins of 10 make 88.
    row.resize(200, row.heightForWidth(200));
    row.show();
    testsupport::runUntil([&] { return row.isVisible() && row.width() == 200; });
    const QList<QWidget *> items = row.items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->geometry(), QRect(16, 10, 80, 30));
    EXPECT_EQ(items[1]->geometry(), QRect(104, 10, 80, 30)) << "16 + 80 + 8 = 104 and it ends at 184, inside 200 - 16";
    // 200 less two margins of 16 leaves 168, and the second line starts at 10 + 30 + 8 = 48.
    EXPECT_EQ(items[2]->geometry(), QRect(16, 48, 168, 30)) << "an item wider than the row is cut to it";
    EXPECT_EQ(row.heightForWidth(200), 10 + 30 + 8 + 30 + 10);

    // Replacing the items lets the old ones go once the event is over.
    const QPointer<QWidget> old = items[0];
    row.setItems({ fixedItem(50, 20) });
    EXPECT_EQ(row.items().size(), 1);
    EXPECT_FALSE(old->isVisible());
    // Deferred deletions are sent explicitly, since plain event processing may hold them back.
    testsupport::runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return old.isNull();
    });
    EXPECT_EQ(row.heightForWidth(200), 10 + 20 + 10);
}

} // namespace
