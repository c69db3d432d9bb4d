/*
 * Drives the shared companion widgets the way a user would and reads the outcome back through
 * their accessors and named child widgets. The failure wording is checked on its own first, then
 * again where the scaffold's banner and the async view display it. The dialog tests call a
 * function that returns a task, look up the dialog it opened under the host window, press that
 * dialog's buttons, and then run the task to get the answer. That order matters, because the task
 * finishes with whatever the button presses decided.
 */
#include "api/client/api_exception.h"
#include "providers/async_value.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_time_picker.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "api/client/failure_text.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Builds the exception pointer without throwing. The code stays empty unless one is passed, as in
// the timeout case.
std::exception_ptr companionKitApiFailure(ApiExceptionType type, QString message, std::optional<qint64> code = {})
{
    return std::make_exception_ptr(ApiException(type, std::move(message), code));
}

TEST(CompanionKitTest, FailureTextNamesTheChannelKeepsTheServersMessageAndFallsBack)
{
    // Code 50304 swaps the server's message for the channel text, while 40001 keeps its message
    // with the markup untouched. An exception that is no ApiException gets the general fallback,
    // so "disk" must not reach the user.
    const struct {
        std::exception_ptr error;
        QString expected;
    } cases[] = {
        { companionKitApiFailure(ApiExceptionType::business, QStringLiteral("渠道维护"), 50304),
            QString::fromUtf16(kCompanionChannelUnavailable) },
        { companionKitApiFailure(ApiExceptionType::timeout, QStringLiteral("请求超时，请稍后重试")),
            QStringLiteral("请求超时，请稍后重试") },
        { companionKitApiFailure(ApiExceptionType::business, QStringLiteral("<b>积分不足</b>"), 40001),
            QStringLiteral("<b>积分不足</b>") },
        { std::make_exception_ptr(std::runtime_error("disk")), QStringLiteral("暂时无法完成操作，请刷新状态后重试") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(failureText(c.error, FailureTextDomain::companion), c.expected);
    }
}

TEST(CompanionKitTest, ScaffoldShowsProgressWhileACommandRunsAndTheBannerOnlyWhenAsked)
{
    // The same sequence runs with the option on and off. Progress is expected to behave alike in
    // both passes, and the banner is the part that differs.
    for (const bool showsError : { true, false }) {
        SCOPED_TRACE(showsError);
        CompanionScaffoldOptions options;
        options.title = QStringLiteral("我的权益");
        options.showsCommandError = showsError;
        CompanionScaffold scaffold(options);
        scaffold.resize(440, 800);
        scaffold.show();
        int dismissed = 0;
        QObject::connect(&scaffold, &CompanionScaffold::dismissRequested, [&] { ++dismissed; });

        scaffold.setCommandState(true, nullptr);
        EXPECT_TRUE(scaffold.progressShown());
        EXPECT_FALSE(scaffold.bannerShown());

        // The command has ended with a failure: progress must go in both passes, while the banner
        // appears in the pass that asked for it.
        scaffold.setCommandState(false, companionKitApiFailure(ApiExceptionType::business, QStringLiteral("渠道维护"), 50304));
        EXPECT_FALSE(scaffold.progressShown());
        EXPECT_EQ(scaffold.bannerShown(), showsError);
        if (showsError) {
            EXPECT_EQ(scaffold.bannerText(), QString::fromUtf16(kCompanionChannelUnavailable));
            auto *dismiss = scaffold.findChild<QPushButton *>(QStringLiteral("companion-command-dismiss"));
            // Stops here if the button is absent, because the next line dereferences it.
            ASSERT_TRUE(dismiss);
            dismiss->click();
            EXPECT_EQ(dismissed, 1);
        }
        // A null error with no running command is the idle state, and it has to take down a banner
        // left by the previous failure.
        scaffold.setCommandState(false, nullptr);
        EXPECT_FALSE(scaffold.bannerShown());
        EXPECT_EQ(scaffold.appBar()->title(), QStringLiteral("我的权益"));
    }
}

TEST(CompanionKitTest, AsyncViewShowsTheSpinnerOverEarlierDataAndRetriesFromItsErrorPanel)
{
    CompanionAsyncView view;
    int retries = 0;
    QObject::connect(&view, &CompanionAsyncView::retryRequested, [&] { ++retries; });
    // Counts calls of the builder, so the end of the test can tell whether the loading or error
    // state built content again.
    int built = 0;
    const auto make = [&](const int &points) {
        ++built;
        return new QLabel(QString::number(points));
    };
    view.show(AsyncValue<int>::data(12), make);
    EXPECT_EQ(view.shown(), CompanionAsyncView::Shown::content);
    // The loading value still carries the earlier 12, yet the state reported is loading rather
    // than content.
    view.show(AsyncValue<int>::loading(AsyncValue<int>::data(12)), make);
    EXPECT_EQ(view.shown(), CompanionAsyncView::Shown::loading);
    view.show(AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("x"))), make);
    EXPECT_EQ(view.shown(), CompanionAsyncView::Shown::error);
    EXPECT_EQ(view.errorText(), QStringLiteral("暂时无法完成操作，请刷新状态后重试"));
    view.findChild<QPushButton *>(QStringLiteral("companion-async-retry"))->click();
    EXPECT_EQ(retries, 1);
    // Three calls to show, but a single build: the builder ran for the data state and for neither
    // of the others.
    EXPECT_EQ(built, 1);
}

TEST(CompanionKitTest, StepStripAndBadgeFollowTheirParameters)
{
    // With the current index at 0, step 0 is current and step 1 comes later. Moving the index to 1
    // turns step 0 into done.
    const CompanionStepStrip first({ QStringLiteral("发布"), QStringLiteral("匹配"), QStringLiteral("出行") }, 0);
    EXPECT_EQ(first.stateOf(0), CompanionStepStrip::StepState::current);
    EXPECT_EQ(first.stateOf(1), CompanionStepStrip::StepState::later);
    const CompanionStepStrip middle({ QStringLiteral("发布"), QStringLiteral("匹配"), QStringLiteral("出行") }, 1);
    EXPECT_EQ(middle.stateOf(0), CompanionStepStrip::StepState::done);
    // An index past the end is accepted. With two steps and index 5, the last step (1) lies before
    // 5 and so counts as done.
    const CompanionStepStrip past({ QStringLiteral("发布"), QStringLiteral("匹配") }, 5);
    EXPECT_EQ(past.stateOf(1), CompanionStepStrip::StepState::done);
    // Without a colour argument the badge takes the style's accent; a colour passed in wins over
    // it.
    EXPECT_EQ(CompanionBadge(QStringLiteral("待付款")).color(), CompanionStyle::standard().accent);
    EXPECT_EQ(CompanionBadge(QStringLiteral("待付款"), QColor(Qt::red)).color(), QColor(Qt::red));
}

// GoogleTest builds a new fixture for each test, so the host window, and with it the dialogs
// parented to it, does not carry over from one test to the next.
class CompanionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(440, 800);
        m_window.show();
    }

    // Searches all descendants of the host by type and returns null if there is none, which also
    // makes it a test for whether a dialog is still open.
    template<typename Dialog> Dialog *dialog() { return m_window.findChild<Dialog *>(); }

    // Compares the whole caption, so the text passed in must equal the button's exactly. Returns
    // null when no button has it.
    static QPushButton *button(QWidget *in, const QString &text)
    {
        for (QPushButton *b : in->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    QWidget m_window;
};

TEST_F(CompanionDialogsTest, TextDialogIgnoresBlankTextAndReturnsItTrimmed)
{
    // The dialog is looked up right after this call, so the task has to open it before anyone
    // awaits it.
    auto entering = companionTextDialog(&m_window, QStringLiteral("申诉说明"));
    auto *alert = dialog<NuvoAlertDialog>();
    ASSERT_TRUE(alert);
    auto *input = alert->findChild<QPlainTextEdit *>(QStringLiteral("companion-text-dialog-input"));
    ASSERT_TRUE(input);
    // Three spaces trim to nothing, so confirming must leave the dialog open and the task pending.
    input->setPlainText(QStringLiteral("   "));
    button(alert, QStringLiteral("确认"))->click();
    EXPECT_TRUE(dialog<NuvoAlertDialog>());
    // The trailing U+3000 is the full-width space of Chinese input; it has to be trimmed like the
    // ordinary ones, leaving the four characters of the reason.
    input->setPlainText(QStringLiteral("  行程改期 \u3000"));
    button(alert, QStringLiteral("确认"))->click();
    EXPECT_EQ(testsupport::runTask(std::move(entering), 1s), std::optional<QString>(QStringLiteral("行程改期")));
    // Lets pending events run before another dialog of the same type opens, since the lookup by
    // type could otherwise meet the first one again.
    testsupport::drainEvents();

    CompanionTextDialogOptions numeric;
    numeric.numeric = true;
    numeric.label = QStringLiteral("提现金额");
    auto back = companionTextDialog(&m_window, QStringLiteral("提现"), numeric);
    // The numeric option swaps the multi-line editor for a QLineEdit under the same object name,
    // so the type given to findChild tells the two apart.
    auto *line = dialog<NuvoAlertDialog>()->findChild<QLineEdit *>(QStringLiteral("companion-text-dialog-input"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->maxLength(), 12);
    button(dialog<NuvoAlertDialog>(), QStringLiteral("返回"))->click();
    // Going back yields no value at all, which callers can tell from an entered text.
    EXPECT_EQ(testsupport::runTask(std::move(back), 1s), std::nullopt);
}

TEST_F(CompanionDialogsTest, PickTimeStartsTomorrowInBeijingAtNineAndReturnsTheBeijingWallTime)
{
    // 2025-05-01 17:30 UTC is already 2025-05-02 01:30 in Beijing: "tomorrow" is the 3rd there.
    testsupport::FakeClock clock(Instant::fromDateTime(QDateTime(QDate(2025, 5, 1), QTime(17, 30), Qt::UTC)));
    auto picking = companionPickTime(&m_window, clock);
    auto *datePicker = dialog<NuvoDatePickerDialog>();
    ASSERT_TRUE(datePicker);
    EXPECT_EQ(datePicker->calendar()->selectedDate(), QDate(2025, 5, 3));
    EXPECT_EQ(datePicker->calendar()->minimumDate(), QDate(2025, 5, 2));
    // Moves off the preselected 3rd to the earliest day allowed, so the result proves that the
    // user's choice is used and not the default.
    datePicker->calendar()->setSelectedDate(QDate(2025, 5, 2));
    button(datePicker, QStringLiteral("确定"))->click();
    // The second dialog follows the first one's confirmation, possibly after a turn of the event
    // loop, so this polls until it exists.
    QTRY_VERIFY(dialog<NuvoTimePickerDialog>());
    auto *timePicker = dialog<NuvoTimePickerDialog>();
    ASSERT_TRUE(timePicker);
    EXPECT_EQ(timePicker->hourField()->value(), 9);
    EXPECT_EQ(timePicker->minuteField()->value(), 0);
    button(timePicker, QStringLiteral("确定"))->click();
    const std::optional<Instant> picked = testsupport::runTask(std::move(picking), 1s);
    ASSERT_TRUE(picked);
    // 09:00 on the 2nd in Beijing is eight hours ahead of UTC, hence 01:00 UTC on the same date.
    EXPECT_EQ(picked->toIsoUtc(), Instant::fromDateTime(QDateTime(QDate(2025, 5, 2), QTime(1, 0), Qt::UTC)).toIsoUtc());
}

} // namespace
