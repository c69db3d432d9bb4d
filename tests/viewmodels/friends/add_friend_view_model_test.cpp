/*
 * Tests a view model for finding people and adding them as friends: keyword search, paged
 * recommendations, and the button on each candidate. The fixture signs a user in and builds a
 * provider container whose network client talks to a fake server and whose relationship sync is
 * replaced by a counter. Tests then drive the model and compare its state, toast and button with
 * the exact requests the server recorded. Search and recommendations are read through paged stores
 * that have to settle before they are checked. A press goes through a message asker, which stands
 * in for the dialog, before a friend request is sent.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/im/friend_candidate.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/friends/add_friend_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");
const QString kRecommendations = QStringLiteral("/api/v1/friend_recommendations");
const QString kRequests = QStringLiteral("/api/v1/friend_requests");

// Both "has_more" and "next_cursor" come from the one argument, so a page cannot claim more items
// without a cursor. Without one, the cursor is sent as an explicit JSON null.
FakeResponse candidates(Json items, const char *nextCursor = nullptr)
{
    Json data { { "items", std::move(items) }, { "has_more", nextCursor != nullptr } };
    data["next_cursor"] = nextCursor ? Json(nextCursor) : Json(nullptr);
    return FakeResponse::envelope(data);
}

FriendCandidate candidate(qint64 id, const char *state, std::optional<qint64> pendingRequestId = std::nullopt)
{
    FriendCandidate c;
    c.id = id;
    c.nickname = QStringLiteral("墨白");
    c.relationshipState = QString::fromLatin1(state);
    c.pendingRequestId = pendingRequestId;
    return c;
}

class AddFriendViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is set before a test builds its model, and the queued events are drained so
        // that work posted by the change runs now and not in the middle of a test.
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        drainEvents();
    }

    // The path must match exactly, so requests to other endpoints, such as a decision below the
    // friend request path, are not counted.
    [[nodiscard]] QList<RecordedRequest> sent(const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests())
            if (request.path == path)
                out << request;
        return out;
    }

    // Makes an asker with a fixed reply. No value means the dialog was cancelled, while an empty
    // string means the user confirmed without writing anything, and that still sends a request.
    // The optional counter tells how often the dialog was opened.
    static AddFriendViewModel::RequestMessageAsker answer(std::optional<QString> message, int *asked = nullptr)
    {
        // The coroutine reads its captures from the lambda object, so whoever calls it has to keep
        // that object alive until the coroutine has finished.
        return [message, asked](FriendCandidate) -> QCoro::Task<std::optional<QString>> {
            if (asked)
                ++*asked;
            co_return message;
        };
    }

    // Declared before the container, whose overrides take the client from it. Members are
    // destroyed in reverse order, so the container goes first.
    NetworkClientFixture net;
    int synchronized = 0;
    ProviderContainer container { {
        initialIntroGuideVersionProvider.overrideWithValue(1),
        networkClientProvider.overrideWithValue(net.client()),
        friendRelationshipSynchronizeProvider.overrideWithValue(FriendRelationshipSynchronize {
            [this](bool reconcile) -> QCoro::Task<FriendRelationshipSyncResult> {
                // Accepting a request has to ask for a sync without reconciling; a call with true
                // fails the test that caused it.
                EXPECT_FALSE(reconcile);
                ++synchronized;
                co_return FriendRelationshipSyncResult { true };
            } }),
    } };
};

TEST_F(AddFriendViewModelTest, KeywordRulesRefuseBeforeAnyRequestAndKeepTheSearchInForce)
{
    net.server.on(QStringLiteral("GET"), kCandidates, candidates(Json::array({ Json { { "id", 7 } } })));
    AddFriendViewModel model(container);
    // The limit counts UTF-16 units, not characters. Each emoji takes two units, so 40 + 16 × 2 =
    // 72 is refused although only 56 characters were typed.
    const QString astral = QString(40, QChar(u'x')) + QString::fromUtf8("😀").repeated(16); // 56 characters, 72 units
    const struct {
        const char *name;
        QString typed;
        QString error;
    } refused[] = {
        { "empty", QString(), AddFriendViewModel::kEmptyKeyword },
        { "blank", QStringLiteral(" \u3000 "), AddFriendViewModel::kEmptyKeyword },
        { "65 characters", QString(65, QChar(u'1')), AddFriendViewModel::kLongKeyword },
        { "over 64 UTF-16 units", astral, AddFriendViewModel::kLongKeyword },
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        // A refused text leaves an error on the field and starts no search. The blank row contains
        // an ideographic space, so trimming has to cover more than ASCII spaces.
        EXPECT_FALSE(model.search(row.typed));
        EXPECT_EQ(model.state().fieldError, row.error);
        EXPECT_FALSE(model.state().keyword);
    }
    model.clearFieldError();
    EXPECT_TRUE(model.state().fieldError.isEmpty());
    EXPECT_TRUE(net.server.requests().isEmpty());

    EXPECT_TRUE(model.search(QStringLiteral(" +8613800138000 ")));
    const std::shared_ptr<PagedStore> store = model.searchResults();
    ASSERT_TRUE(store);
    runTask(store->reloadFirstPageSettled());
    ASSERT_EQ(sent(kCandidates).size(), 1);
    // The surrounding spaces and the +86 prefix are gone in the query, while the state further
    // down still holds the number as typed, only trimmed.
    EXPECT_EQ(sent(kCandidates)[0].rawQuery, QStringLiteral("keyword=13800138000&limit=20"));
    EXPECT_EQ(store->count(), 1);

    // A refused text keeps the search in force; the same keyword again reads nothing new.
    EXPECT_FALSE(model.search(QString(65, QChar(u'a'))));
    EXPECT_EQ(model.state().keyword, QStringLiteral("+8613800138000"));
    EXPECT_TRUE(model.search(QStringLiteral("+8613800138000")));
    // The same store object proves that repeating the keyword did not start a new search. The
    // accepted text also clears the error left by the refused one.
    EXPECT_EQ(model.searchResults(), store);
    EXPECT_TRUE(model.state().fieldError.isEmpty());
    // Gives a stray request the chance to go out before the requests are counted.
    drainEvents();
    EXPECT_EQ(sent(kCandidates).size(), 1);

    model.clearSearch();
    EXPECT_FALSE(model.state().keyword);
    EXPECT_FALSE(model.searchResults());
}

TEST_F(AddFriendViewModelTest, TheRouteKeywordIsUsedUncheckedAndAFailedSearchSaysWhy)
{
    // A blank route keyword counts as no keyword at all, so no search is started and no field
    // error is needed.
    AddFriendViewModel blank(container, QStringLiteral("   "));
    EXPECT_FALSE(blank.state().keyword);

    // 70 characters would be refused by search(), but the constructor accepts them and creates a
    // store. Its first page then fails before any request is sent, so there is no server answer to
    // explain it and the fixed text is shown.
    AddFriendViewModel tooLong(container, QString(70, QChar(u'a')));
    ASSERT_TRUE(tooLong.searchResults());
    runTask(tooLong.searchResults()->reloadFirstPageSettled());
    ASSERT_TRUE(tooLong.searchResults()->firstPageFailed());
    EXPECT_EQ(AddFriendViewModel::sectionErrorText(tooLong.searchResults()->firstPageError()),
        AddFriendViewModel::kSectionFailed);
    EXPECT_TRUE(net.server.requests().isEmpty());

    net.server.on(QStringLiteral("GET"), kCandidates,
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务暂时不可用" }, { "data", nullptr } }));
    AddFriendViewModel failing(container, QStringLiteral(" mobai "));
    runTask(failing.searchResults()->reloadFirstPageSettled());
    ASSERT_TRUE(failing.searchResults()->firstPageFailed());
    EXPECT_EQ(sent(kCandidates)[0].rawQuery, QStringLiteral("keyword=mobai&limit=20"));
    // Here the server did answer, so the text has to differ from the fixed one. Its exact wording
    // is left open.
    const QString text = AddFriendViewModel::sectionErrorText(failing.searchResults()->firstPageError());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_NE(text, AddFriendViewModel::kSectionFailed);
}

TEST_F(AddFriendViewModelTest, RecommendationsAskForTwentyAndPageOnTheirCursor)
{
    Json first = Json::array();
    for (int id = 1; id <= 20; ++id)
        first.push_back(Json { { "id", id }, { "recommendation_label", "可能感兴趣的人" } });
    net.server.on(QStringLiteral("GET"), kRecommendations, [first](const RecordedRequest &request) {
        // The presence of a cursor in the query picks the page: the first request has none and
        // gets ids 1 to 20 with the cursor "p2".
        if (request.rawQuery.contains(QStringLiteral("cursor=")))
            return candidates(Json::array({ Json { { "id", 21 } }, Json { { "id", 3 } } }));
        return candidates(first, "p2");
    });
    AddFriendViewModel model(container);
    const std::shared_ptr<PagedStore> store = model.recommendations();
    runTask(store->reloadFirstPageSettled());
    EXPECT_EQ(store->count(), 20);
    runTask(store->moreSettled());
    // The second page brings 21 and 3. Person 3 is already in the store, so 20 + 2 - 1 = 21.
    EXPECT_EQ(store->count(), 21); // a repeated person is kept once
    ASSERT_EQ(sent(kRecommendations).size(), 2);
    EXPECT_EQ(sent(kRecommendations)[0].rawQuery, QStringLiteral("limit=20"));
    EXPECT_EQ(sent(kRecommendations)[1].rawQuery, QStringLiteral("cursor=p2&limit=20"));
    // The second page ended with a null cursor, so there is nothing further to ask for.
    EXPECT_FALSE(store->nextCursor());
}

TEST_F(AddFriendViewModelTest, TheButtonFollowsTheShownStateAndTheBusyMark)
{
    // The busy mark wins over the state, as the two "none" rows show. A state without a label of
    // its own, such as "blocked", falls back to the "添加" label but with the flag off, so the label
    // alone does not tell the two apart.
    const struct {
        const char *state;
        bool busy;
        FriendCandidateButton button;
    } rows[] = {
        { "none", true, { QStringLiteral("处理中"), false } },
        { "outgoing_pending", false, { QStringLiteral("已申请"), false } },
        { "incoming_pending", false, { QStringLiteral("同意"), true } },
        { "incoming_view", false, { QStringLiteral("查看申请"), true } },
        { "friend", false, { QStringLiteral("已是好友"), false } },
        { "none", false, { QStringLiteral("添加"), true } },
        { "blocked", false, { QStringLiteral("添加"), false } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(AddFriendViewModel::buttonFor(QString::fromLatin1(row.state), row.busy), row.button);
    }
}

TEST_F(AddFriendViewModelTest, ARequestIsSentOnlyWithAMessageAndMarksTheCandidateAsAsked)
{
    net.server.on(QStringLiteral("POST"), kRequests, FakeResponse::envelope(Json { { "id", 90 } }));
    AddFriendViewModel model(container);
    const FriendCandidate person = candidate(7, "none");

    // Cancelled: nothing sent, the button still reads "添加". A second tap while the dialog is open does nothing.
    int asked = 0;
    // The candidate is marked busy before the asker runs. The press inside the asker must
    // therefore return at once without opening a second dialog; otherwise the counter would reach
    // 2.
    runTask(model.pressCandidate(person, [&](FriendCandidate c) -> QCoro::Task<std::optional<QString>> {
        ++asked;
        EXPECT_TRUE(model.state().busy.contains(7));
        EXPECT_EQ(model.buttonOf(c).label, QStringLiteral("处理中"));
        co_await model.pressCandidate(c, answer(QStringLiteral("again"), &asked));
        co_return std::nullopt;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(sent(kRequests).isEmpty());
    EXPECT_EQ(model.buttonOf(person).label, QStringLiteral("添加"));
    EXPECT_FALSE(model.state().busy.contains(7));

    // An empty message still sends the request, but the body leaves out "request_message" instead
    // of sending it empty.
    runTask(model.pressCandidate(person, answer(QString())));
    ASSERT_EQ(sent(kRequests).size(), 1);
    EXPECT_EQ(sent(kRequests)[0].body, QByteArray(R"({"user_id":7})"));
    const QByteArray firstKey = sent(kRequests)[0].header("Idempotency-Key");
    EXPECT_EQ(firstKey.size(), 36);
    // The candidate passed in still says "none". The model remembers the new state by itself and
    // puts it before the one in the candidate, so a list that has not been reloaded shows the
    // right button.
    EXPECT_EQ(model.relationshipOf(person), QStringLiteral("outgoing_pending"));
    EXPECT_EQ(model.buttonOf(person), (FriendCandidateButton { QStringLiteral("已申请"), false }));
    EXPECT_EQ(model.state().toast, AddFriendViewModel::kRequestSent);
    // Asked already: a further tap does nothing.
    runTask(model.pressCandidate(person, answer(QStringLiteral("hi"), &asked)));
    EXPECT_EQ(sent(kRequests).size(), 1);

    // A different person is needed, because the first one is now pending and further presses are
    // ignored.
    const FriendCandidate other = candidate(8, "none");
    runTask(model.pressCandidate(other, answer(QStringLiteral("  你好，我想添加你为好友  "))));
    ASSERT_EQ(sent(kRequests).size(), 2);
    // The message is trimmed before it is sent, and a new request gets its own idempotency key.
    EXPECT_EQ(sent(kRequests)[1].body, QByteArray(R"({"user_id":8,"request_message":"你好，我想添加你为好友"})"));
    EXPECT_NE(sent(kRequests)[1].header("Idempotency-Key"), firstKey);
}

TEST_F(AddFriendViewModelTest, AFailedRequestSaysWhyAndKeepsTheStateItHad)
{
    // The HTTP status is 200, so the failure has to be recognised from the code in the envelope.
    // The server's message becomes the toast.
    net.server.on(QStringLiteral("POST"), kRequests,
        FakeResponse::json(200, Json { { "code", 40302 }, { "message", "对方已将你加入黑名单" }, { "data", nullptr } }));
    AddFriendViewModel model(container);
    const FriendCandidate person = candidate(7, "none");
    runTask(model.pressCandidate(person, answer(QStringLiteral("hi"))));
    EXPECT_EQ(model.state().toast, QStringLiteral("对方已将你加入黑名单"));
    EXPECT_EQ(model.buttonOf(person).label, QStringLiteral("添加"));
    EXPECT_FALSE(model.state().busy.contains(7));

    // Refused by the repository before sending: the fixed text.
    runTask(model.pressCandidate(person, answer(QString(241, QChar(u'字')))));
    EXPECT_EQ(model.state().toast, AddFriendViewModel::kRequestFailed);
    EXPECT_EQ(sent(kRequests).size(), 1);
}

TEST_F(AddFriendViewModelTest, AnIncomingRequestIsAcceptedFromTheTileAndFailuresSayOnlyThatItFailed)
{
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests/31/decisions"),
        FakeResponse::envelope(Json { { "id", 31 }, { "status", "accepted" } }));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests/32/decisions"),
        FakeResponse::json(409, Json { { "code", 40901 }, { "message", "申请已处理" }, { "data", nullptr } }));
    AddFriendViewModel model(container);

    // Without a request id nothing happens.
    runTask(model.pressCandidate(candidate(5, "incoming_pending"), answer(QStringLiteral("x"))));
    EXPECT_TRUE(net.server.requests().isEmpty());

    const FriendCandidate person = candidate(6, "incoming_pending", 31);
    EXPECT_EQ(model.buttonOf(person).label, QStringLiteral("同意"));
    // An empty asker is enough, since accepting sends a decision and does not ask for a message.
    runTask(model.pressCandidate(person, {}));
    ASSERT_EQ(sent(QStringLiteral("/api/v1/friend_requests/31/decisions")).size(), 1);
    const RecordedRequest decision = sent(QStringLiteral("/api/v1/friend_requests/31/decisions"))[0];
    EXPECT_EQ(decision.body, QByteArray(R"({"decision":"accept"})"));
    EXPECT_FALSE(decision.header("Idempotency-Key").isEmpty());
    EXPECT_EQ(model.buttonOf(person), (FriendCandidateButton { QStringLiteral("已是好友"), false }));
    EXPECT_EQ(model.state().toast, AddFriendViewModel::kAccepted);
    // A successful acceptance synchronizes the friend relationships once. The failed one below
    // leaves the counter at 1.
    EXPECT_EQ(synchronized, 1);

    const FriendCandidate stale = candidate(9, "incoming_pending", 32);
    runTask(model.pressCandidate(stale, {}));
    // Unlike a failed friend request, a failed acceptance shows the fixed text and not the
    // server's message. The button keeps its label, so the user can press it again.
    EXPECT_EQ(model.state().toast, AddFriendViewModel::kAcceptFailed);
    EXPECT_EQ(model.buttonOf(stale).label, QStringLiteral("同意"));
    EXPECT_EQ(synchronized, 1);
}

} // namespace
