/*
 * Checks how toasts get their kind, how long they stay, where they sit and when they are refused.
 * NuvoToast keeps the current toast and the system notice flag in static state, so the fixture
 * clears both after each test. Tests of timing pass in a fake clock, advance it by hand and then
 * drain events, which makes the last millisecond of a duration testable without waiting. Toasts
 * are held through QPointer, since a removed one may be hidden first and deleted only when events
 * run.
 */
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class NuvoToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 600);
        m_window.show();
    }
    void TearDown() override
    {
        // The toast and the flag outlive a single test. activateSystemNotice() takes down the
        // current toast but leaves the notice active, so the flag is lowered again; otherwise the
        // next test's toasts would be dropped. Draining then lets pending deletions run while the
        // window and clock still exist.
        NuvoToast::setSystemNoticeActive(false);
        NuvoToast::activateSystemNotice(); // removes whatever is left
        NuvoToast::setSystemNoticeActive(false);
        testsupport::drainEvents();
    }

    // Declared before the window so that it is destroyed after it, and after the toasts, which are
    // the window's children.
    testsupport::FakeClock m_clock;
    QWidget m_window;
};

TEST_F(NuvoToastTest, KindFollowsTheWordsOfTheMessage)
{
    struct Row {
        const char16_t *message;
        NuvoToastType type;
    };
    const Row rows[] = {
        { u"个人资料已更新", NuvoToastType::Success },
        { u"举报已提交，平台会尽快处理", NuvoToastType::Success },
        { u"评论发布失败，请稍后重试", NuvoToastType::Error },
        // Words of both lists: the error test comes first.
        { u"已加入，但聊天服务同步失败，请稍后刷新", NuvoToastType::Error },
        { u"此图片地址暂不支持保存", NuvoToastType::Warning },
        { u"账号已注销", NuvoToastType::Error },
        { u"可以进入群聊", NuvoToastType::Success },
        { u"", NuvoToastType::Warning },
    };
    for (const Row &row : rows) {
        const QString message = QString::fromUtf16(row.message);
        // Adds the message to a failure, since all rows share one EXPECT line.
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(NuvoToast::typeForMessage(message), row.type);
    }
}

TEST_F(NuvoToastTest, ExplicitTypeWinsAndTheToastGoesAfterItsDuration)
{
    NuvoToast::show(&m_window, QStringLiteral("正在更新好友资料…"), NuvoToastType::Loading, 40ms, &m_clock);
    QPointer<NuvoToastMessage> toast = NuvoToast::current();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->type(), NuvoToastType::Loading);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->parentWidget(), &m_window);
    EXPECT_TRUE(toast->findChild<QWidget *>(QStringLiteral("nuvo-toast")));
    EXPECT_TRUE(toast->findChild<QWidget *>(QStringLiteral("nuvo-toast-icon-background")));

    // The duration is 40 ms: at 39 the toast must still be current, and 1 ms more must remove and
    // delete it.
    m_clock.advance(39ms);
    testsupport::drainEvents();
    EXPECT_EQ(NuvoToast::current(), toast.data());
    m_clock.advance(1ms);
    testsupport::drainEvents();
    EXPECT_TRUE(toast.isNull());
    EXPECT_EQ(NuvoToast::current(), nullptr);
}

TEST_F(NuvoToastTest, DefaultDurationIsThreeSecondsAndKindComesFromTheWords)
{
    // No clock, type or duration is given, so the defaults are read back from the toast and the
    // three seconds are never waited for.
    NuvoToast::show(&m_window, QStringLiteral("已复制"));
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->duration(), 3000ms);
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
}

TEST_F(NuvoToastTest, SecondToastReplacesTheFirstAndKeepsItsFullDuration)
{
    NuvoToast::show(&m_window, QStringLiteral("第一条"), std::nullopt, 30ms, &m_clock);
    QPointer<NuvoToastMessage> first = NuvoToast::current();
    m_clock.advance(10ms);
    // Shown at 10 ms for 150 ms, so it is due at 160. The first toast was due at 30, and its timer
    // must not take the second one down: the steps below check at 40, 159 and 160.
    NuvoToast::show(&m_window, QStringLiteral("第二条"), std::nullopt, 150ms, &m_clock);
    QPointer<NuvoToastMessage> second = NuvoToast::current();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // Replacing may hide the old toast at once and delete it later, so either state is accepted
    // until the events have run.
    EXPECT_TRUE(first.isNull() || !first->isVisible());

    // Past the first toast's time: the second is still the one on screen.
    m_clock.advance(30ms);
    testsupport::runUntilIdle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(NuvoToast::current(), second.data());
    m_clock.advance(119ms);
    testsupport::drainEvents();
    EXPECT_EQ(NuvoToast::current(), second.data());
    m_clock.advance(1ms);
    testsupport::drainEvents();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(NuvoToast::current(), nullptr);
}

TEST_F(NuvoToastTest, KickedOutNoticeRemovesTheToastAndDropsNewOnes)
{
    NuvoToast::show(&m_window, QStringLiteral("已保存"));
    QPointer<NuvoToastMessage> visible = NuvoToast::current();
    // Raises the flag and removes the toast in one call. While the flag is up, show() creates
    // nothing.
    NuvoToast::activateSystemNotice();
    EXPECT_TRUE(NuvoToast::systemNoticeActive());
    EXPECT_EQ(NuvoToast::current(), nullptr);
    EXPECT_TRUE(visible.isNull() || !visible->isVisible());

    NuvoToast::show(&m_window, QStringLiteral("发送失败"));
    EXPECT_EQ(NuvoToast::current(), nullptr);
    // Dropped, not queued: nothing appears once the notice is gone.
    NuvoToast::setSystemNoticeActive(false);
    testsupport::runUntilSettled();
    EXPECT_EQ(NuvoToast::current(), nullptr);
    EXPECT_TRUE(m_window.findChildren<NuvoToastMessage *>().isEmpty()
        || !m_window.findChildren<NuvoToastMessage *>().first()->isVisible());

    // The same call works again once the flag is down, so the notice blocks toasts only while it
    // is active.
    NuvoToast::show(&m_window, QStringLiteral("发送失败"));
    EXPECT_NE(NuvoToast::current(), nullptr);
}

TEST_F(NuvoToastTest, ClicksPassThroughTheToast)
{
    auto *button = new QPushButton(QStringLiteral("下面的按钮"), &m_window);
    // The button fills the window, so it lies under the toast wherever the box is placed.
    button->setGeometry(0, 0, m_window.width(), m_window.height());
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    NuvoToast::show(&m_window, QStringLiteral("已发送"));
    ASSERT_TRUE(NuvoToast::current());
    const QPoint centre = NuvoToast::current()->box()->geometry().center();
    // The window routes a click to the widget childAt() finds: the button beneath, not the toast.
    QWidget *target = m_window.childAt(centre);
    ASSERT_EQ(target, button);
    // The centre is in window coordinates and mouseClick expects the target's own, hence mapFrom.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&m_window, centre));
    EXPECT_EQ(clicks, 1);
}

TEST_F(NuvoToastTest, ToastStaysAboveADialogOpenedLater)
{
    NuvoToast::show(&m_window, QStringLiteral("已保存"));
    QPointer<NuvoToastMessage> toast = NuvoToast::current();
    auto *dialog = new NuvoAlertDialog(&m_window);
    dialog->setMessage(QStringLiteral("确定吗？"));
    dialog->open();
    testsupport::drainEvents();
    ASSERT_TRUE(toast);
    // Siblings stack in the order of the parent's children: the last one is drawn on top.
    QWidget *top = nullptr;
    // Walks all children and keeps the last visible one. The dialog was added after the toast and
    // would end up above it unless the toast is raised again.
    for (QObject *child : m_window.children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisible())
            top = w;
    }
    EXPECT_EQ(top, toast.data());
    // Closes the dialog so that it is not still open when the fixture is torn down.
    dialog->reject();
}

TEST_F(NuvoToastTest, BoxIsCentredAndNarrowerThanTheWindow)
{
    NuvoToast::show(&m_window, QStringLiteral("这是一条很长的提示消息，").repeated(6));
    ASSERT_TRUE(NuvoToast::current());
    const QRect box = NuvoToast::current()->box()->geometry();
    // At most 390 - 48 = 342 px wide, which leaves 24 px on each side of the centred box.
    EXPECT_LE(box.width(), m_window.width() - 48);
    // QRect::center() rounds down: a box of 342 at x = 24 has its centre at 194, not 195, hence
    // the tolerance of 1.
    EXPECT_NEAR(box.center().x(), m_window.width() / 2, 1);
    EXPECT_NEAR(box.center().y(), m_window.height() / 2, 1);
    // It wrapped onto several lines instead of running off the window.
    const auto *label = NuvoToast::current()->findChild<QLabel *>(QStringLiteral("nuvo-toast-message"));
    ASSERT_TRUE(label);
    // Taller than two lines of text plus 24 px.
    EXPECT_GT(box.height(), 12 + 12 + 2 * label->fontMetrics().height());
}

TEST_F(NuvoToastTest, NoWindowMeansNoToast)
{
    m_window.hide();
    NuvoToast::show(nullptr, QStringLiteral("已保存"));
    // Another window of the application may still be active, so the result is checked only when
    // there is none.
    if (!QApplication::activeWindow()) {
        EXPECT_EQ(NuvoToast::current(), nullptr);
    }
}

} // namespace
