/*
 * Opens the date, time and text input dialogs on a shared window and checks what their tasks
 * return. Each show function hands back a task while the dialog stays open under the window; the
 * test finds it there, works its controls and buttons, and then runs the task to its result.
 * Confirming gives a value, cancelling or dismissing an empty optional. The last test needs no
 * window and checks the style sheet and field setup of the input decoration.
 */
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_time_picker.h"
#include "components/common/text_input_bottom_sheet.h"

#include "support/run_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class NuvoPickersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 700);
        m_window.show();
    }

    // Gives the first descendant of that type, or null. A closed dialog still waiting for deletion
    // could be found instead of a new one, so tests drain events before opening the next dialog of
    // the same kind.
    template<typename Dialog> Dialog *dialog() { return m_window.findChild<Dialog *>(); }

    // Compares the whole text and gives null if no button matches, so the wording in a test has to
    // equal the dialog's exactly.
    QPushButton *button(QWidget *in, const QString &text)
    {
        for (QPushButton *b : in->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    QWidget m_window;
};

TEST_F(NuvoPickersTest, DatePickerReturnsThePickedDayOrNothing)
{
    const QDate first(2024, 1, 1), initial(2024, 5, 20), last(2024, 12, 31);
    auto picked = showNuvoDatePicker(&m_window, first, initial, last);
    auto *picker = dialog<NuvoDatePickerDialog>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->calendar()->minimumDate(), first);
    EXPECT_EQ(picker->calendar()->maximumDate(), last);
    picker->calendar()->setSelectedDate(QDate(2025, 3, 1)); // outside the range: refused
    picker->calendar()->setSelectedDate(QDate(2024, 6, 2));
    button(picker, QStringLiteral("确定"))->click();
    EXPECT_EQ(testsupport::runTask(std::move(picked), 1s), std::optional<QDate>(QDate(2024, 6, 2)));
    testsupport::drainEvents();

    auto cancelled = showNuvoDatePicker(&m_window, first, initial, last);
    button(dialog<NuvoDatePickerDialog>(), QStringLiteral("取消"))->click();
    EXPECT_EQ(testsupport::runTask(std::move(cancelled), 1s), std::nullopt);
}

TEST_F(NuvoPickersTest, TimePickerTakesAnyMinute)
{
    auto picked = showNuvoTimePicker(&m_window, QStringLiteral("选择开始时间"), QTime(8, 30));
    auto *picker = dialog<NuvoTimePickerDialog>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->hourField()->value(), 8);
    picker->hourField()->setValue(23);
    // Minute 7 lies on no five-minute step, so a field that rounded to such steps would lose it.
    picker->minuteField()->setValue(7);
    button(picker, QStringLiteral("确定"))->click();
    EXPECT_EQ(testsupport::runTask(std::move(picked), 1s), std::optional<QTime>(QTime(23, 7)));
    testsupport::drainEvents();

    auto dismissed = showNuvoTimePicker(&m_window, QStringLiteral("选择时间"), QTime(9, 0));
    // Leaves the dialog without pressing a button; the task must still finish, with no value.
    dialog<NuvoTimePickerDialog>()->reject();
    EXPECT_EQ(testsupport::runTask(std::move(dismissed), 1s), std::nullopt);
}

TEST_F(NuvoPickersTest, TextInputSheetPutsTheCaretAtTheEndAndReturnsWhatTheContentCloses)
{
    for (const QString &initial : { QStringLiteral("abc"), QString(), QStringLiteral("备注😀") }) {
        SCOPED_TRACE(initial.toStdString());
        // Stays at -1 if the builder does not run. It is checked right after the call with no
        // events drained, so the builder has to run inside showTextInputBottomSheet.
        int caret = -1;
        TextInputSheetOptions options;
        options.initialText = initial;
        options.topCornerRadius = 16;
        auto result = showTextInputBottomSheet<QString>(
            &m_window,
            [&caret](NuvoTextInputSheet *, QLineEdit *field, std::function<void(QString)> close) {
                caret = field->cursorPosition();
                auto *content = new QWidget;
                auto *layout = new QVBoxLayout(content);
                layout->addWidget(field);
                auto *save = new QPushButton(QStringLiteral("保存"), content);
                // The added mark shows that the sheet returns what the content passes to close,
                // not the field's text by itself. An empty field gives "!", so saving nothing
                // still differs from dismissing.
                QObject::connect(save, &QPushButton::clicked, [field, close] { close(field->text() + "!"); });
                layout->addWidget(save);
                return content;
            },
            Qt::white, options);
        // Both sides count UTF-16 units: the third text has size 4, two characters plus an emoji
        // that takes two units.
        EXPECT_EQ(caret, initial.size());
        auto *sheet = m_window.findChild<NuvoTextInputSheet *>();
        ASSERT_TRUE(sheet);
        button(sheet, QStringLiteral("保存"))->click();
        EXPECT_EQ(testsupport::runTask(std::move(result), 1s), std::optional<QString>(initial + "!"));
        testsupport::drainEvents();
    }
}

TEST(NuvoInputDecorationTest, SearchVariantHasNoBorderAtRestAndAnAccentOutlineWhenFocused)
{
    const QString search = nuvoInputDecoration(QStringLiteral("搜索"), {}, true).styleSheet();
    // A transparent border as wide as the focus outline, 1px, keeps the content from shifting when
    // the outline appears.
    EXPECT_TRUE(search.contains(QStringLiteral("border: 1px solid transparent; border-radius: 24px")));
    EXPECT_TRUE(search.contains(QStringLiteral("QLineEdit:focus { border: 1px solid #1e5e44; }")));
    const QString normal = nuvoInputDecoration(QStringLiteral("请输入")).styleSheet();
    EXPECT_TRUE(normal.contains(QStringLiteral("border: 1px solid #ebeae6; border-radius: 12px")));

    QLineEdit field;
    nuvoInputDecoration(QStringLiteral("搜索"), QStringLiteral("群号"), true).applyTo(&field);
    EXPECT_EQ(field.placeholderText(), QStringLiteral("搜索"));
    EXPECT_TRUE(field.findChild<QAction *>(QStringLiteral("nuvo-search-icon")));
}

} // namespace
