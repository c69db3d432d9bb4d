/*
 * Tests how a bottom sheet leaves on Escape or on a click above it, with and without an unsaved
 * change. A subclass replaces the confirmation with a question the test answers by hand, so the
 * sheet can be examined while it waits. The fixture opens the sheet by asking for its result, and
 * each test runs once per way of leaving.
 */
#include "async/completer.h"
#include "components/common/nuvo_bottom_sheet.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A sheet whose leaving may need a word: the test says whether a change is pending and answers the question.
class LeaveAskingSheet final : public NuvoBottomSheet {
public:
    explicit LeaveAskingSheet(QWidget *anchor)
        : NuvoBottomSheet(anchor, Qt::white, QColor(0, 0, 0, 80), 12, 0.8)
    {
        auto *content = new QWidget;
        content->setFixedHeight(120);
        setContent(content);
    }

    bool pending = false;
    int asked = 0;
    int leavings = 0;
    std::unique_ptr<Completer<bool>> answer;

protected:
    bool leaveNeedsConfirmation() const override { return pending; }
    // The coroutine stays suspended until the test completes the answer. Each question gets a
    // fresh completer, so the second can be answered differently from the first.
    QCoro::Task<bool> confirmLeave() override
    {
        ++asked;
        answer = std::make_unique<Completer<bool>>();
        auto waiting = answer->future();
        co_return co_await std::move(waiting);
    }
    void aboutToLeave() override { ++leavings; }
};

struct SheetLeaveCase {
    const char *name;
    bool escape; // else a click above the sheet
    bool barrierCloses;
};

class NuvoBottomSheetLeaveTest : public ::testing::TestWithParam<SheetLeaveCase> {
protected:
    void SetUp() override
    {
        window.resize(400, 700);
        window.show();
        sheet = new LeaveAskingSheet(&window);
        sheet->setBarrierDismissible(GetParam().barrierCloses);
        // The task is kept as a member so that it lives as long as the test; the sheet becomes
        // visible only afterwards, hence the wait.
        showing = std::make_unique<QCoro::Task<std::optional<int>>>(sheet->result());
        testsupport::runUntil([this] { return sheet && sheet->isVisible(); });
    }

    // The sheet widget also receives clicks on the barrier. With 120 of content in a window 700
    // high, a click at y 40 lands above the panel.
    void leaveBySheetRule()
    {
        if (GetParam().escape)
            QTest::keyClick(sheet.data(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet.data(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
        testsupport::drainEvents();
    }

    QWidget window;
    // A closed sheet may already be destroyed, so the tests check this pointer before each use
    // that follows a possible close.
    QPointer<LeaveAskingSheet> sheet;
    std::unique_ptr<QCoro::Task<std::optional<int>>> showing;
};

TEST_P(NuvoBottomSheetLeaveTest, APendingChangeAsksFirstAndOnlyAYesCloses)
{
    sheet->pending = true;
    // The question also comes in the KeptBarrierClick case: a pending change makes the click ask
    // even where the barrier alone would not close the sheet.
    leaveBySheetRule();
    ASSERT_EQ(sheet->asked, 1);
    // While the question shows, another Escape or click asks nothing more.
    leaveBySheetRule();
    EXPECT_EQ(sheet->asked, 1);
    sheet->answer->complete(false);
    testsupport::drainEvents();
    ASSERT_TRUE(sheet && !sheet->isFinished());
    EXPECT_EQ(sheet->leavings, 0);

    leaveBySheetRule();
    ASSERT_EQ(sheet->asked, 2);
    sheet->answer->complete(true);
    testsupport::runUntil([this] { return !sheet || sheet->isFinished(); });
    EXPECT_TRUE(!sheet || sheet->leavings == 1);
}

TEST_P(NuvoBottomSheetLeaveTest, NothingPendingLeavesAtOnceWhereTheSheetAllowsIt)
{
    leaveBySheetRule();
    // Only KeptBarrierClick gives false here, so the part after the checks runs for that case
    // alone.
    const bool closes = GetParam().escape || GetParam().barrierCloses;
    EXPECT_EQ(!sheet || sheet->isFinished(), closes);
    if (sheet)
        EXPECT_EQ(sheet->asked, 0);
    // A sheet whose work must reach the user does not leave at all.
    if (sheet && !sheet->isFinished()) {
        sheet->pending = true;
        // Not dismissible outranks the pending change: the question is not even asked.
        sheet->setDismissible(false);
        leaveBySheetRule();
        EXPECT_EQ(sheet->asked, 0);
        EXPECT_FALSE(sheet->isFinished());
    }
}

INSTANTIATE_TEST_SUITE_P(SheetLeave, NuvoBottomSheetLeaveTest,
    ::testing::Values(SheetLeaveCase { "Escape", true, true }, SheetLeaveCase { "BarrierClick", false, true },
        SheetLeaveCase { "KeptBarrierClick", false, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
