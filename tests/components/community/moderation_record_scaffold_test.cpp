/*
 * Drives a record page's frame through loading, showing, replacing and failing, and checks which
 * view its body presents after each step. A subclass opens the frame's drawing steps to the test,
 * which runs them in one sequence on a single frame, so each expectation rests on the state left
 * by the step before. The back action is checked last, through the app bar found among the frame's
 * children.
 */
#include "components/community/moderation_record_scaffold.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The frame's drawing steps are its pages' own; the test calls them as a page does.
class RecordFrameUnderTest final : public ModerationRecordScaffold {
public:
    RecordFrameUnderTest()
        : ModerationRecordScaffold(QStringLiteral("举报处理结果"), QStringLiteral("record-frame-error"))
    {
    }

    using ModerationRecordScaffold::showError;
    using ModerationRecordScaffold::showLoading;
    using ModerationRecordScaffold::showRecord;
};

TEST(ModerationRecordScaffoldTest, AReloadKeepsTheRecordAndANewRecordReplacesIt)
{
    RecordFrameUnderTest frame;
    frame.showLoading(true);
    EXPECT_EQ(frame.recordBody()->currentView(), frame.recordBody()->loadingView());

    // QPointer turns null when its label is destroyed, which is how the deletion of the replaced
    // record shows below.
    QPointer<QLabel> first = new QLabel(QStringLiteral("处理中"));
    frame.showRecord(first);
    // A refresh keeps the record on screen until its answer; a load that may not keep it shows the spinner.
    frame.showLoading(true);
    EXPECT_EQ(frame.recordBody()->currentView(), first.data());

    auto *second = new QLabel(QStringLiteral("已处理"));
    frame.showRecord(second);
    EXPECT_EQ(frame.shownRecord(), second);
    // No event loop runs here, so deletions queued with deleteLater() wait until this call
    // delivers them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    frame.showLoading(false);
    EXPECT_EQ(frame.recordBody()->currentView(), frame.recordBody()->loadingView());

    frame.showError(QStringLiteral("暂时无法查看该举报记录"));
    // The name is the second string given to the constructor, so the two have to stay equal.
    AsyncBodyNotice *error = frame.findChild<AsyncBodyNotice *>(QStringLiteral("record-frame-error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(frame.recordBody()->currentView(), error);

    int backs = 0;
    frame.setBackAction([&backs] { ++backs; });
    auto *bar = frame.findChild<NuvoSecondaryAppBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("举报处理结果"));
    EXPECT_EQ(bar->leadingTooltip(), QStringLiteral("返回"));
    bar->leadingButton()->click();
    EXPECT_EQ(backs, 1);
}

} // namespace
