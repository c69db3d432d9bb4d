#include "pages/mine/mine_draft_page_guard.h"

#include "components/common/nuvo_alert_dialog.h"
#include "pages/mine/mine_page_navigation.h"
#include "support/run_task.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A page with a draft whose dirtiness the test sets, counting what the guard asks of it.
struct DraftGuardFixture {
    DraftGuardFixture()
    {
        page.resize(440, 844);
        page.show();
        navigation.pop = [this](const QVariant &) { ++closes; };
        MineDraftPageGuard::Draft draft;
        draft.dirty = [this] { return dirty; };
        draft.discard = [this] { ++discards; };
        draft.reload = [this]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        };
        draft.refresh = [this]() -> QCoro::Task<void> {
            ++refreshes;
            co_return;
        };
        guard = std::make_unique<MineDraftPageGuard>(&page, navigation, std::move(draft),
            MineDraftQuestion { QStringLiteral("放弃修改？"), QStringLiteral("当前修改尚未保存。"), QStringLiteral("放弃修改") },
            MineDraftQuestion { QStringLiteral("主页已被更新"), QStringLiteral("请刷新。"), QStringLiteral("刷新") });
    }

    [[nodiscard]] NuvoAlertDialog *question() const
    {
        return page.findChild<NuvoAlertDialog *>(QStringLiteral("mine-confirm-dialog"));
    }

    // Answers the open question and waits for it to go.
    void answer(int choice)
    {
        runUntil([this] { return question() && question()->isVisible(); });
        QPointer<NuvoAlertDialog> dialog(question());
        dialog->finishWith(choice);
        runUntil([&dialog] { return !dialog || !dialog->isVisible(); });
        drainEvents();
    }

    QWidget page;
    MinePageNavigation navigation;
    std::unique_ptr<MineDraftPageGuard> guard;
    bool dirty = false;
    int closes = 0;
    int discards = 0;
    int reloads = 0;
    int refreshes = 0;
};

TEST(MineDraftPageGuardTest, LeavingAskedOnlyForADirtyDraftAndOnce)
{
    struct Case {
        const char *name;
        bool dirty;
        std::optional<int> answer; // none: no question is expected
        int closes;
        int discards;
    };
    const Case cases[] = {
        { "a clean draft leaves at once", false, std::nullopt, 1, 0 },
        { "a dirty draft kept stays", true, NuvoAlertDialog::kCancelled, 0, 0 },
        { "a dirty draft given up is discarded and left", true, NuvoAlertDialog::kConfirmed, 1, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DraftGuardFixture f;
        f.dirty = c.dirty;
        auto leaving = f.guard->requestClose();
        if (c.answer) {
            runUntil([&f] { return f.question() != nullptr; });
            EXPECT_TRUE(f.guard->modalOpen());
            // A second Escape while the question is open asks nothing more.
            (void)runTask(f.guard->requestClose());
            EXPECT_EQ(f.page.findChildren<NuvoAlertDialog *>().size(), 1);
            f.answer(*c.answer);
        }
        (void)runTask(std::move(leaving));
        EXPECT_EQ(f.closes, c.closes);
        EXPECT_EQ(f.discards, c.discards);
        EXPECT_FALSE(f.guard->modalOpen());
        // Once left, the page is not closed a second time.
        if (c.closes) {
            (void)runTask(f.guard->requestClose());
            EXPECT_EQ(f.closes, 1);
        }
    }
}

// Shown by the router, the page leaves through it and the guard answers the router's question: a clean draft at
// once, a dirty one after asking, a second question while one is open refused.
TEST(MineDraftPageGuardTest, ThroughTheRouterTheGuardAnswersItsLeaveQuestion)
{
    {
        SCOPED_TRACE("the back goes through the router");
        DraftGuardFixture f;
        int leaves = 0;
        f.navigation.leave = [&leaves] { ++leaves; };
        f.dirty = true;
        (void)runTask(f.guard->requestClose());
        EXPECT_EQ(leaves, 1);
        EXPECT_EQ(f.question(), nullptr) << "the router asks, not the back";
        EXPECT_EQ(f.closes, 0);
    }
    struct Case {
        const char *name;
        bool dirty;
        std::optional<int> answer; // none: no question is expected
        bool leaves;
        int discards;
    };
    const Case cases[] = {
        { "a clean draft", false, std::nullopt, true, 0 },
        { "a dirty draft kept", true, NuvoAlertDialog::kCancelled, false, 0 },
        { "a dirty draft given up", true, NuvoAlertDialog::kConfirmed, true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DraftGuardFixture f;
        f.dirty = c.dirty;
        auto asking = f.guard->mayLeave();
        if (c.answer) {
            runUntil([&f] { return f.question() != nullptr; });
            EXPECT_FALSE(runTask(f.guard->mayLeave())) << "one question at a time";
            f.answer(*c.answer);
        }
        EXPECT_EQ(runTask(std::move(asking)), c.leaves);
        EXPECT_EQ(f.discards, c.discards);
        EXPECT_EQ(f.closes, 0) << "the router closes the page";
        EXPECT_FALSE(f.guard->modalOpen());
    }
}

TEST(MineDraftPageGuardTest, EachNewConflictAsksOnceAndReloadsOnlyWhenConfirmed)
{
    DraftGuardFixture f;
    f.guard->show(0, QString(), 0);
    drainEvents();
    EXPECT_EQ(f.question(), nullptr);

    f.guard->show(0, QString(), 1);
    f.answer(NuvoAlertDialog::kCancelled);
    EXPECT_EQ(f.reloads, 0);
    // The same conflict drawn again is not asked about again.
    f.guard->show(0, QString(), 1);
    drainEvents();
    EXPECT_EQ(f.question(), nullptr);

    f.guard->show(0, QString(), 2);
    f.answer(NuvoAlertDialog::kConfirmed);
    runUntil([&f] { return f.reloads == 1; });
}

TEST(MineDraftPageGuardTest, F5RefreshesEscapeLeavesOtherKeysAreThePages)
{
    DraftGuardFixture f;
    QKeyEvent refresh(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(f.guard->handleKey(&refresh));
    EXPECT_TRUE(f.guard->handleKey(&escape));
    EXPECT_FALSE(f.guard->handleKey(&other));
    runUntil([&f] { return f.refreshes == 1 && f.closes == 1; });
}

} // namespace
