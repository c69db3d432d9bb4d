/*
 * Tests the sheet that files a bookmark into a group, with the controller, view model and
 * container running against a fake server. SetUp answers group reads from a snapshot, loads the
 * controller and shows a host window; open() then builds a sheet, starts waiting for its result
 * and drains events, so rows, texts and buttons can be read straight after. Moves go out as POST
 * commands, which the server records for the tests to inspect. The benefits switch is read when
 * the capabilities provider runs, so changing it later needs an invalidation.
 */
#include "components/bookmark/bookmark_move_sheet.h"

#include "api/bookmark/bookmark_snapshot_json.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/bookmark/bookmark_group_controller_providers.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "support/run_task.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kSheetGroupsPath = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kSheetCommandsPath = QStringLiteral("/api/v1/me/bookmark-groups/commands");

class BookmarkMoveSheetTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
    // The GET handler reads this member at each request, so a test that assigns a new snapshot
    // changes what later reads return.
    Json groups = testsupport::bookmarkSnapshotJson(3, true, 5);
    // The benefits switch the capabilities answer with, once released.
    bool benefits = true;
    // When set, the capabilities answer waits for it.
    std::optional<Completer<void>> capabilitiesGate;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> host;
    // Becomes null by itself when the sheet is deleted, which is why tests wait for "no sheet, or
    // a finished one" instead of relying on the object still being there.
    QPointer<BookmarkMoveSheet> sheet;

    void SetUp() override
    {
        // A name in Latin letters with capitals gives the search test something to match without
        // regard to case.
        groups["groups"][2]["name"] = "Travel Notes";
        net.server.on(QStringLiteral("GET"), kSheetGroupsPath,
            [this](const RecordedRequest &) { return FakeResponse::envelope(groups); });
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()),
            membershipModuleCapabilitiesProvider.overrideWith([this](Ref) -> QCoro::Task<MembershipModuleCapabilities> {
                if (capabilitiesGate) {
                    auto released = capabilitiesGate->future();
                    co_await std::move(released);
                }
                // Read after the gate, so the answer carries the value at the time of release and
                // not at the time of asking.
                const bool enabled = benefits;
                MembershipModuleCapabilities capabilities;
                capabilities.moduleEnabled = true;
                capabilities.benefitsEnabled = enabled;
                co_return capabilities;
            }) });
        // Loaded before a sheet exists, so its rows are there as soon as it opens.
        testsupport::runTask(controller()->reload());
        // The theme matters for screenshots alone; ordinary runs leave the application's look as
        // it is.
        if (!qEnvironmentVariable("BOOKMARK_SHEET_SHOTS").isEmpty())
            NuvoTheme::light().apply(*qApp);
        host = std::make_unique<QWidget>();
        // The integer read gives 0 for a variable that is unset or not a number, so both cases
        // fall back to 420.
        host->resize(qEnvironmentVariableIntValue("BOOKMARK_SHEET_WIDTH") > 0
                ? qEnvironmentVariableIntValue("BOOKMARK_SHEET_WIDTH")
                : 420,
            860);
        host->show();
    }

    void TearDown() override
    {
        // Finishing the sheet ends the coroutine that waits for its result, and the drain lets it
        // run out. The host goes before the container because the sheet's view model was built on
        // that container.
        if (sheet)
            sheet->finish(std::nullopt);
        testsupport::drainEvents();
        host.reset();
        container.reset();
        testsupport::drainEvents();
    }

    std::shared_ptr<BookmarkGroupController> controller()
    {
        return container->read(bookmarkGroupControllerProvider.notifier());
    }

    // Judging by the tests, the three flags after the relation mean: the post can't be viewed, the
    // groups depend on the benefits switch, and the bookmark was only just made. The sheet member
    // is overwritten, so an earlier sheet has to be finished before this is called again.
    void open(BookmarkMoveSheetArgs args)
    {
        sheet = new BookmarkMoveSheet(
            host.get(), std::make_shared<BookmarkMoveSheetViewModel>(*container, std::move(args)));
        // Something has to await the result as a real caller would; its value is of no interest
        // here.
        fireAndForget(ignoreResult(sheet));
        testsupport::drainEvents();
    }

    // The pointer is taken by value so that the coroutine's frame holds its own copy, independent
    // of the fixture's member, which a later open() replaces.
    static QCoro::Task<void> ignoreResult(QPointer<BookmarkMoveSheet> target)
    {
        auto waiting = target->result();
        (void)co_await std::move(waiting);
    }

    [[nodiscard]] QStringList rowLabels() const
    {
        QStringList labels;
        // The label comes from a property the sheet sets on each row, so the comparison does not
        // depend on how the button draws its text.
        for (QPushButton *row : sheet->rowButtons())
            labels.append(row->property("bookmarkRowLabel").toString());
        return labels;
    }

    QPushButton *row(const QString &label) const
    {
        for (QPushButton *candidate : sheet->rowButtons()) {
            if (candidate->property("bookmarkRowLabel").toString() == label)
                return candidate;
        }
        // Records a failure without stopping the test. The null returned is caught by the
        // assertion in click(), but a caller that uses the row directly must not get here.
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }

    void click(QPushButton *button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        testsupport::drainEvents();
    }

    // Saves what the sheet shows when a folder is named, for a look under a real display.
    void saveShot(const char *name) const
    {
        const QString folder = qEnvironmentVariable("BOOKMARK_SHEET_SHOTS");
        if (folder.isEmpty() || !sheet)
            return;
        QDir().mkpath(folder);
        host->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    [[nodiscard]] QList<RecordedRequest> commands() const
    {
        QList<RecordedRequest> out;
        // The server's record also holds the group reads, so requests are picked by path.
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.path == kSheetCommandsPath)
                out.append(request);
        }
        return out;
    }
};

// Builds the server's answer to a command that worked. The operation id and kind are copied from
// the request, so the answer names the very operation that was sent; the result is the group
// snapshot after the move.
Json succeededFor(const RecordedRequest &request, const Json &result)
{
    return { { "operation_id", (*request.json)["operation_id"] }, { "kind", (*request.json)["kind"] },
        { "state", "succeeded" }, { "result", result } };
}

TEST_F(BookmarkMoveSheetTest, AFreshBookmarkFinishesWithoutAGroupOrMovesIntoTheChosenOne)
{
    open({ BookmarkRelation { QStringLiteral("p1"), true, std::nullopt }, false, false, true });
    saveShot("bookmarks-fresh");
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("选择收藏分组"));
    EXPECT_TRUE(sheet->visibleTexts().contains(QStringLiteral("已加入全部收藏")));
    EXPECT_FALSE(sheet->visibleTexts().contains(QStringLiteral("收藏保留，旧分组关系同时移除")));
    EXPECT_EQ(rowLabels(), QStringList({ "暂不分组", "分组1 · 1 条", "分组2 · 2 条", "Travel Notes · 3 条" }));
    // With no group in the relation, the first row, the one for no group, is checked from the
    // start, and the main button offers to finish and not to move.
    EXPECT_TRUE(sheet->rowButtons().front()->isChecked());
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("完成"));

    click(row(QStringLiteral("分组2 · 2 条")));
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("收藏到分组2"));
    EXPECT_TRUE(row(QStringLiteral("分组2 · 2 条"))->isChecked());
    net.server.on(QStringLiteral("POST"), kSheetCommandsPath, [this](const RecordedRequest &request) {
        // The stored snapshot is replaced before answering, so a later group read agrees with the
        // result of the command.
        groups = testsupport::bookmarkSnapshotJson(3, true, 6);
        return FakeResponse::envelope(succeededFor(request, groups));
    });
    click(sheet->mainButton());
    // The sheet may be finished or already deleted by the time the loop gets here; either one
    // counts as closed.
    testsupport::runUntil([this] { return !sheet || sheet->isFinished(); });
    const QList<RecordedRequest> sent = commands();
    ASSERT_EQ(sent.size(), 1);
    const Json body = *sent.front().json;
    EXPECT_EQ(body["post_id"], "p1");
    EXPECT_EQ(body["target_group_id"], "g2");
}

TEST_F(BookmarkMoveSheetTest, DoneOnlyClosesTheSheet)
{
    open({ BookmarkRelation { QStringLiteral("p1"), true, std::nullopt }, false, false, true });
    // The row for no group is still the chosen one, so there is nothing to move and no command may
    // be sent.
    click(sheet->mainButton());
    EXPECT_TRUE(!sheet || sheet->isFinished());
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(BookmarkMoveSheetTest, RowsOfAPostInAGroupAndOfAnUnavailablePost)
{
    open({ BookmarkRelation { QStringLiteral("p1"), true, QStringLiteral("g1") }, false, false, false });
    saveShot("bookmarks-move");
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("移动到分组"));
    EXPECT_EQ(rowLabels(),
        QStringList({ "未分组 · 4 条", "分组1 · 1 条 · 当前", "分组2 · 2 条", "Travel Notes · 3 条" }));
    // The group the post is already in starts out as the choice, and moving there would change
    // nothing, so the button stays disabled.
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("移到分组1"));
    EXPECT_TRUE(sheet->visibleTexts().contains(QStringLiteral("收藏保留，旧分组关系同时移除")));

    // The spaces around the word and its lower case must not matter. The row for no group stays in
    // the list although it does not match; clearing the field brings all four rows back.
    sheet->searchField()->setText(QStringLiteral("  travel "));
    testsupport::drainEvents();
    EXPECT_EQ(rowLabels(), QStringList({ "未分组 · 4 条", "Travel Notes · 3 条" }));
    sheet->searchField()->clear();
    testsupport::drainEvents();
    EXPECT_EQ(rowLabels().size(), 4);
    // open() below replaces the pointer, and TearDown finishes just the last sheet, so this one is
    // closed here.
    sheet->finish(std::nullopt);
    testsupport::drainEvents();

    open({ BookmarkRelation { QStringLiteral("p2"), true, QStringLiteral("g1") }, true, false, false });
    saveShot("bookmarks-unavailable");
    EXPECT_EQ(rowLabels(), QStringList({ "未分组 · 4 条", "分组1 · 1 条 · 当前 · 不可移入", "分组2 · 2 条 · 不可移入",
                               "Travel Notes · 3 条 · 不可移入" }));
    const QList<QPushButton *> rows = sheet->rowButtons();
    // A post that can't be viewed may leave its group but not enter one: the first row works, the
    // group row checked next does not.
    EXPECT_TRUE(rows[0]->isEnabled());
    EXPECT_FALSE(rows[2]->isEnabled());
    EXPECT_TRUE(sheet->visibleTexts().contains(QStringLiteral("内容当前不可查看，仅支持移出分组或取消收藏。")));
    click(rows[0]);
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("移到未分组"));
    EXPECT_TRUE(sheet->mainButton()->isEnabled());
}

TEST_F(BookmarkMoveSheetTest, AnUncertainMoveKeepsTheSheetAndLeavingAsksFirst)
{
    open({ BookmarkRelation { QStringLiteral("p1"), true, QStringLiteral("g1") }, false, false, false });
    // A 502 does not say whether the move was carried out, so the controller keeps the command as
    // pending instead of treating it as failed.
    net.server.on(QStringLiteral("POST"), kSheetCommandsPath, FakeResponse::json(502, { { "code", 50200 } }));
    click(row(QStringLiteral("分组2 · 2 条")));
    click(sheet->mainButton());
    // Both parts are needed: the command is pending while the request is still running too, and
    // the uncertain state begins once submitting has ended.
    testsupport::runUntil([this] { return controller()->state().pendingCommand && !controller()->state().submitting; });
    testsupport::drainEvents();
    saveShot("bookmarks-pending");
    ASSERT_TRUE(sheet && !sheet->isFinished());
    EXPECT_TRUE(sheet->visibleTexts().contains(QStringLiteral("结果待确认，请核对原操作，暂勿重复提交")));
    EXPECT_FALSE(sheet->mainButton()->isEnabled());

    click(sheet->cancelButton());
    NuvoAlertDialog *dialog = nullptr;
    testsupport::runUntil([&dialog] {
        // Searches all of the application's widgets, so the dialog is found whichever parent it
        // was given.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *candidate = qobject_cast<NuvoAlertDialog *>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
        return dialog != nullptr;
    });
    saveShot("bookmarks-leave-question");
    QPushButton *stay = nullptr;
    for (QWidget *action : dialog->actions()) {
        if (auto *button = qobject_cast<QPushButton *>(action); button && button->text() == QStringLiteral("继续编辑"))
            stay = button;
    }
    // If no button had the expected label this is null, and click() reports it.
    click(stay);
    testsupport::drainEvents();
    EXPECT_TRUE(sheet && !sheet->isFinished());
}

TEST_F(BookmarkMoveSheetTest, GatedChoiceWaitsForTheBenefitsSwitch)
{
    // Counts the group reads so far, so that a refresh can be seen as a difference between two
    // counts.
    const auto groupReads = [this] {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == kSheetGroupsPath ? 1 : 0;
        return count;
    };
    // Set before the sheet opens, so the first capabilities answer is already held back when the
    // sheet asks for it.
    capabilitiesGate.emplace();
    open({ BookmarkRelation { QStringLiteral("p1"), true, std::nullopt }, false, true, true });
    // Still loading: no choice yet.
    EXPECT_TRUE(sheet->visibleTexts().contains(QStringLiteral("收藏已保留，分组功能暂不可用")));
    // Index 1 is the first real group; index 0 is the row for no group.
    EXPECT_FALSE(sheet->rowButtons().at(1)->isEnabled());
    capabilitiesGate->complete();
    testsupport::runUntil([this] { return sheet->rowButtons().at(1)->isEnabled(); });
    EXPECT_FALSE(sheet->visibleTexts().contains(QStringLiteral("收藏已保留，分组功能暂不可用")));
    // Taken right before the app returns to the foreground, so the one extra read waited for
    // belongs to that return.
    const int reads = groupReads();
    Q_EMIT AppForeground::instance().resumed();
    testsupport::runUntil([&] { return groupReads() == reads + 1; });
    sheet->finish(std::nullopt);
    testsupport::drainEvents();

    benefits = false;
    // The provider keeps its earlier answer; without this the changed switch would not be read
    // again.
    container->invalidate(membershipModuleCapabilitiesProvider);
    open({ BookmarkRelation { QStringLiteral("p1"), true, QStringLiteral("g1") }, false, true, false });
    testsupport::runUntil([this] { return !container->read(membershipModuleCapabilitiesProvider).isLoading(); });
    testsupport::runUntilSettled();
    saveShot("bookmarks-gated-off");
    EXPECT_TRUE(sheet->visibleTexts().contains(QStringLiteral("收藏已保留，分组功能暂不可用")));
    for (QPushButton *row : sheet->rowButtons())
        EXPECT_FALSE(row->isEnabled());
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    const int readsOff = groupReads();
    Q_EMIT AppForeground::instance().resumed();
    // A read that must not happen can't be waited for, so the loop runs until it is quiet and the
    // count is compared afterwards.
    testsupport::runUntilSettled();
    EXPECT_EQ(groupReads(), readsOff);
}

TEST_F(BookmarkMoveSheetTest, ASessionChangeClosesTheSheet)
{
    open({ BookmarkRelation { QStringLiteral("p1"), true, std::nullopt }, false, false, true });
    // SetUp signed in user 1; this puts user 2 in the session while the sheet is open. The sheet
    // shows the first user's bookmarks, so it has to close without being asked.
    container->read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    testsupport::runUntil([this] { return !sheet || sheet->isFinished(); });
}

} // namespace
