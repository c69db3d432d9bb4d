/*
 * Plays the server's part by hand and checks how GroupNoticeController turns the answers into
 * state and rows. The scripted repository records each fetch and decision and leaves its future
 * open; the fixture starts a controller on it, and a test then completes the calls in the order it
 * wants to study. After completing a future, a test runs the event loop through runUntil or
 * runTask to see the result. The session key, the changed groups and the refresh counters live in
 * the fixture, where the controller's callbacks read and write them. The last test builds the
 * controller through the provider container instead.
 */
#include "viewmodels/messages/group_notice_controller.h"

#include "api/chat/group_notice_repository.h"
#include "api/chat/group_notice_repository_providers.h"
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "platform/http/request_ids.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"
#include "viewmodels/messages/group_notice_controller_providers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AppPage = ManagedGroupNoticePage<ManagedGroupApplicationNotice>;
using RemovalPage = ManagedGroupNoticePage<ManagedGroupRemovalNotice>;

// Every call waits until the test answers it.
struct ScriptedNoticeRepository final : GroupNoticeRepository {
    // One shape records both kinds of fetch. Only the completer that belongs to the called method
    // is handed out as a future, so completing the other one would leave the controller waiting.
    struct Call {
        GroupNoticeSection section = GroupNoticeSection::pending;
        std::optional<QString> cursor;
        CancelTokenPtr token;
        Completer<AppPage> applications;
        Completer<RemovalPage> removals;
    };
    // Keeps the arguments next to the open answer, so a test can check the request key or the
    // cancel token while the decision is still under way.
    struct Decision {
        qint64 groupId = 0;
        qint64 applicationId = 0;
        QString decision;
        QString key;
        CancelTokenPtr token;
        Completer<GroupNoticeDecisionResult> answer;
    };

    QCoro::Task<AppPage> fetchApplicationNotices(
        GroupNoticeSection section, std::optional<QString> cursor, CancelTokenPtr token) override
    {
        // The call is recorded before its future is returned, so a test can look at the request at
        // once. Holding it by shared pointer keeps its address fixed while the list grows, which
        // the raw pointers in the answered set depend on.
        calls.append(std::make_shared<Call>(Call { section, cursor, token, {}, {} }));
        return calls.last()->applications.future();
    }
    QCoro::Task<RemovalPage> fetchRemovalNotices(std::optional<QString> cursor, CancelTokenPtr token) override
    {
        // This fetch has no section argument, so the section is filled in here; without it open()
        // and countOf() could not find removal calls.
        calls.append(std::make_shared<Call>(Call { GroupNoticeSection::removed, cursor, token, {}, {} }));
        return calls.last()->removals.future();
    }
    QCoro::Task<GroupNoticeDecisionResult> decideApplication(
        qint64 groupId, qint64 applicationId, QString decision, QString key, CancelTokenPtr token) override
    {
        decisions.append(std::make_shared<Decision>(Decision { groupId, applicationId, decision, key, token, {} }));
        return decisions.last()->answer.future();
    }

    // The newest call of a section not yet answered.
    std::shared_ptr<Call> open(GroupNoticeSection section)
    {
        // Searches from the newest call back. With two pending calls A and then B both waiting, B
        // is returned first, and A only once B has been put into the answered set.
        for (qsizetype i = calls.size() - 1; i >= 0; --i)
            if (calls.at(i)->section == section && !answered.contains(calls.at(i).get()))
                return calls.at(i);
        // Null means nothing is waiting. The answering helpers assert on it, and some runUntil
        // conditions use it to wait for a reload to be asked for.
        return nullptr;
    }
    qsizetype countOf(GroupNoticeSection section) const
    {
        // Counts answered and waiting calls alike, so a test can tell whether a retry really sent
        // another request.
        return std::count_if(calls.cbegin(), calls.cend(), [section](const auto &call) { return call->section == section; });
    }

    QList<std::shared_ptr<Call>> calls;
    // Filled by whoever completes a call. Completing the future alone does not take the call out
    // of open(), so both steps have to be done together.
    QSet<const Call *> answered;
    QList<std::shared_ptr<Decision>> decisions;
};

// Builds a notice in group 7 whose applicant is 100 plus its id: application 1 comes from user 101
// and is tracked under the key "7:1". The hour decides its place among processed rows, where later
// ones come first.
ManagedGroupApplicationNotice application(qint64 id, QString status = QStringLiteral("pending"), int hour = 1)
{
    ManagedGroupApplicationNotice notice;
    notice.applicationId = id;
    notice.groupId = 7;
    notice.applicantUserId = 100 + id;
    notice.status = std::move(status);
    // The cast comes before the multiplication so that it runs in 64 bits; with a 32-bit int the
    // product would overflow from hour 597 on.
    notice.occurredAt = Instant::fromMillis(qint64(hour) * 3600 * 1000);
    return notice;
}

ManagedGroupRemovalNotice removal(qint64 id)
{
    ManagedGroupRemovalNotice notice;
    notice.recordId = id;
    return notice;
}

// Without a total the page leaves it unset, and the controller then has to count the rows itself.
AppPage appPage(QList<ManagedGroupApplicationNotice> items, std::optional<QString> next = std::nullopt,
    std::optional<qint64> total = std::nullopt)
{
    AppPage page;
    page.items = std::move(items);
    page.nextCursor = next;
    // Derived from the cursor, so a page built here cannot promise more rows without saying where
    // they start.
    page.hasMore = next.has_value();
    page.totalCount = total;
    return page;
}

// Builds an answer that fits the notice in id and applicant; tests for refused answers spoil one
// part of it. The review time of 100 hours is later than the hours 5 and 9 of the processed rows
// in the decision test, so the decided notice sorts in front of them.
GroupNoticeDecisionResult decisionFor(const ManagedGroupApplicationNotice &notice, QString status)
{
    GroupNoticeDecisionResult result;
    result.applicationId = notice.applicationId;
    result.applicantUserId = notice.applicantUserId;
    result.status = std::move(status);
    result.reviewedAt = Instant::fromMillis(100LL * 3600 * 1000);
    return result;
}

// The callbacks capture this fixture by address, so it must not be moved after start(). The
// controller is the last member and is therefore destroyed first, while the repository and the
// counters it may still touch exist.
struct NoticeControllerFixture {
    std::shared_ptr<ScriptedNoticeRepository> repository = std::make_shared<ScriptedNoticeRepository>();
    GroupNoticeSessionKey key { SessionIdentity { 3, QStringLiteral("42") }, true };
    QList<qint64> changedGroups;
    int summaryRefreshes = 0;
    int invalidations = 0;
    std::unique_ptr<GroupNoticeController> controller;

    // Creating the controller already sends the first requests, so a test that needs another
    // session key must set it before this call.
    void start()
    {
        GroupNoticeController::Dependencies deps;
        deps.repository = repository;
        // Reads the member at the time of the call instead of a copy, which lets a test change the
        // session under a running controller.
        deps.sessionKey = [this] { return key; };
        deps.markGroupChanged = [this](qint64 id) { changedGroups.append(id); };
        deps.refreshSummary = [this]() -> QCoro::Task<void> {
            ++summaryRefreshes;
            co_return;
        };
        deps.invalidate = [this] { ++invalidations; };
        controller = std::make_unique<GroupNoticeController>(std::move(deps));
    }

    // Serves the pending and processed sections only, because it completes the applications
    // future. Removals have their own page type and go through answerRemovals().
    void answer(GroupNoticeSection section, AppPage page)
    {
        const auto call = repository->open(section);
        // A failed assertion leaves only this helper, not the test that called it, but it does
        // stop the null call from being used below.
        ASSERT_TRUE(call);
        repository->answered.insert(call.get());
        call->applications.complete(std::move(page));
    }
    void answerRemovals(RemovalPage page)
    {
        const auto call = repository->open(GroupNoticeSection::removed);
        ASSERT_TRUE(call);
        repository->answered.insert(call.get());
        call->removals.complete(std::move(page));
    }
    // The section decides which completer fails, since only one of the two futures was handed to
    // the controller.
    template<typename E> void fail(GroupNoticeSection section, const E &error)
    {
        const auto call = repository->open(section);
        ASSERT_TRUE(call);
        repository->answered.insert(call.get());
        if (section == GroupNoticeSection::removed)
            call->removals.fail(error);
        else
            call->applications.fail(error);
    }
    // Pending: 1 and 2 (more from "p2"), processed: 5, no removals.
    void loadStandard()
    {
        // The calls to be answered exist only after start(). The total of 12 is larger than the
        // two rows sent, so a later check can tell the server's total from a count of the rows.
        start();
        answer(GroupNoticeSection::pending, appPage({ application(1), application(2) }, QStringLiteral("p2"), 12));
        answer(GroupNoticeSection::processed, appPage({ application(5, QStringLiteral("rejected"), 5) }));
        answerRemovals({});
        testsupport::runUntil([this] { return loaded(); });
    }
    // state() reads the value without a check, so tests wait for this first. It also demands that
    // loading has ended, so that a value seen in the middle of a load is not taken for the result.
    bool loaded() const { return controller->state().hasValue() && !controller->state().isLoading(); }
    const GroupNoticeState &state() const { return controller->state().value(); }
};

// Three keys count as not signed in: no user id, an empty user id, and an id whose flag is false.
// The state must be loaded straight after start(), without running the event loop, because there
// is no answer to wait for.
TEST(GroupNoticeControllerTest, WithoutASignedInUserNothingIsAskedAndRefreshInvalidates)
{
    for (const GroupNoticeSessionKey &key :
        { GroupNoticeSessionKey { SessionIdentity { 1, std::nullopt }, true },
            GroupNoticeSessionKey { SessionIdentity { 1, QString() }, true },
            GroupNoticeSessionKey { SessionIdentity { 1, QStringLiteral("42") }, false } }) {
        NoticeControllerFixture f;
        f.key = key;
        f.start();
        ASSERT_TRUE(f.loaded());
        // The empty state carries the key it was made for, so it is compared with one built from
        // the same key.
        EXPECT_EQ(f.state(), GroupNoticeState::empty(key));
        testsupport::runTask(f.controller->refreshAll());
        EXPECT_EQ(f.invalidations, 1);
        EXPECT_TRUE(f.repository->calls.isEmpty());
    }
}

// The three sections load side by side and fail separately: an error in one is stored in that
// section, while the whole state still counts as loaded.
TEST(GroupNoticeControllerTest, AFailedSectionCarriesItsTextAndRetriesAlone)
{
    NoticeControllerFixture f;
    f.start();
    // All three requests are out before any has been answered, which shows that no section waits
    // for another.
    ASSERT_EQ(f.repository->calls.size(), 3);
    // Three rows arrive without a total and one id is repeated. The row is kept once, and the
    // total is counted after that, giving 2 and not 3.
    f.answer(GroupNoticeSection::pending, appPage({ application(1), application(1), application(2) }));
    // A total sent by the server wins over the count: no rows but a total of 4 must stay 4.
    f.answer(GroupNoticeSection::processed, appPage({}, std::nullopt, 4));
    f.fail(GroupNoticeSection::removed, ApiException(ApiExceptionType::server, QStringLiteral("服务开小差了")));
    testsupport::runUntil([&] { return f.loaded(); });
    EXPECT_EQ(f.state().pending.items.size(), 2); // the repeated id once
    EXPECT_EQ(f.state().pending.totalCount, 2);
    EXPECT_EQ(f.state().processed.totalCount, 4);
    EXPECT_EQ(f.state().removed.errorMessage, QStringLiteral("服务开小差了"));

    // The second retry comes while the first is still waiting and must not send its own request.
    // The removed section therefore goes from one call to two, not three, and the pending section
    // stays at one.
    auto first = f.controller->retrySection(GroupNoticeSection::removed);
    auto second = f.controller->retrySection(GroupNoticeSection::removed);
    EXPECT_EQ(f.repository->countOf(GroupNoticeSection::removed), 2);
    EXPECT_EQ(f.repository->countOf(GroupNoticeSection::pending), 1);
    RemovalPage page;
    page.items = { removal(9) };
    f.answerRemovals(page);
    // One answer has to finish both tasks, or the second caller would wait forever.
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    EXPECT_EQ(f.state().removed.items.size(), 1);
    EXPECT_FALSE(f.state().removed.errorMessage);
}

// Guards against endless paging: a server that hands back the cursor it was asked with would
// otherwise be asked for the same page again and again.
TEST(GroupNoticeControllerTest, NextPagesAppendNewItemsAndStopOnAReusedCursor)
{
    NoticeControllerFixture f;
    f.loadStandard();
    auto more = f.controller->loadMore(GroupNoticeSection::pending);
    // The flag is set before loadMore() first waits, so the screen can show it while the request
    // is open.
    EXPECT_TRUE(f.state().pending.loadingMore);
    ASSERT_EQ(f.repository->open(GroupNoticeSection::pending)->cursor, QStringLiteral("p2"));
    // Row 2 is already in the list and "p2" is the cursor just used. The expected result is 1, 2,
    // 3 with no further page.
    f.answer(GroupNoticeSection::pending, appPage({ application(2), application(3) }, QStringLiteral("p2")));
    testsupport::runTask(std::move(more));
    QList<qint64> ids;
    for (const auto &item : f.state().pending.items)
        ids.append(item.applicationId);
    EXPECT_EQ(ids, (QList<qint64> { 1, 2, 3 }));
    EXPECT_FALSE(f.state().pending.hasMore);
    EXPECT_FALSE(f.state().pending.nextCursor);
    // The second page brings no total, so the 12 from the first page stays and is not replaced by
    // the three rows held.
    EXPECT_EQ(f.state().pending.totalCount, 12);
    // Counts the calls of all sections, so the loadMore() below is shown to send nothing once the
    // end is reached.
    const qsizetype asked = f.repository->calls.size();
    testsupport::runTask(f.controller->loadMore(GroupNoticeSection::pending));
    EXPECT_EQ(f.repository->calls.size(), asked);
}

// A decision changes the pending list while a next page is on its way. That page was asked for
// against the old list, so its rows must not be added to the new one.
TEST(GroupNoticeControllerTest, ADecisionMovesTheApplicationAndANextPageAskedBeforeIsDropped)
{
    struct Case {
        const char *name;
        QList<ManagedGroupApplicationNotice> processed;
        qint64 processedTotal;
    };
    // In the first case application 1 is new to the processed rows, so their total grows from 1 to
    // 2. In the second an older copy is already there and gets replaced, so the total stays at 2.
    for (const Case &c : { Case { "new to processed", { application(5, QStringLiteral("rejected"), 5) }, 2 },
             Case { "replacing its copy", { application(1, QStringLiteral("rejected"), 9), application(5, QStringLiteral("rejected"), 5) }, 2 } }) {
        SCOPED_TRACE(c.name);
        NoticeControllerFixture f;
        f.start();
        // The total of 0 is lower than the two rows sent. Taking one application away must leave
        // it at 0 and not push it to -1.
        f.answer(GroupNoticeSection::pending, appPage({ application(1), application(2) }, QStringLiteral("p2"), 0));
        f.answer(GroupNoticeSection::processed, appPage(c.processed));
        f.answerRemovals({});
        testsupport::runUntil([&] { return f.loaded(); });
        const qint64 processedBefore = f.state().processed.totalCount;

        auto more = f.controller->loadMore(GroupNoticeSection::pending);
        // This call is kept in hand because open() returns the newest one, which may be a
        // different request once the decision has gone through.
        const auto moreCall = f.repository->open(GroupNoticeSection::pending);
        ASSERT_TRUE(moreCall);
        auto deciding = f.controller->decideApplication(application(1), QStringLiteral("approve"));
        // The key joins group and application id and is present before the answer comes, so the
        // row can be shown as busy at once.
        EXPECT_TRUE(f.state().processingApplicationKeys.contains(QStringLiteral("7:1")));
        // A second decision on the same application, made while the first is open, returns false
        // and sends nothing; the single recorded decision below confirms it.
        auto again = f.controller->decideApplication(application(1), QStringLiteral("approve"));
        EXPECT_FALSE(testsupport::runTask(std::move(again)));
        ASSERT_EQ(f.repository->decisions.size(), 1);
        // The key is built from the application id and the decision alone, so sending the same
        // decision again carries the same key.
        EXPECT_EQ(f.repository->decisions.first()->key, RequestIds::stable(QStringLiteral("managed-group-application:1:approve")));
        f.repository->decisions.first()->answer.complete(decisionFor(application(1), QStringLiteral("approved")));
        EXPECT_TRUE(testsupport::runTask(std::move(deciding)));
        // The page asked for before the decision lands in a section that changed since.
        f.repository->answered.insert(moreCall.get());
        // If this page were accepted, application 3 would turn up in the pending list, which must
        // hold only application 2.
        moreCall->applications.complete(appPage({ application(3) }));
        testsupport::runTask(std::move(more));

        const GroupNoticeState &state = f.state();
        ASSERT_EQ(state.pending.items.size(), 1);
        EXPECT_EQ(state.pending.items.first().applicationId, 2);
        EXPECT_EQ(state.pending.totalCount, 0);
        EXPECT_EQ(state.processed.items.first().applicationId, 1);
        EXPECT_EQ(state.processed.items.first().status, QStringLiteral("approved"));
        EXPECT_EQ(state.processed.items.size(), 2);
        // One page of one row gives 1 + 1 = 2, while two rows with a replaced copy stay at 2.
        EXPECT_EQ(state.processed.totalCount, c.processed.size() == 2 ? processedBefore : processedBefore + 1);
        EXPECT_TRUE(state.processingApplicationKeys.isEmpty());
        // The rows the screen paints are the state's: the decided one at its sorted place, once.
        const PagedStore &processedRows = f.controller->rows(GroupNoticeSection::processed);
        ASSERT_EQ(processedRows.count(), state.processed.items.size());
        // The decided row has a review time of 100 hours and the other one hour 5, so the newer
        // stands first.
        EXPECT_EQ(processedRows.at(0).key, QStringLiteral("1"));
        EXPECT_EQ(f.controller->rows(GroupNoticeSection::pending).indexOfKey(QStringLiteral("1")), -1);
        // The group is reported once, although the decision was asked for twice.
        EXPECT_EQ(f.changedGroups, QList<qint64> { 7 });
        // The server's view is asked for once the local move is shown.
        testsupport::runUntil([&] { return f.summaryRefreshes == 1 && f.repository->open(GroupNoticeSection::processed); });
    }
}

// An answer is checked against the request before anything is moved. A different application or
// applicant gives the mismatch text; a wrong status or a missing review time gives the incomplete
// text.
TEST(GroupNoticeControllerTest, AnAnswerForAnotherRequestFailsAndMovesNothing)
{
    struct Case {
        const char *name;
        GroupNoticeDecisionResult answer;
        QString text;
    };
    // Differs in both the id and the applicant, who is user 102 and not 101. The next case keeps
    // the right id and changes the applicant alone, so each check is reached.
    GroupNoticeDecisionResult otherId = decisionFor(application(2), QStringLiteral("rejected"));
    GroupNoticeDecisionResult otherApplicant = decisionFor(application(1), QStringLiteral("rejected"));
    otherApplicant.applicantUserId = 999;
    GroupNoticeDecisionResult wrongStatus = decisionFor(application(1), QStringLiteral("approved"));
    GroupNoticeDecisionResult noTime = decisionFor(application(1), QStringLiteral("rejected"));
    noTime.reviewedAt.reset();
    for (const Case &c : { Case { "another id", otherId, GroupNoticeController::kMismatchedAnswerText },
             Case { "another applicant", otherApplicant, GroupNoticeController::kMismatchedAnswerText },
             Case { "approved for a reject", wrongStatus, GroupNoticeController::kIncompleteAnswerText },
             Case { "no review time", noTime, GroupNoticeController::kIncompleteAnswerText } }) {
        SCOPED_TRACE(c.name);
        NoticeControllerFixture f;
        f.loadStandard();
        // A copy, not a reference, since it has to keep the state from before the decision for the
        // comparison at the end.
        const GroupNoticeState before = f.state();
        auto deciding = f.controller->decideApplication(application(1), QStringLiteral("reject"));
        f.repository->decisions.first()->answer.complete(c.answer);
        // Caught by hand because the text of the error is checked as well as its type.
        try {
            (void)testsupport::runTask(std::move(deciding));
            ADD_FAILURE() << "the answer is refused";
        } catch (const JsonFormatError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.text);
        }
        EXPECT_EQ(f.state(), before);
        EXPECT_TRUE(f.changedGroups.isEmpty());
    }
}

// A conflict means the lists on screen are out of date. The error goes on to the caller, and the
// controller then asks again for both sections between which an application can move.
TEST(GroupNoticeControllerTest, AConflictReachesTheScreenAndReloadsBothApplicationSections)
{
    NoticeControllerFixture f;
    f.loadStandard();
    auto deciding = f.controller->decideApplication(application(2), QStringLiteral("reject"));
    f.repository->decisions.first()->answer.fail(
        ApiException(ApiExceptionType::business, QStringLiteral("该入群申请已处理"), 40923, std::nullopt, 409));
    try {
        (void)testsupport::runTask(std::move(deciding));
        ADD_FAILURE() << "the conflict is passed on";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("该入群申请已处理"));
    }
    // The busy mark has to go on failure too, or the application would stay blocked for further
    // decisions.
    EXPECT_TRUE(f.state().processingApplicationKeys.isEmpty());
    testsupport::runUntil([&] {
        return f.repository->open(GroupNoticeSection::pending) && f.repository->open(GroupNoticeSection::processed);
    });
    // A silent reload keeps the local state when it fails.
    const GroupNoticeState before = f.state();
    // The two reloads end differently on purpose. The failed one must leave the pending section
    // exactly as it was, with no error text, while the processed one still takes effect.
    f.fail(GroupNoticeSection::pending, ApiException(ApiExceptionType::connection, QStringLiteral("网络异常")));
    f.answer(GroupNoticeSection::processed, appPage({ application(2, QStringLiteral("rejected"), 50) }));
    // Application 5 was the first row until now, so seeing application 2 in front proves that the
    // reload has been applied.
    testsupport::runUntil([&] { return f.state().processed.items.first().applicationId == 2; });
    EXPECT_EQ(f.summaryRefreshes, 1);
    EXPECT_EQ(f.state().pending, before.pending);
}

// Covers two ways for a result to come too late: the session changes while requests are open, or
// the controller is destroyed during a decision.
TEST(GroupNoticeControllerTest, ResultsOfAnEndedSessionOrAClosedScreenAreDropped)
{
    NoticeControllerFixture f;
    f.start();
    // The requests went out for user 42, and their answers arrive when user 43 is signed in. The
    // rows must not appear, and the state ends up empty under the new key.
    f.key = GroupNoticeSessionKey { SessionIdentity { 4, QStringLiteral("43") }, true };
    f.answer(GroupNoticeSection::pending, appPage({ application(1) }));
    f.answer(GroupNoticeSection::processed, appPage({}));
    f.answerRemovals({});
    testsupport::runUntil([&] { return f.loaded(); });
    EXPECT_EQ(f.state(), GroupNoticeState::empty(f.key));

    NoticeControllerFixture closing;
    closing.loadStandard();
    auto deciding = closing.controller->decideApplication(application(1), QStringLiteral("approve"));
    const CancelTokenPtr token = closing.repository->decisions.first()->token;
    // Destroying the controller has to cancel the token of the open decision.
    closing.controller.reset();
    EXPECT_TRUE(token->isCancelled());
    closing.repository->decisions.first()->answer.fail(ApiException(ApiExceptionType::cancelled, QStringLiteral("已取消")));
    // The task outlives its controller. It must end with false and not throw, since no screen is
    // left to show the error.
    EXPECT_FALSE(testsupport::runTask(std::move(deciding)));
}

// A failed first load leaves the processed section without rows to insert into. The decision must
// still create its row there and clear the error.
TEST(GroupNoticeControllerTest, ADecisionStartsTheRowsOfAProcessedSectionThatNeverLoaded)
{
    NoticeControllerFixture f;
    f.start();
    f.answer(GroupNoticeSection::pending, appPage({ application(1), application(2) }));
    f.fail(GroupNoticeSection::processed, ApiException(ApiExceptionType::connection, QStringLiteral("网络异常")));
    f.answerRemovals({});
    testsupport::runUntil([&] { return f.loaded(); });
    auto deciding = f.controller->decideApplication(application(1), QStringLiteral("reject"));
    f.repository->decisions.first()->answer.complete(decisionFor(application(1), QStringLiteral("rejected")));
    EXPECT_TRUE(testsupport::runTask(std::move(deciding)));
    // Reads the keys from the row store and not from the state, so the checks cover what the
    // screen paints.
    const auto keys = [&](GroupNoticeSection section) {
        QStringList shown;
        for (const PagedItem &item : f.controller->rows(section).items())
            shown.append(item.key);
        return shown;
    };
    EXPECT_EQ(keys(GroupNoticeSection::processed), QStringList { QStringLiteral("1") });
    EXPECT_EQ(keys(GroupNoticeSection::pending), QStringList { QStringLiteral("2") });
    EXPECT_EQ(f.state().processed.items.size(), 1);
    EXPECT_FALSE(f.state().processed.errorMessage);
    // The silent reload after the decision brings the server's view, which replaces the local rows.
    testsupport::runUntil([&] { return f.repository->open(GroupNoticeSection::processed) != nullptr; });
    // The reload brings application 5 as well, which the local state never had. The processed list
    // growing from one row to two shows that it has landed.
    f.answer(GroupNoticeSection::processed,
        appPage({ application(1, QStringLiteral("rejected"), 100), application(5, QStringLiteral("approved"), 5) }));
    testsupport::runUntil([&] { return f.state().processed.items.size() == 2; });
    EXPECT_EQ(keys(GroupNoticeSection::processed), (QStringList { QStringLiteral("1"), QStringLiteral("5") }));
}

// Runs the controller with its provider wiring and replaces only the network client, the
// diagnostics hook and the repository. It checks that an approval raises the membership generation
// of the group.
TEST(GroupNoticeControllerProvidersTest, AnApprovalInTheAppMakesTheGroupsScreensReload)
{
    testsupport::NetworkClientFixture net;
    const auto repository = std::make_shared<ScriptedNoticeRepository>();
    ProviderContainer container({ networkClientProvider.overrideWithValue(net.client()),
        sessionDiagnosticsClearProvider.overrideWithValue([] {}),
        groupNoticeRepositoryProvider.overrideWithValue(std::static_pointer_cast<GroupNoticeRepository>(repository)) });
    // The session must exist before the controller is first read; without a user it would send no
    // requests and the open() calls below would return null.
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
            { .persist = false, .userId = QStringLiteral("42") });
    // The subscription is held until the end of the test, so the provider has a listener the whole
    // time.
    const auto keep = container.listen(groupNoticeControllerProvider, [](const auto &...) {});
    const auto controller = container.read(groupNoticeControllerProvider.notifier());
    for (const GroupNoticeSection section : { GroupNoticeSection::pending, GroupNoticeSection::processed }) {
        const auto call = repository->open(section);
        ASSERT_TRUE(call);
        repository->answered.insert(call.get());
        call->applications.complete(appPage(section == GroupNoticeSection::pending ? QList { application(1) } : QList<ManagedGroupApplicationNotice> {}));
    }
    const auto removals = repository->open(GroupNoticeSection::removed);
    ASSERT_TRUE(removals);
    repository->answered.insert(removals.get());
    removals->removals.complete({});
    testsupport::runUntil([&] { return controller->state().hasValue() && !controller->state().isLoading(); });
    // Reads the provider again on each call, since a value kept from before the decision could not
    // show the change. Group 7 is the one that application() fills in.
    const auto generation = [&] {
        return ChatGroupMembershipRefreshCoordinator::generation(container.read(chatGroupMembershipRefreshProvider), 7);
    };
    const qint64 before = generation();

    auto deciding = controller->decideApplication(application(1), QStringLiteral("approve"));
    ASSERT_EQ(repository->decisions.size(), 1);
    repository->decisions.first()->answer.complete(decisionFor(application(1), QStringLiteral("approved")));
    EXPECT_TRUE(testsupport::runTask(std::move(deciding)));
    // Only growth is required, so the test does not depend on how large the step is.
    EXPECT_GT(generation(), before);
}

} // namespace
