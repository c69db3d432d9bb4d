/*
 * Checks the view models behind the bookmark group pages: the group list with its quota and
 * search, the name editor, the ordering page and the choice of editable groups. Each test sets the
 * snapshot the fake server returns, waits for the shared controller to hold it, and then reads the
 * texts and enabled flags from view(). Saves are judged by the command body that reached the
 * server. A second fixture switches accounts under an edited draft. Snapshot revisions rise within
 * a test as the server's state changes, except where an equal revision is the point.
 */
#include "viewmodels/bookmark/bookmark_group_management_view_model.h"

#include "platform/session/session_store.h"
#include "viewmodels/bookmark/bookmark_groups_view_model.h"
#include "viewmodels/bookmark/bookmark_name_editor_view_model.h"
#include "viewmodels/bookmark/bookmark_screen_fixture.h"
#include "viewmodels/bookmark/editable_bookmark_groups_view_model.h"

#include <functional>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using BookmarkScreensTest = testsupport::BookmarkScreenFixture;

// A page's draft of the group list belongs to one account. A new account drops it before the page is told of
// anything, reads the new account's snapshot, and builds the draft again from it, even when that snapshot
// carries the revision number the old draft was built from.
class BookmarkDraftAccountTest : public testsupport::BookmarkScreenFixture {
protected:
    // Only GETs of the snapshot count; each comparison adds 0 or 1.
    [[nodiscard]] qsizetype groupReads() const
    {
        qsizetype n = 0;
        for (const RecordedRequest &request : net.server.requests())
            n += request.method == QStringLiteral("GET") && request.path == kScreenGroupsPath;
        return n;
    }

    // Shared by both draft pages. The edit must leave the model dirty, and builtFromSnapshot must
    // be false while that edit is in place, or the last check would prove nothing.
    template<class Holder>
    void switchAccountWithAnEditedDraft(
        Holder &model, const std::function<void()> &edit, const std::function<bool()> &builtFromSnapshot)
    {
        settle(1);
        edit();
        ASSERT_TRUE(model.dirty());
        QList<bool> dirtyAtChange;
        // Records what a listening page would see at the moment of each signal. A draft dropped
        // only after the signal would leave a true in the list.
        QObject::connect(&model, &Holder::changed, [&] { dirtyAtChange.append(model.dirty()); });
        const qsizetype reads = groupReads();
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
                { .persist = false, .userId = QStringLiteral("2") });
        // Nobody but the page's holder asks the new account's controller for its snapshot.
        settle(1);
        // Both accounts' snapshots carry revision 1, so the revision alone cannot show a new read;
        // the request count does.
        EXPECT_GT(groupReads(), reads);
        // Without at least one signal the next check would pass on an empty list.
        ASSERT_FALSE(dirtyAtChange.isEmpty());
        EXPECT_FALSE(dirtyAtChange.contains(true));
        EXPECT_FALSE(model.needsLeaveConfirmation());
        EXPECT_TRUE(builtFromSnapshot());
    }
};

// The edit turns g1, g2, g3 into g2, g1, g3, so finding the original order afterwards means the
// draft was rebuilt.
TEST_F(BookmarkDraftAccountTest, AnEditedOrder)
{
    BookmarkGroupManagementViewModel model(*container);
    switchAccountWithAnEditedDraft(
        model, [&] { model.moveBy(QStringLiteral("g1"), 1); },
        [&] { return model.draft() && model.draft()->draftIds() == QStringList({ "g1", "g2", "g3" }); });
}

TEST_F(BookmarkDraftAccountTest, AnEditedChoiceOfEditableGroups)
{
    // Four groups without a membership leave g1 to g3 editable. Unticking g1 makes the draft
    // dirty, and a ticked first card later shows it was rebuilt.
    groups = testsupport::bookmarkSnapshotJson(4, false, 1);
    EditableBookmarkGroupsViewModel model(*container);
    switchAccountWithAnEditedDraft(
        model, [&] { ASSERT_TRUE(model.toggle(QStringLiteral("g1"), false)); },
        [&] { return model.view().cards.size() == 4 && model.view().cards[0].checked; });
}

TEST_F(BookmarkScreensTest, GroupsPageQuotaAndSearch)
{
    groups["groups"][2]["name"] = "Travel Notes";
    // A group without a count must still get a subtitle, just without the number of entries.
    groups["groups"][1].erase("count");
    BookmarkGroupsViewModel model(*container);
    // Before the first read: no quota card, no empty card, no quota help; "全部收藏" needs nothing.
    EXPECT_FALSE(model.view().quotaShown);
    EXPECT_FALSE(model.view().emptyText);
    EXPECT_FALSE(model.view().ungroupedEnabled);
    settle(1);
    BookmarkGroupsView v = model.view();
    EXPECT_EQ(v.quotaHeading, QStringLiteral("自定义分组"));
    // Three groups out of the member quota of 20.
    EXPECT_EQ(v.quotaLine, QStringLiteral("3 / 20 · 会员额度"));
    EXPECT_EQ(v.ungroupedSubtitle, QStringLiteral("系统视图，不占额度 · 4 条"));
    ASSERT_EQ(v.rows.size(), 3);
    EXPECT_EQ(v.rows[1].subtitle, QStringLiteral("可编辑"));
    EXPECT_EQ(v.rows[2].subtitle, QStringLiteral("可编辑 · 3 条"));
    EXPECT_TRUE(v.createEnabled);
    EXPECT_FALSE(v.quotaHelpShown);

    // A query of spaces counts as no query: all rows stay and there is nothing to clear.
    model.setQuery(QStringLiteral("   "));
    EXPECT_EQ(model.view().rows.size(), 3);
    EXPECT_FALSE(model.view().clearShown);
    // Surrounding spaces and letter case are ignored, so " travel " finds "Travel Notes".
    model.setQuery(QStringLiteral(" travel "));
    ASSERT_EQ(model.view().rows.size(), 1);
    EXPECT_EQ(model.view().rows[0].id, QStringLiteral("g3"));
    model.setQuery(QStringLiteral("无此分组"));
    EXPECT_EQ(model.view().emptyText, QStringLiteral("没有匹配的分组"));
    EXPECT_TRUE(model.view().emptyOffersClear);

    // Two quick taps open one name editor.
    EXPECT_TRUE(model.beginCreate());
    EXPECT_FALSE(model.beginCreate());
}

TEST_F(BookmarkScreensTest, AnEndedMembershipOverItsQuota)
{
    // Four groups without a membership exceed the free quota of 3, so three stay editable and the
    // fourth can only be viewed and cleaned up.
    groups = testsupport::bookmarkSnapshotJson(4, false, 2);
    BookmarkGroupsViewModel model(*container);
    settle(2);
    const BookmarkGroupsView v = model.view();
    EXPECT_TRUE(v.quotaHighlighted);
    EXPECT_EQ(v.quotaHeading, QStringLiteral("会员已到期，收藏仍保留"));
    EXPECT_EQ(v.quotaLine, QStringLiteral("4 / 3 · 免费额度"));
    EXPECT_EQ(v.quotaSelectionLine, QStringLiteral("当前 4 组：3 个可编辑，其余可查看与清理。"));
    EXPECT_EQ(v.rows[3].subtitle, QStringLiteral("限制编辑 · 可查看与清理 · 4 条"));
    // Creating is closed while over the quota, and the help text explains why.
    EXPECT_FALSE(v.createEnabled);
    EXPECT_TRUE(v.quotaHelpShown);
    EXPECT_TRUE(v.quotaHelpMessage.startsWith(QStringLiteral("当前共有 4 组，免费创建上限为 3 组。")));
    EXPECT_TRUE(v.editableEntryShown && v.editableEntryEnabled);

    // Having no groups at all reads differently from a search without a match, and there is no
    // query to offer clearing.
    groups = testsupport::bookmarkSnapshotJson(0, false, 3);
    testsupport::runTask(controller()->reload());
    EXPECT_EQ(model.view().emptyText, QStringLiteral("还没有自定义分组"));
    EXPECT_FALSE(model.view().emptyOffersClear);
}

TEST_F(BookmarkScreensTest, NameEditorChecksEveryKeystroke)
{
    // The editor compares names with the loaded groups, so the snapshot has to be there first.
    testsupport::runTask(controller()->reload());
    BookmarkNameEditorViewModel create(*container, std::nullopt);
    EXPECT_EQ(create.view().title, QStringLiteral("新建分组"));
    // An untouched field shows no error although saving is already closed; the error waits for the
    // first input.
    EXPECT_FALSE(create.view().error);
    EXPECT_FALSE(create.view().saveEnabled);
    create.setText(QStringLiteral("   "));
    EXPECT_EQ(create.view().error, QStringLiteral("请输入分组名称"));
    EXPECT_FALSE(create.view().saveEnabled);
    // The name is trimmed before it is compared, so the leading space does not hide the clash with
    // "分组2".
    create.setText(QStringLiteral(" 分组2"));
    EXPECT_EQ(create.view().error, QStringLiteral("已有同名分组，请换个名称"));
    // The flag consists of two code points but counts as one character: flag, space and two
    // characters make 4.
    create.setText(QStringLiteral("\U0001F1E8\U0001F1F3 书单"));
    EXPECT_FALSE(create.view().error);
    EXPECT_EQ(create.view().counter, QStringLiteral("4 / 20"));
    EXPECT_TRUE(create.view().saveEnabled);
    EXPECT_TRUE(create.needsLeaveConfirmation());

    // Renaming starts from the current name, so nothing is dirty and saving stays closed until the
    // text changes.
    BookmarkNameEditorViewModel rename(*container, BookmarkNameTarget { QStringLiteral("g1"), QStringLiteral("分组1") });
    EXPECT_EQ(rename.view().saveLabel, QStringLiteral("保存名称"));
    EXPECT_FALSE(rename.dirty());
    EXPECT_FALSE(rename.view().saveEnabled);
    EXPECT_TRUE(rename.canClose());

    succeedCommands(testsupport::bookmarkSnapshotJson(4, true, 2));
    EXPECT_TRUE(testsupport::runTask(create.save()));
    ASSERT_EQ(commands().size(), 1);
    // The flag reaches the server whole, with both of its code points.
    EXPECT_EQ((*commands().front().json)["name"], "\U0001F1E8\U0001F1F3 书单");
}

TEST_F(BookmarkScreensTest, ANameSavedWhileTheAccountChangesIsNotConfirmedToTheSheet)
{
    testsupport::runTask(controller()->reload());
    BookmarkNameEditorViewModel create(*container, std::nullopt);
    create.setText(QStringLiteral("书单"));
    ASSERT_TRUE(create.view().saveEnabled);
    const Json next = testsupport::bookmarkSnapshotJson(4, true, 2);
    // Like succeedCommands, but with a delay that leaves the save open while the account changes.
    net.server.on(QStringLiteral("POST"), kScreenCommandsPath, [next](const RecordedRequest &request) {
        return FakeResponse::envelope({ { "operation_id", (*request.json)["operation_id"] },
                                          { "kind", (*request.json)["kind"] }, { "state", "succeeded" }, { "result", next } })
            .withDelay(200);
    });
    auto saving = create.save();
    // The command has to be on the server before the switch, so that its success arrives under the
    // new account.
    testsupport::runUntil([this] { return commands().size() == 1; });
    container->read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    // The command succeeded for the old account. Returning true would close the sheet as if the
    // new account had saved the name.
    EXPECT_FALSE(testsupport::runTask(std::move(saving)));
}

TEST_F(BookmarkScreensTest, OrderDraftMovesSavesAndKeepsAnEditedOrderAcrossRevisions)
{
    BookmarkGroupManagementViewModel model(*container);
    settle(1);
    ASSERT_TRUE(model.draft());
    // The first card cannot go up and the last cannot go down.
    EXPECT_FALSE(model.view().cards[0].upEnabled);
    EXPECT_FALSE(model.view().cards[2].downEnabled);
    EXPECT_FALSE(model.view().saveEnabled);
    // A drop onto the same place leaves the draft clean.
    model.drop(1, 1);
    EXPECT_FALSE(model.dirty());
    // The first card dropped onto the last place ends last.
    model.drop(0, 2);
    EXPECT_EQ(model.draft()->draftIds(), QStringList({ "g2", "g3", "g1" }));
    // The offset is relative to the draft, not the saved order: g1 goes from last to second.
    model.moveBy(QStringLiteral("g1"), -1);
    EXPECT_EQ(model.draft()->draftIds(), QStringList({ "g2", "g1", "g3" }));
    EXPECT_EQ(model.view().hint, QStringLiteral("顺序尚未保存；改名和删除会各自保存。"));
    EXPECT_TRUE(model.needsLeaveConfirmation());

    // Another device added a group: the edited order stays and the new group comes last.
    groups = testsupport::bookmarkSnapshotJson(4, true, 2);
    testsupport::runTask(controller()->reload());
    EXPECT_EQ(model.draft()->draftIds(), QStringList({ "g2", "g1", "g3", "g4" }));

    succeedCommands(testsupport::bookmarkSnapshotJson(4, true, 3));
    EXPECT_TRUE(testsupport::runTask(model.save()));
    ASSERT_EQ(commands().size(), 1);
    // The whole order is sent, including g4, which the user never moved.
    EXPECT_EQ((*commands().front().json)["ordered_ids"], Json::array({ "g2", "g1", "g3", "g4" }));
}

// Four groups without a membership: ordering is closed for every card, renaming only for the
// fourth, and deleting for none, so the user can still get below the quota.
TEST_F(BookmarkScreensTest, WithoutReorderingOnlyRenameAndDeleteStayOpen)
{
    groups = testsupport::bookmarkSnapshotJson(4, false, 1);
    BookmarkGroupManagementViewModel model(*container);
    settle(1);
    const BookmarkGroupManagementView v = model.view();
    ASSERT_EQ(v.cards.size(), 4);
    for (const BookmarkOrderCard &card : v.cards) {
        EXPECT_FALSE(card.upEnabled || card.downEnabled || card.dragEnabled);
        EXPECT_TRUE(card.deleteEnabled);
    }
    EXPECT_TRUE(v.cards[0].renameEnabled);
    EXPECT_FALSE(v.cards[3].renameEnabled);
    EXPECT_TRUE(v.cards[3].restricted);
    EXPECT_TRUE(v.editableNoteShown);
    // Called directly, past the disabled buttons, to show that the model itself refuses the move.
    model.moveBy(QStringLiteral("g2"), -1);
    EXPECT_FALSE(model.dirty());
    EXPECT_FALSE(v.saveEnabled);
}

TEST_F(BookmarkScreensTest, EditableChoiceOfAtMostThreeUntilTheMembershipReturns)
{
    groups = testsupport::bookmarkSnapshotJson(4, false, 1);
    EditableBookmarkGroupsViewModel model(*container);
    settle(1);
    EXPECT_EQ(model.view().counter, QStringLiteral("已选 3 / 3 · 选满后先取消一项再替换"));
    EXPECT_FALSE(model.view().buttonEnabled);
    // Three of three are chosen already, so a fourth is refused and the draft stays untouched. One
    // has to be unticked first.
    EXPECT_FALSE(model.toggle(QStringLiteral("g4"), true));
    EXPECT_FALSE(model.dirty());
    for (const char *id : { "g1", "g2", "g3" })
        EXPECT_TRUE(model.toggle(QString::fromLatin1(id), false));
    EXPECT_EQ(model.view().counter, QStringLiteral("已选 0 / 3 · 选满后先取消一项再替换"));
    // Choosing no group is a valid change and can be saved.
    EXPECT_TRUE(model.view().buttonEnabled);

    succeedCommands(testsupport::bookmarkSnapshotJson(4, false, 2));
    // The service's snapshot still names three editable groups in the helper; what matters is what was sent.
    (void)testsupport::runTask(model.save());
    ASSERT_EQ(commands().size(), 1);
    // The empty choice is sent as an empty array, not left out.
    EXPECT_EQ((*commands().front().json)["editable_group_ids"], Json::array());

    // With the membership back there is nothing left to choose, so the page turns into a notice
    // with a way back.
    groups = testsupport::bookmarkSnapshotJson(4, true, 3);
    testsupport::runTask(controller()->reload());
    EXPECT_TRUE(model.view().resolved);
    EXPECT_EQ(model.view().title, QStringLiteral("分组状态已更新"));
    EXPECT_EQ(model.view().heading, QStringLiteral("现在 4 个分组都可编辑"));
    EXPECT_EQ(model.view().buttonLabel, QStringLiteral("返回我的收藏"));
}

} // namespace
