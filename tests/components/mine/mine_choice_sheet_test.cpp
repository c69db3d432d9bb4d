/*
 * Drives the choice sheet as a user would and checks what its coroutine hands back. open() starts
 * run() without waiting for it and returns once the sheet is found under the window; the test then
 * taps rows and buttons. When the sheet closes, run() stores the result in the fixture, and the
 * test waits for that before comparing.
 */
#include "async/fire_and_forget.h"
#include "components/mine/mine_choice_sheet.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class MineChoiceSheetTest : public ::testing::Test {
protected:
    QWidget window;
    // The outer optional tells whether choose() has finished, the inner one what it gave. A
    // cancelled sheet therefore leaves an engaged outer value holding nullopt.
    std::optional<std::optional<QString>> answer;

    MineChoiceSheet *open(const QString &initial, const QString &sheetKey = {})
    {
        window.resize(440, 844);
        window.show();
        MineChoiceSheetOptions options;
        options.title = QStringLiteral("选择性别");
        options.initial = initial;
        options.choices = { { QStringLiteral("male"), QStringLiteral("男") },
            { QStringLiteral("female"), QStringLiteral("女") }, { QStringLiteral("unknown"), QStringLiteral("保密") } };
        options.sheetKey = sheetKey;
        // run() takes its options by value, so they live in the coroutine's frame after open()
        // returns. It keeps only a pointer to the fixture, which must still exist when the answer
        // arrives.
        fireAndForget(run(this, std::move(options)));
        runUntil([this] { return window.findChild<MineChoiceSheet *>() != nullptr; });
        runUntilIdle();
        // Null if no sheet turned up, so each test asserts the pointer before using it.
        return window.findChild<MineChoiceSheet *>();
    }

    // A function, not a capturing lambda: the coroutine outlives the call that starts it.
    static QCoro::Task<void> run(MineChoiceSheetTest *self, MineChoiceSheetOptions options)
    {
        auto choosing = MineChoiceSheet::choose(&self->window, std::move(options));
        // Assigning the inner optional engages the outer one even when the result is nullopt; the
        // cancel test depends on this.
        self->answer = co_await std::move(choosing);
    }

    // Gives the check states in the order male, female, unknown, so { false, true, false } means
    // that only female is checked.
    [[nodiscard]] QList<bool> checks(MineChoiceSheet *sheet) const
    {
        QList<bool> result;
        for (const char *code : { "male", "female", "unknown" })
            result.append(sheet->findChild<QAbstractButton *>(QStringLiteral("profile-choice-") + QLatin1String(code))->isChecked());
        return result;
    }

    static void tap(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
};

// A tap only moves the one check, also a tap on the checked row; "确定" closes with the code checked then.
TEST_F(MineChoiceSheetTest, ATapMovesTheOneCheckAndConfirmAnswersIt)
{
    MineChoiceSheet *sheet = open(QStringLiteral("female"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(checks(sheet), (QList<bool> { false, true, false }));
    tap(sheet->findChild<QAbstractButton *>(QStringLiteral("profile-choice-unknown")));
    // A plain checkable button would switch itself off on this second click; the row has to stay
    // checked.
    tap(sheet->findChild<QAbstractButton *>(QStringLiteral("profile-choice-unknown")));
    EXPECT_EQ(checks(sheet), (QList<bool> { false, false, true }));
    // Tests the outer optional: the sheet is still open, so run() has stored nothing yet.
    EXPECT_FALSE(answer) << "nothing is answered before 确定";
    tap(sheet->confirmButton());
    runUntil([this] { return answer.has_value(); });
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("unknown")));
}

// An initial code that is no option's checks nothing and is answered as it was.
TEST_F(MineChoiceSheetTest, AnUnknownInitialCodeIsAnsweredAsItWas)
{
    MineChoiceSheet *sheet = open(QStringLiteral("secret"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(checks(sheet), (QList<bool> { false, false, false }));
    tap(sheet->confirmButton());
    runUntil([this] { return answer.has_value(); });
    // With no row checked, confirming still yields a value, the initial code, and not the nullopt
    // of a cancel.
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("secret")));
}

// A sheet given a key names its controls after it; "取消" answers nothing.
TEST_F(MineChoiceSheetTest, AKeyedSheetNamesItsControlsAndCancelAnswersNothing)
{
    MineChoiceSheet *sheet = open(QStringLiteral("male"), QStringLiteral("post-visibility"));
    ASSERT_TRUE(sheet);
    for (const char *suffix : { "-sheet", "-drag-handle", "-title", "-confirm" })
        EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("post-visibility") + QLatin1String(suffix))) << suffix;
    tap(sheet->findChild<QPushButton *>(QStringLiteral("post-visibility-cancel")));
    runUntil([this] { return answer.has_value(); });
    // The dereference matters: answer itself is engaged by now, and only the inner optional is
    // empty.
    EXPECT_EQ(*answer, std::nullopt);
}

} // namespace
