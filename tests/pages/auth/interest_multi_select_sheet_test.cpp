/*
 * Tests the sheet on which a user picks up to three interest tags, in its plain form and in the
 * creator settings style. open() shows it over a window and returns a task for the result. The
 * test then taps chips and closes the sheet, and only after that runs the task, which yields the
 * chosen ids on confirm and nothing otherwise. The caller's list is compared at the end to prove
 * that the sheet edits a copy. The last test checks the chip grid arithmetic through static
 * functions, without a sheet.
 */
#include "pages/auth/interest_multi_select_sheet_show.h"

#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"

#include "support/run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::runTask;

namespace {

// The middle category has no options on purpose: the creator style must leave out its heading.
QList<InterestCategory> catalogue()
{
    return {
        { QStringLiteral("games"), QStringLiteral("游戏"),
            { { QStringLiteral("7"), QStringLiteral("主机") }, { QStringLiteral("pc"), QStringLiteral("端游") } } },
        { QStringLiteral("empty"), QStringLiteral("空分类"), {} },
        { QStringLiteral("art"), QStringLiteral("绘画"),
            { { QStringLiteral("ink"), QStringLiteral("国画") }, { QStringLiteral("cg"), QStringLiteral("板绘") } } },
    };
}

QString shownToastText()
{
    NuvoToastMessage *toast = NuvoToast::current();
    return toast ? toast->message() : QString();
}

class InterestMultiSelectSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        NuvoToast::setSystemNoticeActive(false);
        window.resize(390, 800);
        window.show();
    }

    // A plain function, not a coroutine: the sheet has to exist as soon as the show call returns,
    // since it is looked up right after. The lookup takes the first sheet in the window, so a test
    // that opens several drains events in between to let the old one go.
    QCoro::Task<std::optional<QStringList>> open(bool creatorStyle = false)
    {
        auto shown = showInterestMultiSelectSheet(&window, catalogue(), callerSelection, { creatorStyle });
        sheet = window.findChild<InterestMultiSelectSheet *>();
        return shown;
    }

    void tap(const QString &id)
    {
        auto *chip = sheet->findChild<QAbstractButton *>(QStringLiteral("interest-option-") + id);
        // A failed assertion leaves only this helper. The test itself runs on, with the missing
        // chip recorded as a failure.
        ASSERT_NE(chip, nullptr) << id.toStdString();
        chip->click();
    }

    [[nodiscard]] bool chipChecked(const QString &id) const
    {
        return sheet->findChild<QAbstractButton *>(QStringLiteral("interest-option-") + id)->isChecked();
    }

    // A label that is hidden or absent reads as an empty string, so one comparison covers both.
    [[nodiscard]] QString label(const char *name) const
    {
        auto *found = sheet->findChild<QLabel *>(QString::fromLatin1(name));
        return found && found->isVisibleTo(sheet) ? found->text() : QString();
    }

    QWidget window;
    // The reverse of the catalogue order, where "7" comes before "ink", so the tests can tell the
    // order of choosing from the order of display.
    QStringList callerSelection { QStringLiteral("ink"), QStringLiteral("7") };
    InterestMultiSelectSheet *sheet = nullptr;
};

TEST_F(InterestMultiSelectSheetTest, WorksOnACopyAndRefusesAFourthTag)
{
    auto shown = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(label("interest-sheet-title"), QStringLiteral("主营行业标签（2/3）"));
    EXPECT_TRUE(chipChecked(QStringLiteral("ink")));

    tap(QStringLiteral("cg"));
    // Puts a different toast up first, so the text checked next can only come from the refused
    // tap.
    NuvoToast::show(&window, QStringLiteral("·"));
    tap(QStringLiteral("pc"));
    EXPECT_EQ(shownToastText(), QStringLiteral("最多选择 3 个标签"));
    EXPECT_FALSE(chipChecked(QStringLiteral("pc")));
    EXPECT_EQ(label("interest-sheet-title"), QStringLiteral("主营行业标签（3/3）"));

    // With one taken away the fourth fits.
    tap(QStringLiteral("7"));
    tap(QStringLiteral("pc"));
    EXPECT_TRUE(chipChecked(QStringLiteral("pc")));
    EXPECT_EQ(callerSelection, (QStringList { QStringLiteral("ink"), QStringLiteral("7") }));

    // The result keeps the order of choosing: ink, 7 becomes ink, 7, cg, then ink, cg once 7 is
    // removed, and finally ink, cg, pc.
    sheet->confirmButton()->click();
    EXPECT_EQ(runTask(std::move(shown), 2s),
        std::optional(QStringList { QStringLiteral("ink"), QStringLiteral("cg"), QStringLiteral("pc") }));
}

TEST_F(InterestMultiSelectSheetTest, ClosingWithoutConfirmGivesNothing)
{
    {
        SCOPED_TRACE("emptied, so confirm is off, then Escape");
        auto shown = open();
        tap(QStringLiteral("ink"));
        tap(QStringLiteral("7"));
        EXPECT_FALSE(sheet->confirmButton()->isEnabled());
        // Called directly to get past the disabled button. With nothing chosen it must not close
        // the sheet, or the result would be an empty list and not the nothing that Escape gives.
        sheet->confirm();
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(runTask(std::move(shown), 2s), std::nullopt);
    }
    drainEvents();
    {
        SCOPED_TRACE("barrier tap");
        auto shown = open();
        tap(QStringLiteral("cg"));
        // A point near the corner of the sheet widget, which also covers the barrier around the
        // panel.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(runTask(std::move(shown), 2s), std::nullopt);
    }
    EXPECT_EQ(callerSelection, (QStringList { QStringLiteral("ink"), QStringLiteral("7") }));
}

TEST_F(InterestMultiSelectSheetTest, CreatorStyleNamesTheChoiceInCatalogueOrder)
{
    auto shown = open(true);
    ASSERT_TRUE(sheet->creatorSettingsStyle());
    EXPECT_EQ(label("interest-sheet-count"), QStringLiteral("已选 2/3"));
    // In catalogue order, not in the order chosen.
    EXPECT_EQ(label("interest-sheet-selected-names"), QStringLiteral("已选：主机、国画"));
    // Lets the layout run first, as the chip has its final width only afterwards.
    drainEvents();
    EXPECT_EQ(sheet->findChild<QAbstractButton *>(QStringLiteral("interest-option-cg"))->width(),
        InterestMultiSelectSheet::chipWidth(window.width()));
    for (QLabel *heading : sheet->findChildren<QLabel *>())
        EXPECT_NE(heading->text(), QStringLiteral("空分类"));

    tap(QStringLiteral("ink"));
    tap(QStringLiteral("7"));
    EXPECT_EQ(label("interest-sheet-count"), QStringLiteral("已选 0/3"));
    EXPECT_EQ(label("interest-sheet-selected-names"), QString());
    sheet->finish(std::nullopt);
    EXPECT_EQ(runTask(std::move(shown), 2s), std::nullopt);
}

TEST_F(InterestMultiSelectSheetTest, CreatorStyleHeaderScrollsInALowWindow)
{
    // The same content at two heights: at 800 the header stays put, at 400 it has to scroll with
    // the rest.
    for (const auto &[height, scrolls] : { std::pair { 800, false }, std::pair { 400, true } }) {
        SCOPED_TRACE(height);
        window.resize(390, height);
        auto shown = open(true);
        drainEvents();
        EXPECT_EQ(sheet->headerScrolls(), scrolls);
        sheet->finish(std::nullopt);
        (void)runTask(std::move(shown), 2s);
        drainEvents();
    }
}

TEST(InterestSheetGridTest, ChipColumnsFollowTheSheetWidth)
{
    // W is the sheet width less 32; at normal text size a chip is at least 132 wide.
    const std::vector<std::pair<int, int>> cases {
        { 0, 1 }, { 271, 1 }, { 272, 2 }, { 411, 2 }, { 412, 3 }, { 2000, 3 } };
    // The limits follow from chips of 132 with gaps of 8: two need 2 * 132 + 8 = 272 and three
    // need 3 * 132 + 16 = 412. One unit less loses a column. There is at least one column, even at
    // 0, and no more than three, even at 2000.
    for (const auto &[available, columns] : cases) {
        SCOPED_TRACE(available);
        EXPECT_EQ(InterestMultiSelectSheet::chipColumns(available + 32), columns);
    }
    // Two columns share the width left after the gap: (272 - 8) / 2 = 132.
    EXPECT_EQ(InterestMultiSelectSheet::chipWidth(272 + 32), 132);
    // A sheet without width gives 0 and not a negative width, although 32 is taken off.
    EXPECT_EQ(InterestMultiSelectSheet::chipWidth(0), 0);
    // Larger text widens the least chip and so takes a column away.
    EXPECT_EQ(InterestMultiSelectSheet::chipColumns(412 + 32, 1.5), 2);
}

} // namespace
