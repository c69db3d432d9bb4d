/*
 * Tests a stack of legal pages that keeps its root: going back pops one page at a time, and at the
 * root it asks to be closed instead. Most tests build a LegalPageStack directly around a root
 * page; the last lets present() lay one over a whole window. Waiting calls are coroutine tasks, so
 * the tests drain events to let them move on, then run them to their end with runTask.
 */
#include "components/legal/legal_page_stack.h"

#include "support/run_task.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QWidget *page(const char *name)
{
    auto *widget = new QWidget;
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

TEST(LegalPageStack, BackPopsToTheRootThenAsksToClose)
{
    LegalPageStack stack(page("root"));
    QSignalSpy exit(&stack, &LegalPageStack::exitRequested);
    stack.push(page("second"));
    QWidget *third = page("third");
    stack.push(third);
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(stack.top(), third);
    EXPECT_EQ(LegalPageStack::of(third), &stack);

    stack.back();
    EXPECT_EQ(stack.top()->objectName(), QStringLiteral("second"));
    stack.back();
    EXPECT_EQ(stack.top()->objectName(), QStringLiteral("root"));
    EXPECT_EQ(exit.count(), 0);
    stack.back();
    EXPECT_EQ(exit.count(), 1);
    EXPECT_EQ(stack.depth(), 1);
}

TEST(LegalPageStack, BlockedPageIgnoresBackAndEscape)
{
    LegalPageStack stack(page("root"));
    QWidget *blocked = page("blocked");
    // The block is set on the page, not on a stack, and here before the push. While it holds, both
    // back() and Escape leave the page on top; once it is lifted, Escape pops it.
    LegalPageStack::setBackBlocked(blocked, true);
    stack.push(blocked);
    stack.show();
    stack.back();
    QTest::keyClick(&stack, Qt::Key_Escape);
    EXPECT_EQ(stack.top(), blocked);
    LegalPageStack::setBackBlocked(blocked, false);
    QTest::keyClick(&stack, Qt::Key_Escape);
    EXPECT_EQ(stack.depth(), 1);
}

TEST(LegalPageStack, PushAndWaitEndsWhenThePageIsPoppedOrDeleted)
{
    LegalPageStack stack(page("root"));
    bool popped = false;
    {
        // The stack and the flag come in as parameters, which the coroutine copies into its own
        // frame. Captures would live in the lambda object, which is gone after this statement
        // while the coroutine is still suspended.
        auto waiting = [](LegalPageStack *s, bool *flag) -> QCoro::Task<void> {
            co_await s->pushAndWait(page("pushed"));
            *flag = true;
        }(&stack, &popped);
        testsupport::drainEvents();
        EXPECT_FALSE(popped);
        stack.pop();
        testsupport::runTask(std::move(waiting));
        EXPECT_TRUE(popped);
    }
    // A page its owner deletes leaves the stack as if popped.
    QWidget *doomed = page("doomed");
    stack.push(doomed);
    delete doomed;
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.top()->objectName(), QStringLiteral("root"));
}

TEST(LegalPageStack, PresentCoversTheWindowAndClosesWithItsOpener)
{
    QWidget window;
    window.resize(390, 700);
    auto *opener = new QWidget(&window);
    opener->setProperty("routeLocation", QStringLiteral("/mine/security"));
    window.show();

    QWidget *shown = page("shown");
    // The layer becomes a child of the window, not of the opener, so it covers all of it and
    // follows its size from 390 by 700 to 420 by 760.
    auto presented = LegalPageStack::present(opener, shown);
    LegalPageStack *layer = LegalPageStack::of(shown);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->parentWidget(), &window);
    EXPECT_EQ(layer->geometry(), window.rect());
    window.resize(420, 760);
    testsupport::drainEvents();
    EXPECT_EQ(layer->geometry(), window.rect());

    // Back at the root of the layer closes it, and the presentation completes.
    layer->back();
    testsupport::runTask(std::move(presented));
    testsupport::drainEvents();
    EXPECT_TRUE(window.findChildren<LegalPageStack *>().isEmpty());

    // The route page that opened a layer takes it along.
    auto again = LegalPageStack::present(opener, page("again"));
    EXPECT_EQ(window.findChildren<LegalPageStack *>().size(), 1);
    delete opener;
    testsupport::runTask(std::move(again));
    testsupport::drainEvents();
    EXPECT_TRUE(window.findChildren<LegalPageStack *>().isEmpty());
}

} // namespace
