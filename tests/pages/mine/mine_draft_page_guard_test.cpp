#include "pages/mine/mine_draft_page_guard.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_screen_frame.h"
#include "support/run_task.h"
#include "utils/page_navigation.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <optional>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The router as the page of a draft sees it: leaving asks the page's guard first, as the router asks a page that
// may refuse to be left, and a page once popped is no longer the one shown.
class DraftGuardRouter final : public PageNavigation {
public:
    [[nodiscard]] bool isCurrent(const QWidget *) const override { return shown; }
    [[nodiscard]] bool canPop() const override { return shown; }
    [[nodiscard]] RouteNavigator *navigatorOf(const QWidget *) const override { return nullptr; }
    [[nodiscard]] RouteNavigator *rootNavigator() const override { return nullptr; }
    void go(const QString &, const QVariant &) override { }
    QCoro::Task<QVariant> push(QString, QVariant) override { co_return QVariant(); }
    void replace(const QString &, const QVariant &) override { }
    bool pop(const QVariant &) override
    {
        if (!shown)
            return false;
        shown = false;
        ++pops;
        return true;
    }
    QCoro::Task<bool> askToPop(QVariant result) override
    {
        ++asks;
        if (answer) {
            if (!*answer)
                co_return false;
        } else if (guard) {
            auto asking = guard->mayLeave();
            if (!co_await std::move(asking))
                co_return false;
        }
        co_return pop(result);
    }

    MineDraftPageGuard *guard = nullptr;
    // The router's answer without asking the guard (another navigation came first); none asks the guard.
    std::optional<bool> answer;
    bool shown = true;
    int asks = 0;
    int pops = 0;
};

// A page with a draft whose dirtiness the test sets, counting what the guard asks of it.
struct DraftGuardFixture {
    DraftGuardFixture()
    {
        page.resize(440, 844);
        page.show();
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
        guard = std::make_unique<MineDraftPageGuard>(&page, &navigation, std::move(draft),
            MineDraftQuestion {
                QStringLiteral("放弃修改？"), QStringLiteral("当前修改尚未保存。"), QStringLiteral("放弃修改") },
            MineDraftQuestion { QStringLiteral("主页已被更新"), QStringLiteral("请刷新。"), QStringLiteral("刷新") });
        navigation.guard = guard.get();
        frame = NuvoScreenFrame::on(&page, NuvoScreenFrameOptions::noBar());
        guard->standOn(frame);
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
    DraftGuardRouter navigation;
    std::unique_ptr<MineDraftPageGuard> guard;
    NuvoScreenFrame *frame = nullptr;
    bool dirty = false;
    // The pops of the page.
    int &closes = navigation.pops;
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
        f.navigation.answer = false;
        f.dirty = true;
        (void)runTask(f.guard->requestClose());
        EXPECT_EQ(f.navigation.asks, 1);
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

// F5 on the page reaches its frame, whose refresh refreshes the draft; Escape leaves; other keys are the page's.
TEST(MineDraftPageGuardTest, F5RefreshesEscapeLeavesOtherKeysAreThePages)
{
    DraftGuardFixture f;
    QKeyEvent refresh(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(QCoreApplication::sendEvent(&f.page, &refresh));
    EXPECT_TRUE(f.guard->handleKey(&escape));
    EXPECT_FALSE(f.guard->handleKey(&other));
    runUntil([&f] { return f.refreshes == 1 && f.closes == 1; });
}

// The frame's back leaves through the router, which asks about a dirty draft first.
TEST(MineDraftPageGuardTest, TheFramesBackLeavesThroughTheRouter)
{
    DraftGuardFixture f;
    f.dirty = true;
    f.frame->back();
    f.answer(NuvoAlertDialog::kConfirmed);
    runUntil([&f] { return f.closes == 1; });
    EXPECT_EQ(f.navigation.asks, 1);
    EXPECT_EQ(f.discards, 1);
}

} // namespace
