/*
 * Follows a media draft through its life: preparing, uploading, then sent, failed or unknown, with
 * the label shown at each stage. Progress updates and message ids go in through update(), and
 * confirm() or fail() ends the run. restart() opens a new run on the same draft, while release()
 * gives up the draft's source once for all its copies. Coroutine releases are driven to their end
 * by runTask, so their effects can be checked on the next line.
 */
#include "models/im/im_media_draft.h"

#include "models/im/im_media_send_update.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

// With the default empty release source the draft has nothing to call on release, a case the last
// test also covers.
ImMediaDraft imageDraft(ImMediaDraft::ReleaseSource release = {})
{
    return ImMediaDraft(ImMessageKind::Image, ImBinarySource{QStringLiteral("a.png"), 10, QStringLiteral("/tmp/a.png")},
        std::nullopt, std::move(release));
}

ImMediaSendUpdate progressUpdate(int percent)
{
    ImMediaSendUpdate update;
    update.progress = percent;
    return update;
}

ImMessage sentMessage(const QString &id)
{
    ImMessage message;
    message.id = id;
    message.kind = ImMessageKind::Image;
    return message;
}

TEST(ImMediaDraftTest, ProgressIsRoundedDownToStepsOfFiveAndNeverGoesBack)
{
    struct Case {
        QList<int> reports;
        std::optional<int> progress;
        QString label;
    };
    // Reports are rounded down to a multiple of five (47 gives 45), and a lower one never pulls
    // the value back (60, then 30, stays 60). Values outside 0 to 100 are ignored as progress, so
    // 35 then 101 stays 35, yet they still mark the draft as started. At 100 the label changes
    // from uploading to sending.
    const QList<Case> cases{
        {{0}, 0, QStringLiteral("上传中 0%")},
        {{4}, 0, QStringLiteral("上传中 0%")},
        {{47}, 45, QStringLiteral("上传中 45%")},
        {{99}, 95, QStringLiteral("上传中 95%")},
        {{100}, 100, QStringLiteral("发送中…")},
        {{60, 30}, 60, QStringLiteral("上传中 60%")},
        {{-1}, std::nullopt, QStringLiteral("上传中…")},
        {{101}, std::nullopt, QStringLiteral("上传中…")},
        {{35, 101}, 35, QStringLiteral("上传中 35%")},
        {{100, 20}, 100, QStringLiteral("发送中…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.reports.begin(), c.reports.end())));
        ImMediaDraft draft = imageDraft();
        for (int report : c.reports)
            draft.update(progressUpdate(report));
        EXPECT_EQ(draft.progress(), c.progress);
        EXPECT_EQ(draft.label(), c.label);
        EXPECT_TRUE(draft.started());
    }
}

TEST(ImMediaDraftTest, UpdateTellsWhetherTheLabelChangedAndCollectsMessageIds)
{
    ImMediaDraft draft = imageDraft();
    EXPECT_EQ(draft.label(), QStringLiteral("准备发送…"));

    ImMediaSendUpdate created;
    created.messageId = QStringLiteral("created-1");
    // An id without any progress is enough to start the run, hence the new label.
    EXPECT_TRUE(draft.update(created)); // 准备发送… -> 上传中…
    // The empty id changes no label and must not enter seenMessageIds(), which holds only
    // created-1 below.
    EXPECT_FALSE(draft.update(ImMediaSendUpdate{QStringLiteral(""), std::nullopt}));
    EXPECT_TRUE(draft.update(progressUpdate(12)));
    EXPECT_FALSE(draft.update(progressUpdate(14))); // still 10%
    EXPECT_EQ(draft.seenMessageIds(), QSet<QString>{QStringLiteral("created-1")});

    // Confirming also records the id of the confirmed message, here sdk-9, next to the one seen
    // earlier.
    draft.confirm(sentMessage(QStringLiteral("sdk-9")));
    EXPECT_EQ(draft.phase(), ImMediaPhase::sent);
    EXPECT_EQ(draft.label(), QString());
    // After the confirmation only the ids still count.
    ImMediaSendUpdate late{QStringLiteral("late-id"), 50};
    EXPECT_FALSE(draft.update(late));
    EXPECT_EQ(draft.phase(), ImMediaPhase::sent);
    EXPECT_EQ(draft.seenMessageIds(),
        (QSet<QString>{QStringLiteral("created-1"), QStringLiteral("sdk-9"), QStringLiteral("late-id")}));
}

TEST(ImMediaDraftTest, FailIsFailedBeforeUploadOrWhenRejectedAndUnknownOtherwise)
{
    struct Case {
        bool started;
        bool rejected;
        ImMediaPhase phase;
        QString label;
    };
    // Only a started send that was not rejected ends as unknown: the message may have arrived, so
    // the label asks for confirmation and offers no retry.
    const QList<Case> cases{
        {false, false, ImMediaPhase::failed, QStringLiteral("发送失败，长按可重试")},
        {false, true, ImMediaPhase::failed, QStringLiteral("发送失败，长按可重试")},
        {true, true, ImMediaPhase::failed, QStringLiteral("发送失败，长按可重试")},
        {true, false, ImMediaPhase::unknown, QStringLiteral("发送结果待确认")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "started=" << c.started << " rejected=" << c.rejected);
        ImMediaDraft draft = imageDraft();
        if (c.started)
            draft.update(progressUpdate(40));
        draft.fail(c.rejected);
        EXPECT_EQ(draft.phase(), c.phase);
        EXPECT_EQ(draft.label(), c.label);
    }

    // Sent is final: even a rejection reported afterwards leaves the phase alone.
    ImMediaDraft confirmed = imageDraft();
    confirmed.confirm(sentMessage(QStringLiteral("m1")));
    confirmed.fail(true);
    EXPECT_EQ(confirmed.phase(), ImMediaPhase::sent);
}

TEST(ImMediaDraftTest, RestartClearsTheRunAndReleaseRunsOnce)
{
    int releases = 0;
    ImMediaDraft draft = imageDraft([&releases]() -> QCoro::Task<void> {
        ++releases;
        co_return;
    });
    // This run has started, so fail() without an argument gives unknown, which shows that the
    // default is "not rejected".
    draft.update(ImMediaSendUpdate{QStringLiteral("c1"), 100});
    draft.fail();
    ASSERT_EQ(draft.phase(), ImMediaPhase::unknown);

    // Everything from the run is cleared, the started mark included; that is why the same fail()
    // call now gives failed.
    draft.restart();
    EXPECT_EQ(draft.phase(), ImMediaPhase::preparing);
    EXPECT_EQ(draft.progress(), std::nullopt);
    EXPECT_FALSE(draft.started());
    EXPECT_TRUE(draft.seenMessageIds().isEmpty());
    draft.fail();
    EXPECT_EQ(draft.phase(), ImMediaPhase::failed); // nothing uploaded in this run

    // The copy is taken before the release and still reports released(), so copies share that
    // state. Three release() calls across three drafts run the source once.
    const ImMediaDraft copy = draft;
    runTask(draft.release());
    runTask(draft.release());
    EXPECT_TRUE(draft.released());
    EXPECT_TRUE(copy.released());
    ImMediaDraft otherCopy = copy;
    runTask(otherCopy.release());
    EXPECT_EQ(releases, 1);

    // Releasing must mark the draft as released even when there is no source to run.
    ImMediaDraft withoutRelease = imageDraft();
    runTask(withoutRelease.release());
    EXPECT_TRUE(withoutRelease.released());
}

} // namespace
