/*
 * Tests reordering images in a sheet, first on the list model alone and then through the row
 * buttons, handle drag, keyboard and done button. The fixture starts a coroutine that awaits the
 * sheet and stores its answer in a member, so a test drives the widgets and then pumps the event
 * loop until that member is filled. Image ids count up from 100 in their starting order, so a list
 * of ids shows exactly what moved.
 */
#include "async/fire_and_forget.h"
#include "components/post/post_image_sort_delegate.h"
#include "components/post/post_image_sort_list.h"
#include "components/post/post_image_sort_sheet.h"
#include "support/png_bytes.h"
#include "support/run_task.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Screenshots may ask for a wider window than the phone-shaped default.
int sortShotWidth()
{
    // An unset or non-numeric variable leaves ok false, and zero or a negative number fails the
    // second test, so both end at 390.
    bool ok = false;
    const int width = qEnvironmentVariableIntValue("MAROVANE_SHOT_WIDTH", &ok);
    return ok && width > 0 ? width : 390;
}

QList<PostSortableImage> sortImages(int count)
{
    const QColor colours[] = { Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::magenta };
    QList<PostSortableImage> images;
    for (int i = 0; i < count; ++i)
        images.append({ 100 + i, pngBytes(QSize(320, 240), colours[i % 5]) });
    return images;
}

class PostImageSortSheetTest : public ::testing::Test {
protected:
    QWidget window;
    // The outer optional is empty until the coroutine has finished. The inner one is empty when
    // the sheet was dismissed without an order.
    std::optional<std::optional<QList<qint64>>> result;

    PostImageSortSheet *open(int count)
    {
        window.resize(sortShotWidth(), 844);
        window.show();
        fireAndForget(runSheet(this, count));
        // The coroutine may not have built the sheet when fireAndForget returns, so wait for it to
        // exist before letting its layout settle.
        runUntil([] { return PostImageSortSheet::current() != nullptr; });
        testsupport::runUntilIdle();
        return PostImageSortSheet::current();
    }

    // A function, not a capturing lambda: the coroutine outlives the call that starts it.
    static QCoro::Task<void> runSheet(PostImageSortSheetTest *self, int count)
    {
        // The coroutine writes through self after it resumes, so the fixture must still be alive
        // then; the tests wait for result before they end.
        auto sheet = PostImageSortSheet::show(&self->window, sortImages(count));
        self->result = co_await std::move(sheet);
    }

    // Taking a pointer to member lets one helper find the up, down and handle regions. The point
    // is in viewport coordinates, so events must go to list->viewport(), not to the list.
    static QPoint regionOf(PostImageSortList *list, int row, QRect PostImageSortDelegate::Regions::*region)
    {
        return (PostImageSortDelegate::regions(list->visualRect(list->model()->index(row, 0))).*region).center();
    }
};

TEST(PostImageSortModelTest, MovesLandTheImageAtTheTargetAndIgnoreImpossibleOnes)
{
    PostImageSortModel model(sortImages(4), 160);
    // The target is the final index, counted after the image is taken out: 100 leaves the front
    // and ends at index 2, behind 101 and 102.
    model.move(0, 2);
    EXPECT_EQ(model.ids(), (QList<qint64> { 101, 102, 100, 103 }));
    model.move(3, 0);
    EXPECT_EQ(model.ids(), (QList<qint64> { 103, 101, 102, 100 }));
    // The same row, a negative target, and a target of 4, one past the last index of four images.
    for (const auto &[from, to] : QList<QPair<int, int>> { { 1, 1 }, { 0, -1 }, { 2, 4 } })
        model.move(from, to);
    EXPECT_EQ(model.ids(), (QList<qint64> { 103, 101, 102, 100 }));
    // Row 0 now holds 103, yet its label says 1: labels count positions, not images.
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("图片 1"));
    EXPECT_LE(model.data(model.index(0), PostImageSortModel::PreviewRole).value<QImage>().width(), 160);
}

TEST_F(PostImageSortSheetTest, ButtonsDragAndKeysReorderAndDoneAnswersTheOrder)
{
    PostImageSortSheet *sheet = open(3);
    ASSERT_NE(sheet, nullptr);
    PostImageSortList *list = sheet->list();
    PostImageSortModel *model = sheet->model();
    EXPECT_FALSE(model->data(model->index(0), PostImageSortModel::CanMoveUpRole).toBool());
    EXPECT_FALSE(model->data(model->index(2), PostImageSortModel::CanMoveDownRole).toBool());
    // 844 * 0.7 is 590.8, so the tolerance of 1 allows for rounding to whole pixels.
    EXPECT_NEAR(sheet->sheet()->height(), 844 * 0.7, 1);
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR"); !folder.isEmpty())
        window.grab().save(folder + QStringLiteral("/media-sort-sheet")
            + (sortShotWidth() == 390 ? QString() : QStringLiteral("-wide")) + QStringLiteral(".png"));

    // The first row's down button swaps it with the second.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, regionOf(list, 0, &PostImageSortDelegate::Regions::down));
    EXPECT_EQ(model->ids(), (QList<qint64> { 101, 100, 102 }));
    EXPECT_EQ(model->data(model->index(0), Qt::DisplayRole).toString(), QStringLiteral("图片 1"));
    // A disabled up button does nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, regionOf(list, 0, &PostImageSortDelegate::Regions::up));
    EXPECT_EQ(model->ids(), (QList<qint64> { 101, 100, 102 }));

    // Dragging a handle onto its own place changes nothing; below the last row moves it to the end.
    const QPoint handle = regionOf(list, 0, &PostImageSortDelegate::Regions::handle);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(list->viewport(), handle + QPoint(0, 10));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, handle + QPoint(0, 10));
    EXPECT_EQ(model->ids(), (QList<qint64> { 101, 100, 102 }));
    const QRect last = list->visualRect(model->index(2));
    // The handle point belongs to row 0, not to an image, so it is still valid and now picks up
    // 101.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(list->viewport(), QPoint(handle.x(), last.bottom() - 2));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(handle.x(), last.bottom() - 2));
    EXPECT_EQ(model->ids(), (QList<qint64> { 100, 102, 101 }));

    // Alt+Up moves the current row (the dragged one) up.
    list->setFocus();
    // The current row is 101 at index 2; it swaps with 102. This happens to restore the starting
    // order, so the checks after each step are what prove the moves.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(model->ids(), (QList<qint64> { 100, 101, 102 }));

    sheet->doneButton()->click();
    runUntil([&] { return result.has_value(); });
    EXPECT_EQ(*result, (QList<qint64> { 100, 101, 102 }));
}

TEST_F(PostImageSortSheetTest, DoneWithoutMovesKeepsTheOrderAndDismissingAnswersNothing)
{
    PostImageSortSheet *sheet = open(2);
    sheet->doneButton()->click();
    runUntil([&] { return result.has_value(); });
    EXPECT_EQ(*result, (QList<qint64> { 100, 101 }));

    // Without the reset the wait below would return at once on the first sheet's answer.
    result.reset();
    PostImageSortSheet *again = open(2);
    // A move is made before dismissing, to show that it does not leak into the answer.
    QTest::mouseClick(again->list()->viewport(), Qt::LeftButton, {},
        regionOf(again->list(), 0, &PostImageSortDelegate::Regions::down));
    again->finish(std::nullopt);
    runUntil([&] { return result.has_value(); });
    // The outer optional is filled, since the coroutine finished, and the inner one is empty.
    EXPECT_FALSE(result->has_value());
}

} // namespace
