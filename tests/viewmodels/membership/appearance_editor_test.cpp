/*
 * Drives the appearance editor through reading, editing, saving, uncertain results, restoring and
 * refreshing, against a repository whose answers are queued in advance. Loads, submits and
 * operation reads have separate queues, so a test pushes an answer before the editor makes the
 * call, in call order. The fixture supplies the session check, operation ids counting up from op-1
 * and a counter of saves. Except where loading itself is tested, an editor starts out loaded at
 * revision 5; the test then acts on it, runs the returned task and compares phase, message, draft
 * and the commands sent.
 */
#include "viewmodels/membership/appearance_editor.h"

#include "api/client/api_exception.h"
#include "api/membership/appearance_repository.h"
#include "async/completer.h"
#include "services/diagnostics/appearance_read_diagnostics.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <variant>

using namespace testsupport;

namespace {

// A repository whose answers the test gives one by one: a value, a failure, or a completer the test settles later.
class ScriptedAppearanceRepository final : public AppearanceRepository {
public:
    template<class T> using Answer = std::variant<T, std::exception_ptr, Completer<T>>;

    std::deque<Answer<AppearanceSnapshot>> loads;
    std::deque<Answer<AppearanceOperation>> submits;
    std::deque<Answer<AppearanceOperation>> operationReads;
    // Commands in the order they were sent, with failed sends and replays included, so a replay
    // can be compared with its first send.
    QList<AppearanceCommand> submitted;
    QStringList readOperationIds;
    int loadCount = 0;

    QCoro::Task<AppearanceSnapshot> load() override
    {
        ++loadCount;
        return answer(loads);
    }
    QCoro::Task<AppearanceOperation> submit(AppearanceCommand command) override
    {
        // Recorded before the answer is taken, so a send that then fails still counts as sent.
        submitted.append(command);
        return answer(submits);
    }
    QCoro::Task<AppearanceOperation> readOperation(QString operationId) override
    {
        readOperationIds.append(operationId);
        return answer(operationReads);
    }

private:
    template<class T> static QCoro::Task<T> answer(std::deque<Answer<T>> &queue)
    {
        // A call without a queued answer fails instead of hanging. The editor turns a plain
        // exception into an error phase on a read and an unknown phase on a write, so a forgotten
        // answer shows up as a wrong phase and not as a thrown exception.
        if (queue.empty())
            return failed<T>(std::make_exception_ptr(std::logic_error("no answer scripted")));
        Answer<T> next = std::move(queue.front());
        queue.pop_front();
        if (auto *value = std::get_if<T>(&next))
            return ready<T>(*value);
        if (auto *error = std::get_if<std::exception_ptr>(&next))
            return failed<T>(*error);
        // The queued completer shares its state with the copy kept by the test, so completing that
        // copy later settles the future returned here.
        return std::get<Completer<T>>(next).future();
    }
    template<class T> static QCoro::Task<T> ready(T value) { co_return value; }
    template<class T> static QCoro::Task<T> failed(std::exception_ptr error)
    {
        std::rethrow_exception(error);
        // Never reached, but the co_return makes this function a coroutine. Without it the
        // exception would leave at the call itself instead of being held in the task until it is
        // awaited.
        co_return T {};
    }
};

// The frame may be absent, which stands for wearing none; the theme is given as an id in every
// case.
AppearanceValues values(std::optional<QString> frame, bool badge, QString theme)
{
    AppearanceValues v;
    v.frameId = std::move(frame);
    v.badgeVisible = badge;
    v.themeId = std::move(theme);
    return v;
}

AppearanceResource resource(const char *id, bool available = true)
{
    AppearanceResource r;
    r.id = QString::fromLatin1(id);
    r.available = available;
    return r;
}

// Saved and effective values start out equal, even when the membership is inactive, so a test that
// needs them to differ sets them itself. Frame 03 is listed but unavailable, which gives tests a
// frame that can be selected and is then refused.
AppearanceSnapshot snapshot(qint64 revision, bool memberActive = true)
{
    AppearanceSnapshot s;
    s.revision = revision;
    s.memberActive = memberActive;
    s.preferences = values(QStringLiteral("member_frame_01"), true, QStringLiteral("member_theme_01"));
    s.effective = s.preferences;
    s.resources = { resource("member_frame_01"), resource("member_frame_02"), resource("member_frame_03", false),
        resource("member_theme_01"), resource("member_theme_02") };
    return s;
}

// Kind, result and symbol can be left out to build incomplete replies, such as a success without a
// result.
AppearanceOperation operation(const QString &id, const char *state, std::optional<QString> kind,
    std::optional<AppearanceSnapshot> result = std::nullopt, std::optional<QString> symbol = std::nullopt)
{
    AppearanceOperation o;
    o.operationId = id;
    o.state = QString::fromLatin1(state);
    o.kind = std::move(kind);
    o.result = std::move(result);
    o.errorSymbol = std::move(symbol);
    return o;
}

// Code and status stay empty for failures that brought no reply, such as a timeout or a lost
// connection.
std::exception_ptr apiError(ApiExceptionType type, const char *message, std::optional<qint64> code = std::nullopt,
    std::optional<int> status = std::nullopt)
{
    return std::make_exception_ptr(ApiException(type, QString::fromUtf8(message), code, std::nullopt, status));
}

class AppearanceEditorTest : public ::testing::Test {
protected:
    // One repository serves the editors made in a test, so its record of commands runs on from one
    // editor to the next: the second editor's first command is at index 1.
    std::shared_ptr<ScriptedAppearanceRepository> repository = std::make_shared<ScriptedAppearanceRepository>();
    // The editor asks for this through a hook, so setting it to false makes a read that is already
    // running outdated.
    bool sessionCurrent = true;
    int saved = 0;
    // Shared between editors like the repository. A second editor continues with op-2 unless the
    // test sets this back to 0, and a reply with the wrong id is not accepted.
    int ids = 0;

    std::unique_ptr<AppearanceEditor> editor(AppearanceEditorKind kind)
    {
        // The hooks point back at the fixture, so an editor must not outlive the test that made
        // it.
        AppearanceEditor::Hooks hooks;
        hooks.isCurrent = [this] { return sessionCurrent; };
        hooks.newOperationId = [this] { return QStringLiteral("op-%1").arg(++ids); };
        hooks.onSaved = [this] { ++saved; };
        return std::make_unique<AppearanceEditor>(repository, kind, std::move(hooks));
    }

    std::unique_ptr<AppearanceEditor> loaded(AppearanceEditorKind kind, AppearanceSnapshot first = snapshot(5))
    {
        auto made = editor(kind);
        repository->loads.push_back(first);
        runTask(made->load());
        // EXPECT is needed here because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(made->phase(), AppearancePhase::ready);
        return made;
    }

    // The read diagnostics are reached through static functions and belong to no editor, so lines
    // left by one test would otherwise be seen by the next.
    void SetUp() override { AppearanceReadDiagnostics::clear(); }
    void TearDown() override { AppearanceReadDiagnostics::clear(); }
};

TEST_F(AppearanceEditorTest, ApplyWritesTheKindsFieldsAndAdoptsTheResult)
{
    auto avatar = loaded(AppearanceEditorKind::appearance);
    // No change: the saved preferences are written again under both fields.
    repository->loads.push_back(snapshot(5));
    AppearanceSnapshot after = snapshot(6);
    repository->submits.push_back(operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("save_appearance"), after));
    // Applying uses two queued answers: it reads the current state first and then submits.
    EXPECT_EQ(runTask(avatar->applyAppearance()), AppearanceApplyResult::succeeded);
    ASSERT_EQ(repository->submitted.size(), 1);
    EXPECT_EQ(repository->submitted[0].updateMask, QStringList({ QStringLiteral("frame_id"), QStringLiteral("badge_visible") }));
    EXPECT_EQ(repository->submitted[0].expectedRevision, 5);
    EXPECT_EQ(avatar->phase(), AppearancePhase::success);
    EXPECT_EQ(avatar->message(), QStringLiteral("装扮已保存"));
    EXPECT_EQ(avatar->snapshot()->revision, 6);
    EXPECT_FALSE(avatar->pending().has_value());
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(avatar->busy());

    // The theme page always sends the theme alone; a result at exactly the expected revision is a success.
    auto theme = loaded(AppearanceEditorKind::theme);
    theme->selectTheme(QStringLiteral("member_theme_02"));
    repository->loads.push_back(snapshot(5));
    repository->submits.push_back(operation(QStringLiteral("op-2"), "succeeded", QStringLiteral("save_theme"), snapshot(5)));
    EXPECT_EQ(runTask(theme->applyTheme()), AppearanceApplyResult::succeeded);
    EXPECT_EQ(repository->submitted[1].updateMask, QStringList({ QStringLiteral("theme_id") }));
    EXPECT_EQ(repository->submitted[1].values.themeId, QStringLiteral("member_theme_02"));
    // An editor of another kind does not apply.
    EXPECT_EQ(runTask(theme->applyAppearance()), AppearanceApplyResult::handled);
    EXPECT_EQ(repository->submitted.size(), 2);
}

TEST_F(AppearanceEditorTest, AnUncertainWriteIsReadBackAndReplayedUnderItsOwnIdentity)
{
    auto theme = loaded(AppearanceEditorKind::theme);
    theme->selectTheme(QStringLiteral("member_theme_02"));
    repository->loads.push_back(snapshot(5));
    // A timeout leaves open whether the service stored the write. The command is therefore kept as
    // pending, and retrying stays closed until the operation has been looked up.
    repository->submits.push_back(apiError(ApiExceptionType::timeout, "请求超时"));
    EXPECT_EQ(runTask(theme->applyTheme()), AppearanceApplyResult::handled);
    EXPECT_EQ(theme->phase(), AppearancePhase::unknown);
    EXPECT_EQ(theme->message(), QStringLiteral("保存结果待确认，你的选择已保留，请核对结果后再操作"));
    ASSERT_TRUE(theme->pending().has_value());
    EXPECT_FALSE(theme->retryAllowed());

    // Opening the page again loads, which reads the operation back instead of reading or posting anew.
    repository->operationReads.push_back(operation(QStringLiteral("op-1"), "not_found", std::nullopt));
    runTask(theme->load());
    EXPECT_EQ(repository->readOperationIds, QStringList { QStringLiteral("op-1") });
    EXPECT_EQ(repository->submitted.size(), 1);
    // The not_found answer opens the retry, but the command stays pending because the first
    // request may still arrive.
    EXPECT_TRUE(theme->retryAllowed());
    EXPECT_EQ(theme->message(),
        QStringLiteral("尚未查到已提交记录，不代表原请求已取消。可以继续核对，或原样重试本次保存。"));
    // Edits wait while the write is unsettled.
    theme->selectTheme(QStringLiteral("default"));
    EXPECT_EQ(theme->draft()->themeId, QStringLiteral("member_theme_02"));

    // The replay sends the same command; a refusal on a replay is still uncertain, without another retry.
    repository->submits.push_back(apiError(ApiExceptionType::business, "已处理", 40001, 400));
    runTask(theme->retryPending());
    ASSERT_EQ(repository->submitted.size(), 2);
    EXPECT_EQ(repository->submitted[1], repository->submitted[0]);
    EXPECT_EQ(theme->phase(), AppearancePhase::unknown);
    EXPECT_FALSE(theme->retryAllowed());
    // With the retry closed this call sends nothing, so the count stays at 2.
    runTask(theme->retryPending());
    EXPECT_EQ(repository->submitted.size(), 2);

    // Reading it back at last: succeeded, then the current state is read again and adopted.
    repository->operationReads.push_back(operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("save_theme"), snapshot(6)));
    repository->loads.push_back(snapshot(7));
    // With a write pending, refreshCurrent() looks the operation up before it reads. The operation
    // brings revision 6 and the read after it revision 7, and the later one stays.
    runTask(theme->refreshCurrent());
    EXPECT_EQ(theme->phase(), AppearancePhase::success);
    EXPECT_EQ(theme->snapshot()->revision, 7);
    EXPECT_FALSE(theme->pending().has_value());
}

TEST_F(AppearanceEditorTest, OperationOutcomes)
{
    struct Case {
        const char *name;
        AppearanceOperation reply;
        AppearancePhase phase;
        bool pending;
        QString message;
    };
    const QString unknown = QStringLiteral("保存结果待确认，你的选择已保留，请核对结果后再操作");
    const QString kind = QStringLiteral("save_appearance");
    // A success counts only if the operation id, the kind and the revision fit the command. The
    // revision must be at least the expected 5, so a result at 4 is doubtful while 5 or 6 would
    // do. A reply that fails one of these, or is still processing, leaves the write pending. A
    // rejection is a definite answer and clears it, and the revision_conflict symbol decides
    // between conflict and error.
    const std::vector<Case> cases = {
        { "another operation id", operation(QStringLiteral("op-x"), "succeeded", kind, snapshot(6)),
            AppearancePhase::unknown, true, unknown },
        { "another kind", operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("save_theme"), snapshot(6)),
            AppearancePhase::unknown, true, unknown },
        { "older result", operation(QStringLiteral("op-1"), "succeeded", kind, snapshot(4)), AppearancePhase::unknown,
            true, unknown },
        { "no result", operation(QStringLiteral("op-1"), "succeeded", kind), AppearancePhase::unknown, true, unknown },
        { "processing", operation(QStringLiteral("op-1"), "processing", kind), AppearancePhase::unknown, true, unknown },
        { "rejected as a conflict",
            operation(QStringLiteral("op-1"), "rejected", kind, std::nullopt, QStringLiteral("revision_conflict")),
            AppearancePhase::conflict, false, QStringLiteral("其他设备已修改装扮，请查看当前状态后重新选择") },
        { "rejected otherwise", operation(QStringLiteral("op-1"), "rejected", kind),
            AppearancePhase::error, false, QStringLiteral("本次装扮未应用，请查看当前状态并调整选择") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The replies are written for op-1, so each round has to start the ids over for its new
        // editor.
        ids = 0;
        auto avatar = loaded(AppearanceEditorKind::appearance);
        avatar->selectFrame(QStringLiteral("member_frame_02"));
        repository->submits.push_back(c.reply);
        // Unlike applyAppearance(), save() sends without reading the current state first, so no
        // load is queued for it.
        runTask(avatar->save());
        EXPECT_EQ(avatar->phase(), c.phase);
        EXPECT_EQ(avatar->pending().has_value(), c.pending);
        EXPECT_EQ(avatar->message(), c.message);
    }
    // No reply in the table is an accepted success, so the saved hook must not have run.
    EXPECT_EQ(saved, 0);
}

TEST_F(AppearanceEditorTest, RefusalsOfTheFirstSend)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        AppearancePhase phase;
        bool pending;
    };
    // The table separates answers that settle the write from failures that prove nothing. Status
    // 412 is a conflict even with code 40001, which with status 400 is a plain error; code 40904
    // with status 409 is a conflict too. A lost sign-in also ends the write. A server error, an
    // invalid reply or an unknown exception may hide a stored write, so the command stays pending.
    const Case cases[] = {
        { "precondition failed", apiError(ApiExceptionType::business, "版本已变化", 40001, 412), AppearancePhase::conflict, false },
        { "version code", apiError(ApiExceptionType::business, "版本已变化", 40904, 409), AppearancePhase::conflict, false },
        { "other refusal", apiError(ApiExceptionType::business, "不可用", 40001, 400), AppearancePhase::error, false },
        { "signed out", apiError(ApiExceptionType::unauthorized, "请重新登录", 40101, 401), AppearancePhase::error, false },
        { "server error", apiError(ApiExceptionType::server, "服务器错误", std::nullopt, 500), AppearancePhase::unknown, true },
        { "invalid reply", apiError(ApiExceptionType::invalidResponse, "会员数据暂时无法读取，请重试"),
            AppearancePhase::unknown, true },
        { "other failure", std::make_exception_ptr(std::runtime_error("x")), AppearancePhase::unknown, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The ids need no reset here, because an exception carries no operation id to compare.
        auto avatar = loaded(AppearanceEditorKind::appearance);
        avatar->toggleBadge(false);
        repository->submits.push_back(c.error);
        runTask(avatar->save());
        EXPECT_EQ(avatar->phase(), c.phase);
        EXPECT_EQ(avatar->pending().has_value(), c.pending);
    }
}

TEST_F(AppearanceEditorTest, MembershipAndAvailabilityAtApplyTime)
{
    // A non-member may preview a frame, but applying it needs a membership.
    auto avatar = loaded(AppearanceEditorKind::appearance, snapshot(5, false));
    avatar->toggleBadge(true);
    EXPECT_TRUE(avatar->draft()->badgeVisible); // unchanged from the saved value
    // Turning the badge off is open to a non-member, but the next toggle cannot bring it back.
    avatar->toggleBadge(false);
    EXPECT_FALSE(avatar->draft()->badgeVisible);
    avatar->toggleBadge(true);
    EXPECT_FALSE(avatar->draft()->badgeVisible); // turning it on needs an active membership
    avatar->selectFrame(QStringLiteral("member_frame_02"));
    repository->loads.push_back(snapshot(5, false));
    // The refusal is a return value for the caller to act on, and no command is sent.
    EXPECT_EQ(runTask(avatar->applyAppearance()), AppearanceApplyResult::membershipRequired);
    EXPECT_TRUE(repository->submitted.isEmpty());

    // A frame the server does not offer now: an error, nothing sent.
    auto member = loaded(AppearanceEditorKind::appearance);
    // An unavailable frame can still be drafted for preview; the refusal comes on applying, and
    // canSave() is false as well.
    member->selectFrame(QStringLiteral("member_frame_03"));
    repository->loads.push_back(snapshot(5));
    EXPECT_EQ(runTask(member->applyAppearance()), AppearanceApplyResult::handled);
    EXPECT_EQ(member->phase(), AppearancePhase::error);
    EXPECT_EQ(member->message(), QStringLiteral("该头像框暂未开放使用，可以预览或选择不佩戴头像框。"));
    EXPECT_TRUE(repository->submitted.isEmpty());
    EXPECT_FALSE(member->canSave());

    // Ids outside the built-in ranges are never drafted.
    member->selectFrame(QStringLiteral("member_frame_07"));
    member->selectTheme(QStringLiteral("member_theme_04"));
    // Frame 03 is still drafted from the step above: an unknown id is ignored and does not clear
    // the frame. Wearing none takes an explicit empty value, as the next step shows.
    EXPECT_EQ(member->draft()->frameId, QStringLiteral("member_frame_03"));
    member->selectFrame(std::nullopt);
    EXPECT_FALSE(member->draft()->frameId.has_value());

    // A rejection for want of a membership tells the screen so.
    auto theme = loaded(AppearanceEditorKind::theme);
    theme->selectTheme(QStringLiteral("member_theme_02"));
    repository->loads.push_back(snapshot(5));
    // The id is still op-1, because the two applies above were refused before a command was made
    // and so used up no id.
    repository->submits.push_back(
        operation(QStringLiteral("op-1"), "rejected", QStringLiteral("save_theme"), std::nullopt, QStringLiteral("membership_required")));
    // The membership_required symbol decides the return value, while the message is the general
    // one for a rejection.
    EXPECT_EQ(runTask(theme->applyTheme()), AppearanceApplyResult::membershipRequired);
    EXPECT_EQ(theme->message(), QStringLiteral("本次装扮未应用，请查看当前状态并调整选择"));
}

TEST_F(AppearanceEditorTest, RefreshKeepsADirtyDraftAndConflictsOnANewRevision)
{
    auto avatar = loaded(AppearanceEditorKind::appearance);
    avatar->selectFrame(QStringLiteral("member_frame_02"));
    // The draft was begun on revision 5 and the service is now at 8, so the choice rests on
    // outdated values. It is kept for the user to see, but saving is closed.
    repository->loads.push_back(snapshot(8));
    runTask(avatar->refreshCurrent());
    EXPECT_EQ(avatar->phase(), AppearancePhase::conflict);
    EXPECT_EQ(avatar->draft()->frameId, QStringLiteral("member_frame_02"));
    EXPECT_FALSE(avatar->canSave());
    // Editing keeps the conflict; discarding while confirmed ends it.
    avatar->selectFrame(QStringLiteral("member_frame_01"));
    EXPECT_EQ(avatar->phase(), AppearancePhase::conflict);
    // Discarding returns to revision 8, which the refresh has already read, so no further load is
    // queued.
    avatar->discardDraft();
    EXPECT_EQ(avatar->phase(), AppearancePhase::ready);
    EXPECT_EQ(avatar->snapshot()->revision, 8);

    // A clean draft adopts a new revision silently.
    AppearanceSnapshot moved = snapshot(9);
    // Only the theme differs, a field the appearance editor does not send; the new revision is
    // adopted all the same.
    moved.preferences.themeId = QStringLiteral("member_theme_02");
    repository->loads.push_back(moved);
    runTask(avatar->refreshCurrent());
    EXPECT_EQ(avatar->phase(), AppearancePhase::ready);
    EXPECT_EQ(avatar->snapshot()->revision, 9);

    // A failed refresh keeps the draft and is recorded as a refresh.
    avatar->selectFrame(QStringLiteral("member_frame_02"));
    repository->loads.push_back(apiError(ApiExceptionType::connection, "网络连接失败"));
    runTask(avatar->refreshCurrent());
    EXPECT_EQ(avatar->phase(), AppearancePhase::error);
    // The last read failed, so the snapshot no longer counts as current. The draft can still be
    // edited, but the message asks for a new read before saving.
    EXPECT_FALSE(avatar->confirmed());
    EXPECT_EQ(avatar->message(), QStringLiteral("暂时无法确认最新状态，草稿已保留，请重试读取后再保存"));
    EXPECT_EQ(avatar->draft()->frameId, QStringLiteral("member_frame_02"));
    // Unconfirmed, an edit leaves the error on screen.
    avatar->selectFrame(QStringLiteral("member_frame_01"));
    EXPECT_EQ(avatar->phase(), AppearancePhase::error);
    // The successful reads before this one left no line. Only the start of the line is compared,
    // so what follows the error name may vary.
    ASSERT_EQ(AppearanceReadDiagnostics::lines().size(), 1);
    EXPECT_TRUE(AppearanceReadDiagnostics::lines()[0].startsWith(
        QStringLiteral("[MembershipAppearance] stage=refresh editor=appearance error=api_connection ")));
}

TEST_F(AppearanceEditorTest, LoadFailuresAndLateAnswers)
{
    // Uses editor() and not loaded(), because here the first load itself has to fail.
    auto theme = editor(AppearanceEditorKind::theme);
    repository->loads.push_back(std::make_exception_ptr(std::runtime_error("decode")));
    runTask(theme->load());
    EXPECT_EQ(theme->phase(), AppearancePhase::error);
    EXPECT_EQ(theme->message(), QStringLiteral("暂时无法读取装扮，请重试"));
    // value(0) gives an empty string when nothing was recorded, so the check fails cleanly instead
    // of reading out of range. An exception that is not an API error is recorded as other.
    EXPECT_TRUE(AppearanceReadDiagnostics::lines().value(0).contains(QStringLiteral("stage=load editor=theme error=other")));

    // A read answered after the session changed changes nothing and tells nobody.
    Completer<AppearanceSnapshot> late;
    repository->loads.push_back(late);
    auto reading = theme->load();
    int notified = 0;
    // Connected after load() has run up to the open completer, so the change to loading is not
    // counted and a count of 0 means the late answer published nothing.
    QObject::connect(theme.get(), &StateHolderBase::stateChanged, [&notified] { ++notified; });
    sessionCurrent = false;
    late.complete(snapshot(5));
    runTask(std::move(reading));
    EXPECT_EQ(theme->phase(), AppearancePhase::loading);
    EXPECT_FALSE(theme->snapshot().has_value());
    EXPECT_EQ(notified, 0);

    // An older read never overwrites a newer one.
    sessionCurrent = true;
    Completer<AppearanceSnapshot> first;
    repository->loads.push_back(first);
    repository->loads.push_back(snapshot(9));
    // Answers go out in call order: this load waits on the completer, while the next one gets
    // revision 9 and finishes. Revision 3 then arrives last, but for an outdated read, and is
    // dropped.
    auto older = theme->load();
    runTask(theme->load());
    first.complete(snapshot(3));
    runTask(std::move(older));
    EXPECT_EQ(theme->snapshot()->revision, 9);
}

TEST_F(AppearanceEditorTest, RestoreSelectionMakesTheMask)
{
    AppearanceSnapshot lapsed = snapshot(5);
    // The effective and restore values differ in frame and theme but agree on the badge, which is
    // false in both. The mask checks below depend on that one match.
    lapsed.effective = values(std::nullopt, false, QStringLiteral("default"));
    lapsed.restorePreferences = values(QStringLiteral("member_frame_01"), false, QStringLiteral("member_theme_01"));
    auto restore = loaded(AppearanceEditorKind::restore, lapsed);
    EXPECT_EQ(restore->draft()->frameId, QStringLiteral("member_frame_01"));
    // Nothing is ticked yet, so there is nothing to save although the draft is already filled.
    EXPECT_FALSE(restore->canSave());
    // The badge's restore value equals the effective one: ticked, it stays out of the mask.
    restore->toggleRestore(QStringLiteral("badge_visible"), true);
    EXPECT_TRUE(restore->restoreSelection().contains(QStringLiteral("badge_visible")));
    EXPECT_TRUE(restore->mask().isEmpty());
    EXPECT_FALSE(restore->canSave());
    restore->toggleRestore(QStringLiteral("theme_id"), true);
    restore->toggleRestore(QStringLiteral("frame_id"), true);
    // The mask has a fixed field order that does not follow the ticking: the theme was ticked
    // before the frame, yet it comes second.
    EXPECT_EQ(restore->mask(), QStringList({ QStringLiteral("frame_id"), QStringLiteral("theme_id") }));
    repository->submits.push_back(
        operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("restore_appearance"), snapshot(6)));
    runTask(restore->save());
    EXPECT_EQ(repository->submitted[0].kind, QStringLiteral("restore_appearance"));
    // The badge was ticked but is not in the mask, so the command carries null for it and not its
    // restore value.
    EXPECT_EQ(repository->submitted[0].toJson()["badge_visible"], Json(nullptr));
    EXPECT_EQ(restore->phase(), AppearancePhase::success);
    // A successful restore clears the ticks, so the same fields are not sent again by a further
    // save.
    EXPECT_TRUE(restore->restoreSelection().isEmpty());

    // The avatar's restore sheet never takes the theme.
    auto avatarRestore = loaded(AppearanceEditorKind::avatarRestore, lapsed);
    avatarRestore->toggleRestore(QStringLiteral("theme_id"), true);
    EXPECT_TRUE(avatarRestore->restoreSelection().isEmpty());
}

TEST_F(AppearanceEditorTest, ASavedReadBackThatCannotBeReadAgainIsAConflict)
{
    auto theme = loaded(AppearanceEditorKind::theme);
    theme->selectTheme(QStringLiteral("member_theme_02"));
    repository->submits.push_back(apiError(ApiExceptionType::timeout, "请求超时"));
    runTask(theme->save());
    repository->operationReads.push_back(operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("save_theme"), snapshot(6)));
    // The lookup will report success, but the read that follows it fails.
    repository->loads.push_back(apiError(ApiExceptionType::connection, "网络连接失败"));
    runTask(theme->reconcile());
    // The write is settled and the saved hook has run once, but the values now in force are
    // unknown. The editor therefore stops in an unconfirmed conflict that asks for a refresh, and
    // does not report a failed save.
    EXPECT_EQ(theme->phase(), AppearancePhase::conflict);
    EXPECT_FALSE(theme->confirmed());
    EXPECT_EQ(theme->message(), QStringLiteral("保存已确认成功，但当前装扮读取失败。请刷新当前状态后继续。"));
    EXPECT_EQ(saved, 1);
    // Write and read-back failures are not recorded with the read diagnostics.
    EXPECT_TRUE(AppearanceReadDiagnostics::lines().isEmpty());
}

TEST_F(AppearanceEditorTest, ASettledWriteIsPublishedBeforeTheSnapshotIsReadAgain)
{
    // A screen that draws while the snapshot is read again draws the settled save, not the save still running.
    struct Case {
        const char *name;
        bool replay;
    };
    // A pending write can settle in two ways, by a lookup that finds it succeeded or by a replay
    // that succeeds. Both must publish the result before they read again.
    const Case cases[] = { { "read back", false }, { "replayed after the service did not know it", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ids = 0;
        auto theme = loaded(AppearanceEditorKind::theme);
        theme->selectTheme(QStringLiteral("member_theme_02"));
        repository->submits.push_back(apiError(ApiExceptionType::timeout, "请求超时"));
        runTask(theme->save());
        if (c.replay) {
            // A timeout alone does not allow a retry, so the replay case first needs a lookup that
            // answers not_found.
            repository->operationReads.push_back(operation(QStringLiteral("op-1"), "not_found", std::nullopt));
            runTask(theme->reconcile());
            ASSERT_TRUE(theme->retryAllowed());
            repository->submits.push_back(
                operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("save_theme"), snapshot(6)));
        } else {
            repository->operationReads.push_back(
                operation(QStringLiteral("op-1"), "succeeded", QStringLiteral("save_theme"), snapshot(6)));
        }
        // This read is held open so that the state between the settled write and the new snapshot
        // can be inspected.
        Completer<AppearanceSnapshot> reread;
        repository->loads.push_back(reread);
        // The call returns once it reaches the open read, with the task unfinished, so the checks
        // below see what a screen would draw at that moment.
        auto settling = c.replay ? theme->retryPending() : theme->reconcile();

        const AppearanceEditorState &shown = theme->state();
        EXPECT_EQ(shown.phase, AppearancePhase::success);
        EXPECT_EQ(shown.message, QStringLiteral("装扮已保存"));
        EXPECT_FALSE(shown.pending.has_value());
        // Revision 6 comes from the operation's own result; 7 can only come from the read that is
        // still open.
        EXPECT_EQ(shown.snapshot->revision, 6);
        reread.complete(snapshot(7));
        runTask(std::move(settling));
        EXPECT_EQ(theme->state().snapshot->revision, 7);
        EXPECT_EQ(theme->state().phase, AppearancePhase::success);
    }
}

} // namespace
