/*
 * Drives a swipe row by hand and checks what it tells its owner through the open, close and delete
 * callbacks. A recorder counts those calls and keeps the completer behind the latest delete, so a
 * test decides when and how that delete ends. The row only reports a wish; the test then plays the
 * owner by calling setOpen, which moves the row to its resting place. A drag runs through
 * dragStart and dragUpdate to either dragEnd, which reports, or dragCancel, which does not.
 */
#include "components/messages/conversation_delete_swipe.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

struct SwipeRecorder {
    int opens = 0;
    int closes = 0;
    int deletes = 0;
    std::shared_ptr<Completer<bool>> pending;

    // The lambdas capture this, so the recorder has to be declared before the swipe and outlive
    // it. A delete waits on a fresh completer, and a later delete replaces the one held in
    // pending.
    ConversationDeleteSwipe::Callbacks callbacks()
    {
        return { [this] { ++opens; }, [this] { ++closes; },
            [this]() -> QCoro::Task<bool> {
                ++deletes;
                pending = std::make_shared<Completer<bool>>();
                auto result = pending->future();
                co_return co_await std::move(result);
            } };
    }
};

TEST(ConversationDeleteSwipeTest, ADragEndsOpenPastTwentyEightPixelsOrWithAFastFling)
{
    struct Case {
        const char *name;
        bool startOpen;
        qreal dx;
        std::optional<qreal> velocity;
        int opens;
        int closes;
    };
    // Distance counts from where the row rests: an open row stands at -76, so 50 to the right
    // leaves -26, short of -28, and it closes. Speed can override distance, as a drag of only -10
    // opens at -400 px/s.
    const QList<Case> cases {
        { "-27 released slowly closes", false, -27, 0, 0, 1 },
        { "-28 opens", false, -28, 0, 1, 0 },
        { "short fling at -400 px/s opens", false, -10, -400, 1, 0 },
        { "short fling at -300 px/s closes", false, -10, -300, 0, 1 },
        { "unknown velocity counts as slow", false, -10, std::nullopt, 0, 1 },
        { "open row dragged right by 50 closes", true, 50, 0, 0, 1 },
        { "a closed row dragged a little still tells the owner", false, -3, 0, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SwipeRecorder recorder;
        ConversationDeleteSwipe swipe(recorder.callbacks());
        swipe.setOpen(c.startOpen);
        swipe.dragStart();
        swipe.dragUpdate(c.dx);
        swipe.dragEnd(c.velocity);
        EXPECT_EQ(recorder.opens, c.opens);
        EXPECT_EQ(recorder.closes, c.closes);
        EXPECT_FALSE(swipe.isDragging());
    }
}

TEST(ConversationDeleteSwipeTest, TheRowFollowsTheDragWithinItsRangeAndSettlesOnTheOwnersDecision)
{
    SwipeRecorder recorder;
    ConversationDeleteSwipe swipe(recorder.callbacks());
    swipe.dragStart();
    swipe.dragUpdate(-200);
    EXPECT_EQ(swipe.offset(), -ConversationDeleteSwipe::kActionWidth);
    EXPECT_EQ(swipe.shownOffset(), -76);
    swipe.dragUpdate(300);
    EXPECT_EQ(swipe.offset(), 0);
    swipe.dragUpdate(-40);
    swipe.dragCancel(); // back to rest, nobody told
    EXPECT_EQ(recorder.opens + recorder.closes, 0);
    EXPECT_EQ(swipe.offset(), 0);

    swipe.setOpen(true); // the owner's new state animates the row over
    // offset gives the target at once, while shownOffset gets there by animation, hence the wait
    // below.
    EXPECT_EQ(swipe.offset(), -76);
    testsupport::runUntil([&swipe] { return swipe.isSettled(); }, 2s);
    EXPECT_EQ(swipe.shownOffset(), -76);

    // A click on the open row closes it instead of reaching the content.
    EXPECT_TRUE(swipe.rowClicked());
    EXPECT_EQ(recorder.closes, 1);
    // The click only told the owner, so the owner's answer has to be given here.
    swipe.setOpen(false);
    EXPECT_FALSE(swipe.rowClicked());
}

TEST(ConversationDeleteSwipeTest, AFailedDeleteFreesTheRowAndASuccessfulOneKeepsItBusy)
{
    SwipeRecorder recorder;
    ConversationDeleteSwipe swipe(recorder.callbacks());
    swipe.setOpen(true);
    fireAndForget(swipe.activateDelete());
    // Checked without running the event loop: the flag must already be up when a second click
    // comes.
    ASSERT_TRUE(swipe.isDeleting());
    // While deleting: no second delete, drags and clicks are swallowed.
    fireAndForget(swipe.activateDelete());
    EXPECT_EQ(recorder.deletes, 1);
    swipe.dragStart();
    EXPECT_FALSE(swipe.isDragging());
    EXPECT_TRUE(swipe.rowClicked());
    EXPECT_EQ(recorder.closes, 0);

    recorder.pending->complete(false);
    testsupport::runUntil([&swipe] { return !swipe.isDeleting(); });
    swipe.dragStart();
    EXPECT_TRUE(swipe.isDragging());
    swipe.dragCancel();

    fireAndForget(swipe.activateDelete());
    // pending now belongs to the second delete, since the callback replaced the completer already
    // used.
    recorder.pending->complete(true);
    testsupport::runUntilSettled();
    EXPECT_TRUE(swipe.isDeleting()) << "the row is expected to go away";
}

} // namespace
