#include "main/first_window.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

void deleteLeftPages()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window shows the gate's spinner page and hands itself to the start only once that page is on screen.
TEST(FirstWindowTest, ShowsTheSpinnerPageAndStartsOnceItIsDrawn)
{
    QWidget *given = nullptr;
    int starts = 0;
    bool exposedAtStart = false;
    const std::unique_ptr<QWidget> window = FirstWindow::open([&](QWidget *first) {
        given = first;
        ++starts;
        exposedAtStart = first->windowHandle() && first->windowHandle()->isExposed();
    });
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("MaroVane"));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("startup-gate-spinner")));
    EXPECT_EQ(starts, 0) << "not before the first frame";
    testsupport::runUntil([&] { return starts > 0; });
    EXPECT_EQ(given, window.get());
    EXPECT_TRUE(exposedAtStart);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
}

// What the start puts in the window takes the page's place, which goes; a start that cannot go on leaves its
// message, as plain text, where the spinner was.
TEST(FirstWindowTest, ContentAndFailureTakeThePagesPlace)
{
    const std::unique_ptr<QWidget> window = FirstWindow::open({});
    QPointer<QWidget> page = window->findChild<QWidget *>(QStringLiteral("startup-gate-loading"));
    ASSERT_TRUE(page);

    auto *content = new QLabel(QStringLiteral("内容"));
    FirstWindow::setContent(window.get(), content);
    deleteLeftPages();
    EXPECT_FALSE(page) << "the spinner page is gone";
    EXPECT_EQ(window->layout()->count(), 1);
    EXPECT_EQ(content->parentWidget(), window.get());
    EXPECT_TRUE(content->isVisible());

    QPointer<QLabel> left = content;
    FirstWindow::showFailure(window.get(), QStringLiteral("<b>无法启动</b>"));
    deleteLeftPages();
    EXPECT_FALSE(left);
    auto *message = window->findChild<QLabel *>(QStringLiteral("first-window-message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("<b>无法启动</b>"));
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->wordWrap());
    EXPECT_EQ(window->layout()->count(), 1);
}

} // namespace
