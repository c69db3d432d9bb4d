/*
 * Exercises a body that shows one of three things: a loading view, a message with an optional
 * action, or the caller's content. Callers drive it either with an AsyncValue and a builder for
 * the content, or directly through the show calls and setStatus. By default the views replace each
 * other, while with keepsContent the content stays and the loading or message line goes below it.
 * Content and page-supplied views are handed over to the body, and once replaced they are gone
 * after the event loop has run.
 */
#include "components/common/async_body.h"

#include "components/common/async_body_notice.h"
#include "providers/async_value.h"
#include "support/run_task.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The label has no parent here; the body it is passed to takes it over. The object name tells it
// apart from the body's own labels.
QLabel *asyncBodyContent(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("content"));
    return label;
}

TEST(AsyncBody, FollowsAnAsyncValueWithoutShowingAPreviousValueWhileLoading)
{
    AsyncBody body(AsyncBody::Options { QStringLiteral("正在读取记录") });
    body.resize(390, 600);
    body.show();
    // A new body starts out loading, without any call to showLoading.
    EXPECT_EQ(body.currentView(), body.loadingView());
    EXPECT_EQ(body.loadingView()->text(), QStringLiteral("正在读取记录"));

    const auto make = [](const QString &text) { return asyncBodyContent(text); };
    const AsyncValue<QString> data = AsyncValue<QString>::data(QStringLiteral("一"));
    body.showValue(data, QStringLiteral("记录读取失败，请稍后重试"), make);
    ASSERT_EQ(body.status(), AsyncBody::Status::data);
    // A QPointer turns null when the widget is destroyed, so the check after the replacement can
    // ask whether it is gone without touching freed memory.
    QPointer<QWidget> first = body.currentView();
    EXPECT_EQ(qobject_cast<QLabel *>(first.data())->text(), QStringLiteral("一"));

    // A reload that still carries the old value shows the spinner, not the value.
    body.showValue(AsyncValue<QString>::loading(data), QString(), make);
    EXPECT_EQ(body.currentView(), body.loadingView());

    const auto failure = std::make_exception_ptr(std::runtime_error("boom"));
    // The error carries both its own message and the previous value. The status must still be
    // error, and the text passed to showValue wins over the message inside the value.
    body.showValue(AsyncValue<QString>::error(failure, QStringLiteral("自带消息")).copyWithPrevious(data),
        QStringLiteral("记录读取失败，请稍后重试"), make);
    EXPECT_EQ(body.status(), AsyncBody::Status::error);
    EXPECT_EQ(body.messageView()->text(), QStringLiteral("记录读取失败，请稍后重试"));
    // With an empty text the value's own message is shown instead.
    body.showValue(AsyncValue<QString>::error(failure, QStringLiteral("自带消息")), QString(), make);
    EXPECT_EQ(body.messageView()->text(), QStringLiteral("自带消息"));

    // The body does not reload anything itself: the click only comes out as retryRequested, and
    // the owner has to act on it.
    QSignalSpy retries(&body, &AsyncBody::retryRequested);
    ASSERT_TRUE(body.messageView()->actionButton()->isVisible());
    EXPECT_EQ(body.messageView()->actionButton()->text(), QStringLiteral("重试"));
    body.messageView()->actionButton()->click();
    EXPECT_EQ(retries.size(), 1);

    // New content replaces the old one, which goes away.
    body.showValue(AsyncValue<QString>::data(QStringLiteral("二")), QString(), make);
    // The old label is expected to be gone only after pending events have run, so they are drained
    // before the pointer is checked.
    testsupport::drainEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(qobject_cast<QLabel *>(body.currentView())->text(), QStringLiteral("二"));
}

TEST(AsyncBody, PlainStatusNoticesAndABodyWithoutRetry)
{
    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重新加载");
    options.filledRetry = true;
    AsyncBody reloading(options);
    reloading.show();
    QLabel *page = asyncBodyContent(QStringLiteral("网页"));
    reloading.showContent(page);
    reloading.showError(QStringLiteral("无法打开注销协议，请检查网络后重试"));
    EXPECT_TRUE(reloading.messageView()->isVisible());
    EXPECT_EQ(reloading.messageView()->actionButton()->text(), QStringLiteral("重新加载"));
    // Back to the same content: it is kept, not rebuilt.
    reloading.setStatus(AsyncBody::Status::data);
    // Comparing the pointers proves that the same widget came back: showError hid the page without
    // destroying it.
    EXPECT_EQ(reloading.currentView(), page);
    EXPECT_FALSE(reloading.messageView()->isVisible());

    AsyncBody::Options fixed;
    // Without a retry the message still shows, but its button stays hidden, even for an error.
    fixed.offersRetry = false;
    AsyncBody body(fixed);
    body.show();
    body.showError(QStringLiteral("协议校验失败，请重新打开后重试"));
    EXPECT_FALSE(body.messageView()->actionButton()->isVisible());
    // A notice uses the message view, yet the status is data, not error. Code that tells failures
    // apart must therefore look at the status and not at which view is current.
    body.showNotice(QStringLiteral("暂无协议同意记录"));
    EXPECT_EQ(body.status(), AsyncBody::Status::data);
    EXPECT_EQ(body.currentView(), body.messageView());
    EXPECT_EQ(body.messageView()->text(), QStringLiteral("暂无协议同意记录"));
}

// A page's own skeleton and error view stand where the spinner and the message would, in both forms of the
// body; the standard views never show meanwhile, and putting null back brings the standard ones.
TEST(AsyncBody, APagesOwnLoadingAndErrorViewsTakeTheStandardOnesPlace)
{
    for (const bool keepsContent : { false, true }) {
        SCOPED_TRACE(keepsContent ? "keeps content" : "in place of content");
        AsyncBody::Options options;
        options.keepsContent = keepsContent;
        AsyncBody body(options);
        body.resize(390, 600);
        body.show();
        // Held by QPointer because the body destroys this view when it is taken back at the end of
        // the pass.
        QPointer<QWidget> skeleton = asyncBodyContent(QStringLiteral("骨架"));
        body.setLoadingView(skeleton);
        EXPECT_EQ(body.currentView(), skeleton.data()) << "the loading body switches to it at once";
        EXPECT_TRUE(skeleton->isVisible());
        EXPECT_FALSE(body.loadingView()->isVisible());

        auto *failed = asyncBodyContent(QStringLiteral("社区暂时加载失败"));
        body.setErrorView(failed);
        // Setting an error view while the body is loading only stores it; it must not appear until
        // the status becomes error.
        EXPECT_FALSE(failed->isVisible());
        // The text has nowhere to show while the page's own view replaces the message view, so the
        // message view must stay hidden.
        body.showError(QStringLiteral("不显示的文字"));
        EXPECT_EQ(body.status(), AsyncBody::Status::error);
        EXPECT_EQ(body.currentView(), failed);
        EXPECT_TRUE(failed->isVisible());
        EXPECT_FALSE(skeleton->isVisible());
        EXPECT_FALSE(body.messageView()->isVisible());

        QLabel *content = asyncBodyContent(QStringLiteral("内容"));
        body.showContent(content);
        EXPECT_TRUE(content->isVisible());
        EXPECT_FALSE(failed->isVisible());
        // Changing the status alone, without a new text, also leads to the page's own view; it is
        // kept between failures.
        body.setStatus(AsyncBody::Status::error);
        EXPECT_EQ(body.currentView(), failed);
        body.showLoading();
        EXPECT_EQ(body.currentView(), skeleton.data());

        // Taken back: the standard spinner again, and the page's view goes away.
        body.setLoadingView(nullptr);
        // The body is loading at this point, so the switch back to the standard spinner is visible
        // at once, while the skeleton's destruction waits for the event loop.
        testsupport::drainEvents();
        EXPECT_TRUE(skeleton.isNull());
        EXPECT_EQ(body.currentView(), body.loadingView());
        EXPECT_TRUE(body.loadingView()->isVisible());
    }
}

TEST(AsyncBody, TheErrorIconShowsAboveAFailureOnly)
{
    AsyncBody::Options options;
    options.errorIcon = true;
    AsyncBody body(options);
    body.show();
    // The icon label has to exist in the message view even when it is hidden, since the lookup
    // result is used without a null check.
    const auto iconShown = [&body] {
        return body.messageView()->findChild<QLabel *>(QStringLiteral("async-body-icon"))->isVisible();
    };
    body.showError(QStringLiteral("创作者主页暂时加载失败"));
    EXPECT_TRUE(iconShown());
    body.showNotice(QStringLiteral("暂无内容"));
    EXPECT_FALSE(iconShown()) << "a notice is no failure";
    EXPECT_FALSE(body.loadingView()->findChild<QLabel *>(QStringLiteral("async-body-icon"))->isVisible());
}

TEST(AsyncBody, UnderContentThatStaysTheLinesShowBelowIt)
{
    AsyncBody::Options options;
    options.keepsContent = true;
    AsyncBody body(options);
    body.resize(390, 600);
    body.show();
    // Layout changes are normally applied later, through an event. Activating the layout here
    // makes the heights and positions read below current.
    body.layout()->activate();
    // Nothing to keep yet: only the loading line.
    EXPECT_TRUE(body.loadingView()->isVisible());
    EXPECT_LT(body.loadingView()->height(), 300) << "a line, not the whole body";

    // The body owns the rows once they are passed in. The raw pointer stays valid through the
    // loading, error and notice steps because none of them replaces the content.
    QLabel *rows = asyncBodyContent(QStringLiteral("名单"));
    body.showContent(rows);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(body.loadingView()->isVisible());
    EXPECT_FALSE(body.messageView()->isVisible());

    // A reload and its failure keep the rows on screen, with the line under them.
    body.showLoading();
    EXPECT_TRUE(rows->isVisible());
    EXPECT_TRUE(body.loadingView()->isVisible());
    // currentView names the line that goes with the status, not the rows, although both are on
    // screen.
    EXPECT_EQ(body.currentView(), body.loadingView());
    body.showError(QStringLiteral("名单加载失败"));
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(body.loadingView()->isVisible());
    ASSERT_TRUE(body.messageView()->isVisible());
    body.layout()->activate();
    // QRect::bottom is the last row of pixels inside the rectangle, so a message directly below
    // the rows starts one past it and the two do not overlap.
    EXPECT_GE(body.messageView()->geometry().top(), rows->geometry().bottom());
    QSignalSpy retries(&body, &AsyncBody::retryRequested);
    body.messageView()->actionButton()->click();
    EXPECT_EQ(retries.size(), 1);

    body.setStatus(AsyncBody::Status::data);
    EXPECT_EQ(body.currentView(), rows);
    EXPECT_FALSE(body.messageView()->isVisible());
    // In the default form a notice takes the place of the content; here the rows stay visible
    // above it. The button that the error offered is hidden again.
    body.showNotice(QStringLiteral("暂无已读成员"));
    EXPECT_EQ(body.status(), AsyncBody::Status::data);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(body.messageView()->actionButton()->isVisible());

    // New content takes the old one's place above the line.
    QPointer<QWidget> old = rows;
    QLabel *next = asyncBodyContent(QStringLiteral("新名单"));
    body.showContent(next);
    testsupport::drainEvents();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(next->isVisible());
    body.layout()->activate();
    // The new content starts at the very top, so neither the old rows nor the line keeps any space
    // above it.
    EXPECT_EQ(next->geometry().top(), 0);
}

} // namespace
