/*
 * Opens alert dialogs over a shown window, presses their buttons, keys or barrier as a user would,
 * and checks what they look like and what they resolve to. Most tests call choose(), which shows
 * the dialog at once and returns a task; the test then acts, and reads the answer by running the
 * task for up to two seconds. The answer is an optional int: the value of the chosen action, or
 * nullopt when the dialog went away without one. The last test uses the base dialog to check that
 * its surface follows changing content.
 */
#include "components/common/nuvo_alert_dialog.h"

#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Each test gets its own window, since gtest builds a new fixture per test. The dialogs are
// children of that window, so one still there at the end goes with it.
class NuvoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The geometry checks rest on this size: 390 leaves 342 between two margins of 24, more
        // than the surface's 310, so the limit decides the width there, while 700 is what long
        // content has to overflow.
        m_window.resize(390, 700);
        m_window.show();
    }

    // Searches the whole tree below the dialog, since the buttons sit in nested containers, and
    // compares the complete text. With no match it gives nullptr, which the ASSERT_TRUE checks
    // turn into a plain failure before the pointer is used.
    QPushButton *buttonNamed(NuvoDialog *dialog, const QString &text)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // Adds 0 and then 1; the order matters, because the action added last becomes the primary one.
    // The window owns the dialog through its parent, and the dialog deletes itself once closed, so
    // the raw pointer must not be used after a close has been followed by event processing.
    NuvoAlertDialog *exitDialog(bool inlineActions)
    {
        auto *dialog = new NuvoAlertDialog(&m_window);
        dialog->setTitle(QStringLiteral("退出登录"));
        dialog->setMessage(QStringLiteral("确定要退出当前账号吗？"));
        dialog->setInlineActions(inlineActions);
        dialog->addAction(QStringLiteral("取消"), 0);
        dialog->addAction(QStringLiteral("退出"), 1);
        return dialog;
    }

    QWidget m_window;
};

TEST_F(NuvoDialogTest, StackedActionsPutThePrimaryOnTop)
{
    // A QPointer turns null when its object is destroyed, which the last check needs; a raw
    // pointer would just dangle.
    QPointer<NuvoAlertDialog> dialog = exitDialog(false);
    // The task is kept rather than run here, so the test can inspect the open dialog and press a
    // button before it asks for the answer.
    auto choice = dialog->choose();
    QPushButton *cancel = buttonNamed(dialog, QStringLiteral("取消"));
    QPushButton *exit = buttonNamed(dialog, QStringLiteral("退出"));
    ASSERT_TRUE(cancel && exit);
    EXPECT_TRUE(dialog->isVisible());
    // mapTo() brings both top left corners into the dialog's coordinates, so they can be compared
    // whatever parents the buttons have. A smaller y is higher up.
    EXPECT_LT(exit->mapTo(dialog, QPoint()).y(), cancel->mapTo(dialog, QPoint()).y());
    EXPECT_EQ(exit->width(), cancel->width());
    EXPECT_EQ(exit->property("nuvoAlertAction").toString(), QStringLiteral("primary"));
    EXPECT_EQ(cancel->property("nuvoAlertAction").toString(), QStringLiteral("secondary"));
    EXPECT_TRUE(exit->styleSheet().contains(QStringLiteral("#1e5e44")));
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("nuvo-alert-badge")));

    exit->click();
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::optional<int>(1));
    // The dialog goes through the event loop, so its end shows only after the pending events have
    // run.
    testsupport::drainEvents();
    EXPECT_TRUE(dialog.isNull()) << "the dialog deletes itself once closed";
}

TEST_F(NuvoDialogTest, InlineActionsRunLeftToRightWithoutBadge)
{
    NuvoAlertDialog *dialog = exitDialog(true);
    dialog->setDestructive(true);
    auto choice = dialog->choose();
    QPushButton *cancel = buttonNamed(dialog, QStringLiteral("取消"));
    QPushButton *exit = buttonNamed(dialog, QStringLiteral("退出"));
    ASSERT_TRUE(cancel && exit);
    EXPECT_LT(cancel->mapTo(dialog, QPoint()).x(), exit->mapTo(dialog, QPoint()).x());
    EXPECT_EQ(cancel->mapTo(dialog, QPoint()).y(), exit->mapTo(dialog, QPoint()).y());
    // One pixel of slack covers an odd width shared by two buttons: 101 would split into 50 and
    // 51.
    EXPECT_NEAR(cancel->width(), exit->width(), 1);
    EXPECT_FALSE(dialog->findChild<QWidget *>(QStringLiteral("nuvo-alert-badge")));
    // Destructive: the primary action is red.
    EXPECT_TRUE(exit->styleSheet().contains(QStringLiteral("#db2626")));

    cancel->click();
    // Cancel is a choice with the value 0, not a dismissal; callers must tell optional(0) from
    // nullopt.
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::optional<int>(0));
}

// Actions given a look of their own keep it wherever they stand: none is filled, Enter chooses none of them.
TEST_F(NuvoDialogTest, ActionsOfTheirOwnLookAreOutlinedInTheAccentOrText)
{
    // The looks are given per action, so the position no longer decides them: the last action
    // would otherwise be the filled primary. Destructive turns the accent red, which reaches the
    // outlined action and not the text one.
    auto *dialog = new NuvoAlertDialog(&m_window);
    dialog->setDestructive(true);
    dialog->setMessage(QStringLiteral("离开后仍使用原来的装扮"));
    dialog->addAction(QStringLiteral("继续编辑"), 0, NuvoAlertDialog::ActionLook::Text);
    dialog->addAction(QStringLiteral("放弃更改"), 1, NuvoAlertDialog::ActionLook::AccentOutlined);
    auto choice = dialog->choose();
    QPushButton *stay = buttonNamed(dialog, QStringLiteral("继续编辑"));
    QPushButton *leave = buttonNamed(dialog, QStringLiteral("放弃更改"));
    ASSERT_TRUE(stay && leave);
    EXPECT_EQ(leave->property("nuvoAlertAction").toString(), QStringLiteral("outlined"));
    EXPECT_EQ(stay->property("nuvoAlertAction").toString(), QStringLiteral("text"));
    EXPECT_TRUE(leave->styleSheet().contains(QStringLiteral("border: 1px solid #db2626")));
    EXPECT_FALSE(leave->styleSheet().contains(QStringLiteral("background-color: #db2626"))) << "not filled";
    EXPECT_TRUE(stay->styleSheet().contains(QStringLiteral("border: none")));
    EXPECT_TRUE(stay->styleSheet().contains(QStringLiteral("color: #1e5e44"))) << "green text even when destructive";
    EXPECT_FALSE(stay->isDefault() || leave->isDefault());
    EXPECT_LT(leave->mapTo(dialog, QPoint()).y(), stay->mapTo(dialog, QPoint()).y()) << "stacked bottom-up";
    EXPECT_EQ(leave->height(), stay->height());

    // The key goes to the dialog itself, where Enter would press a default button if there were
    // one. Draining the events gives a close that was merely queued time to happen before
    // visibility is checked.
    QTest::keyClick(dialog, Qt::Key_Return);
    testsupport::drainEvents();
    EXPECT_TRUE(dialog->isVisible()) << "Enter leaves nothing";
    leave->click();
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::optional<int>(1));
}

TEST_F(NuvoDialogTest, DestructiveDialogShowsTheRedAccent)
{
    // Neither dialog is opened, so neither closes and deletes itself; the test deletes both by
    // hand.
    auto *dialog = new NuvoAlertDialog(&m_window);
    dialog->setDestructive(true);
    dialog->setMessage(QStringLiteral("删除后无法恢复"));
    // rgba() packs alpha, red, green and blue, so 0xFFDB2626 is #db2626 fully opaque.
    EXPECT_EQ(dialog->accent().rgba(), 0xFFDB2626u);
    auto *plain = new NuvoAlertDialog(&m_window);
    EXPECT_EQ(plain->accent().rgba(), 0xFF1E5E44u);
    delete dialog;
    delete plain;
}

// Whoever awaits the choice must get an answer however the dialog ends, or the awaiting coroutine
// would hang. Each block uses a new dialog, and SCOPED_TRACE names the way out in a failure
// message.
TEST_F(NuvoDialogTest, DismissalAndDestructionResolveWithoutChoice)
{
    {
        SCOPED_TRACE("Escape");
        NuvoAlertDialog *dialog = exitDialog(false);
        auto choice = dialog->choose();
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::nullopt);
    }
    {
        SCOPED_TRACE("barrier");
        NuvoAlertDialog *dialog = exitDialog(false);
        auto choice = dialog->choose();
        // The point is outside the surface: at most 310 wide and centred in 390, it starts no
        // further left than x = 40.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::nullopt);
    }
    {
        SCOPED_TRACE("destroyed");
        NuvoAlertDialog *dialog = exitDialog(false);
        auto choice = dialog->choose();
        // The task outlives its dialog here. It has to resolve from the destruction itself, as no
        // close or button comes before it.
        delete dialog;
        EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::nullopt);
    }
}

TEST_F(NuvoDialogTest, BarrierTakesClicksMeantForThePage)
{
    auto *pageButton = new QPushButton(QStringLiteral("页面按钮"), &m_window);
    // Covers the point (20, 20) used below, so without the barrier a click there would belong to
    // this button.
    pageButton->setGeometry(0, 0, 120, 40);
    pageButton->show();
    int pageClicks = 0;
    QObject::connect(pageButton, &QPushButton::clicked, [&] { ++pageClicks; });
    NuvoAlertDialog *dialog = exitDialog(false);
    // With dismissal off, the click on the barrier has to be swallowed without closing; the dialog
    // then ends through its own button.
    dialog->setBarrierDismissible(false);
    auto choice = dialog->choose();
    // The window routes a click to the widget childAt() finds: the barrier, not the page's button.
    ASSERT_EQ(m_window.childAt(QPoint(20, 20)), dialog);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(pageClicks, 0);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(buttonNamed(dialog, QStringLiteral("退出")), Qt::LeftButton);
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::optional<int>(1));
}

TEST_F(NuvoDialogTest, ConfirmResolvesTrueOnlyForTheConfirmAction)
{
    for (const bool confirmIt : { true, false }) {
        SCOPED_TRACE(confirmIt);
        auto result = NuvoAlertDialog::confirm(&m_window, QStringLiteral("提示"), QStringLiteral("确定删除吗？"));
        // confirm() returns just the task, so the dialog it made is looked up among the window's
        // children.
        auto *dialog = m_window.findChild<NuvoAlertDialog *>();
        ASSERT_TRUE(dialog);
        QPushButton *button = buttonNamed(dialog, confirmIt ? QStringLiteral("确定") : QStringLiteral("取消"));
        ASSERT_TRUE(button);
        button->click();
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), confirmIt);
        // Lets the closed dialog be deleted before the next round; otherwise findChild() could
        // return the old one instead of the new.
        testsupport::drainEvents();
    }
}

// Ready-made widgets can be actions too. The QToolButton keeps its style sheet, while the
// QPushButton gets the dialog's in place of its own.
TEST_F(NuvoDialogTest, CustomActionKeepsItsLookAndCallerButtonsAreRestyled)
{
    auto *dialog = new NuvoAlertDialog(&m_window);
    dialog->setMessage(QStringLiteral("选择操作"));
    auto *custom = new QToolButton;
    custom->setStyleSheet(QStringLiteral("color: purple;"));
    auto *own = new QPushButton(QStringLiteral("好的"));
    own->setStyleSheet(QStringLiteral("color: purple;"));
    // An action passed as a widget carries no value, so its click handler must finish the dialog
    // itself. Naming the dialog as context ends the connection when the dialog is destroyed.
    QObject::connect(own, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(7); });
    dialog->addAction(custom);
    dialog->addAction(own);
    auto choice = dialog->choose();
    EXPECT_EQ(custom->styleSheet(), QStringLiteral("color: purple;"));
    EXPECT_NE(own->styleSheet(), QStringLiteral("color: purple;"));
    own->click();
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::optional<int>(7));
}

TEST_F(NuvoDialogTest, SurfaceIsCentredAtMostThreeHundredTenWideAndScrollsLongContent)
{
    NuvoAlertDialog *dialog = exitDialog(false);
    // Long enough to need more height than the window has, so the surface stops at its limit and
    // the content scrolls.
    dialog->setMessage(QStringLiteral("很长的说明文字。").repeated(200));
    auto choice = dialog->choose();
    const QRect surface = dialog->surface()->geometry();
    EXPECT_EQ(surface.width(), 310);
    // 700 - 48 = 652, which is 24 pixels kept free above and below.
    EXPECT_EQ(surface.height(), m_window.height() - 48);
    EXPECT_EQ(surface.center().x(), m_window.rect().center().x());
    auto *scroll = dialog->surface()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());

    // A narrow window leaves 24 pixels on either side.
    m_window.resize(300, 700);
    // The dialog learns of the window's new size through events, so they must run before the
    // surface is measured. The width is then 300 - 48 = 252, below the limit of 310.
    testsupport::drainEvents();
    EXPECT_EQ(dialog->surface()->width(), 300 - 48);
    dialog->reject();
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::nullopt);
}

TEST_F(NuvoDialogTest, RefitMeasuresNestedContentAsItNowIs)
{
    // A column holding a section whose own column holds a tall block: hiding or showing the block changes
    // only the section's layout until the layouts around it are settled again.
    auto *dialog = new NuvoDialog(&m_window);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("消息已读详情")));
    auto *section = new QWidget;
    auto *inner = new QVBoxLayout(section);
    auto *block = new QWidget;
    block->setFixedHeight(300);
    inner->addWidget(new QLabel(QStringLiteral("成员状态可能变化，以刷新结果为准")));
    inner->addWidget(block);
    column->addWidget(section);
    dialog->setContent(content);
    auto choice = dialog->choose();
    // The first height is taken after all layouts have settled, so it can serve as the reference
    // for both later comparisons.
    testsupport::drainEvents();
    const int tall = dialog->surface()->height();

    block->hide();
    dialog->refitContent();
    const int shortHeight = dialog->surface()->height();
    // Hiding the block frees its 300 pixels and also the spacing next to it, hence at most and not
    // equal.
    EXPECT_LE(shortHeight, tall - 300) << "at once, with no event processed in between";
    testsupport::drainEvents();
    dialog->refitContent();
    EXPECT_EQ(dialog->surface()->height(), shortHeight) << "the same height once every layout has run";

    block->show();
    dialog->refitContent();
    // Showing the block again must give back exactly the first height; a difference would mean a
    // stale size hint survived in one of the nested layouts.
    EXPECT_EQ(dialog->surface()->height(), tall);
    dialog->reject();
    EXPECT_EQ(testsupport::runTask(std::move(choice), 2s), std::nullopt);
}

} // namespace
