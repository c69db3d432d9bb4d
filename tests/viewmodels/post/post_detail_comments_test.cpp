/*
 * Drives the comment list of one post page against scripted HTTP answers and checks both what it
 * shows and what it sends. A test registers its routes first, then calls `open()`, which builds
 * the page and pumps events until the post and the first comments have left loading; the actions
 * then run through `runTask` on the controller the page owns. Results are read from the
 * controller's snapshot, from the requests the server recorded and from the scripted prompts.
 * Started but unfinished tasks combined with delayed answers let some tests look at the state
 * while a request is still running.
 */
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include "post_detail_fixture.h"

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runTask;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

// Keeps order and repeats, so comparing with a literal list checks sorting and duplicate removal
// as well as membership.
QList<qint64> commentIds(const QList<CommentItem> &comments)
{
    QList<qint64> ids;
    for (const CommentItem &comment : comments)
        ids << comment.id;
    return ids;
}

class PostDetailCommentsTest : public PostDetailFixture {
protected:
    std::unique_ptr<PostDetailPageState> page;

    // Destroys the page while the container, the prompts and the server of the base fixture still
    // exist.
    void TearDown() override { page.reset(); }

    // The parameter hides the member `page` here; the lambda captures a copy of the JSON, so the
    // caller's value need not outlive the call.
    void serveFirstPage(const Json &page)
    {
        net.server.on(QStringLiteral("GET"), commentsPath(5), [page](const RecordedRequest &request) {
            if (request.query.isEmpty())
                return FakeResponse::envelope(page);
            // A read with a query, such as a further page or a thread's replies, fails. A test
            // that pages has to register its own handler for this path, and the later registration
            // takes over.
            return FakeResponse::json(500, Json::object());
        });
    }

    // Serves the post and the view event itself, but not the comments, so their route must be in
    // place before this call. `remaining` is the distance to the list end that the probe reports:
    // the default 10000 keeps automatic paging quiet, while 0 puts the viewer at the end and
    // starts it.
    void open(PostDetailArgs args = {5, std::nullopt, false}, std::optional<qreal> remaining = 10000)
    {
        net.server.on(QStringLiteral("GET"), postPath(args.postId), FakeResponse::envelope(postJson(args.postId)));
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/%1/view-events").arg(args.postId),
            FakeResponse::envelope(Json::object()));
        page = std::make_unique<PostDetailPageState>(container, args, prompts);
        // Installed before `runUntil` pumps events, so the answer to the first read already meets
        // this probe.
        comments()->setRemainingExtentProbe([remaining] { return remaining; });
        // Both loads have to end, because they finish in no fixed order. A failed load ends the
        // wait too, so tests still assert on the content.
        runUntil([this] {
            return !comments()->state().loadingComments && page->state().status != PostDetailSnapshot::Status::loading;
        });
    }

    // Valid only after `open()`, since `page` is null before it.
    [[nodiscard]] PostCommentsController *comments() const { return page->comments(); }
    [[nodiscard]] const PostCommentsSnapshot &shown() const { return comments()->state(); }
};

// Three pages arrive without any call that asks for more. Page one brings 1 and 3, page two brings
// 2 and repeats 3, page three brings 0. The merged list is 3, 2, 1, 0: newest first by creation
// minute, with the repeated 3 held once. The count 42 comes with the first page and survives the
// later pages, which carry none.
TEST_F(PostDetailCommentsTest, PagesContinueByThemselvesWhileTheListEndIsNear)
{
    net.server.on(QStringLiteral("GET"), commentsPath(5), [](const RecordedRequest &request) {
        const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
        if (!cursor)
            return FakeResponse::envelope(pageJson(Json::array({commentJson(1, 1), commentJson(3, 3)}), QStringLiteral("c1"), true, 42));
        if (*cursor == QLatin1String("c1"))
            return FakeResponse::envelope(pageJson(Json::array({commentJson(2, 2), commentJson(3, 3)}), QStringLiteral("c2"), true));
        return FakeResponse::envelope(pageJson(Json::array({commentJson(0, 0)}), std::nullopt, false));
    });
    open({5, std::nullopt, false}, 0);
    runUntil([this] { return !shown().hasMore && !shown().loadingMore; });
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {3, 2, 1, 0}));
    EXPECT_EQ(shown().commentCountOverride, 42);
    EXPECT_FALSE(shown().moreError);
    // Gives a surplus fourth read the time to show up before the requests are counted.
    testsupport::runUntilSettled();
    const QList<RecordedRequest> reads = sent(QStringLiteral("GET"), commentsPath(5));
    ASSERT_EQ(reads.size(), 3) << "paging stops after the last page";
    EXPECT_EQ(reads.at(1).rawQuery, QStringLiteral("cursor=c1"));
    EXPECT_EQ(reads.at(2).rawQuery, QStringLiteral("cursor=c2"));
    ASSERT_TRUE(page->state().post);
    EXPECT_EQ(page->state().post->commentCount, 42) << "the first page's count replaces the post's";
}

// Covers two ways in which a page fails to advance while claiming more: it holds nothing new, or
// it names the cursor it was asked with. Either one sets `moreError` and leaves the list
// untouched. A final page is accepted even without new items, because the paging ends there
// anyway.
TEST_F(PostDetailCommentsTest, APageThatDoesNotAdvanceStopsPagingUntilRetried)
{
    int further = 0;
    net.server.on(QStringLiteral("GET"), commentsPath(5), [&further](const RecordedRequest &request) {
        if (!request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(pageJson(Json::array({commentJson(1, 1)}), QStringLiteral("c1"), true));
        // Counts only reads with a cursor, so the first page is left out and the value tells which
        // paging attempt is being answered.
        ++further;
        if (further == 1) // all items known, still claiming more
            return FakeResponse::envelope(pageJson(Json::array({commentJson(1, 1)}), QStringLiteral("c9"), true));
        if (further == 2) // the cursor it was asked with
            return FakeResponse::envelope(pageJson(Json::array({commentJson(2, 2)}), QStringLiteral("c1"), true));
        // The last page merges even when it only repeats.
        return FakeResponse::envelope(pageJson(Json::array({commentJson(1, 1)}), std::nullopt, false));
    });
    open({5, std::nullopt, false}, 0);
    runUntil([this] { return shown().moreError.has_value(); });
    EXPECT_EQ(*shown().moreError, QStringLiteral("评论分页游标没有向前推进"));
    // The probe still reports 0 here, so without the block the controller would keep asking;
    // `further` staying at 1 shows that it waits for a retry.
    testsupport::runUntilSettled();
    EXPECT_EQ(further, 1) << "a stuck page blocks automatic paging";

    runTask(comments()->retryMoreComments());
    EXPECT_EQ(*shown().moreError, QStringLiteral("评论分页游标没有向前推进"));
    // Comment 2 came with the page that repeated its cursor. It is missing here because a rejected
    // page is dropped whole, its new items included.
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {1}));
    runTask(comments()->retryMoreComments());
    // The third attempt returns no cursor and no more pages, which clears the error and ends
    // paging although comment 1 was known already.
    EXPECT_FALSE(shown().moreError);
    EXPECT_FALSE(shown().hasMore);
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {1}));
}

// Root 12 arrives with replies 20 and 21 of 5 and the cursor r1. Opening the thread asks for more
// and gets a 503, which marks the thread as failed but leaves it expanded. The next attempt merges
// 21 and 22 into 20, 21, 22: replies run oldest first, unlike the top level.
TEST_F(PostDetailCommentsTest, AThreadPagesOnItsOwnAndKeepsWhatItHolds)
{
    Json root = commentJson(12, 5, 5,
        Json {{"reply_count", 5}, {"replies", Json::array({commentJson(20, 6), commentJson(21, 7)})},
            {"replies_next_cursor", "r1"}, {"replies_has_more", true}});
    serveFirstPage(pageJson(Json::array({root})));
    int replyReads = 0;
    // Takes the place of the handler registered just above. The `parent_id` query separates a
    // thread read from a read of the top-level list on the same path.
    net.server.on(QStringLiteral("GET"), commentsPath(5), [&](const RecordedRequest &request) {
        if (!request.queryValue(QStringLiteral("parent_id")))
            return FakeResponse::envelope(pageJson(Json::array({root})));
        ++replyReads;
        if (replyReads == 1)
            return FakeResponse::json(503, Json::object());
        return FakeResponse::envelope(pageJson(Json::array({commentJson(21, 7), commentJson(22, 8)}), std::nullopt, false));
    });
    open();
    runTask(comments()->toggleReplies(12));
    EXPECT_TRUE(shown().expandedThreadIds.contains(12));
    EXPECT_TRUE(shown().failedReplyIds.contains(12));
    runTask(comments()->loadMoreReplies(12));
    EXPECT_FALSE(shown().failedReplyIds.contains(12));
    ASSERT_EQ(shown().comments.size(), 1);
    EXPECT_EQ(commentIds(shown().comments.first().replies), (QList<qint64> {20, 21, 22}));
    // The server's flag decides, not the count: three replies are held against a `reply_count` of
    // 5, and still nothing more is offered.
    EXPECT_FALSE(shown().comments.first().repliesHasMore);
    const QList<RecordedRequest> reads = sent(QStringLiteral("GET"), commentsPath(5));
    // The failed attempt did not use up the cursor, so the retry continues from r1.
    EXPECT_EQ(reads.last().rawQuery, QStringLiteral("parent_id=12&cursor=r1"));

    // The first call collapses the thread, the second expands it again.
    runTask(comments()->toggleReplies(12));
    runTask(comments()->toggleReplies(12));
    EXPECT_EQ(replyReads, 2) << "expanding again does not reload what the thread holds";
}

// The page opens on comment 40, which is a reply and not in the first page. The context answer
// supplies its root 12 and the target itself; 40 goes under 12 by its `parent_id`, before 41
// because minute 2 precedes minute 3. Root 12 from minute 1 sorts after 30 from minute 9.
TEST_F(PostDetailCommentsTest, TheFocusedReplyJoinsItsRootAndIsHighlighted)
{
    serveFirstPage(pageJson(Json::array({commentJson(30, 9)})));
    Json root = commentJson(12, 1, 5, Json {{"reply_count", 1}, {"replies", Json::array({commentJson(41, 3)})}});
    net.server.on(QStringLiteral("GET"), commentsPath(5) + QStringLiteral("/40/context"),
        FakeResponse::envelope(Json {{"available", true}, {"root_comment", root},
            {"target_comment", commentJson(40, 2, 5, Json {{"parent_id", 12}})}}));
    open({5, 40, false});
    // `open()` does not wait for the context request, so the highlight needs a wait of its own.
    runUntil([this] { return shown().highlightedCommentId.has_value(); });
    EXPECT_EQ(*shown().highlightedCommentId, 40);
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {30, 12}));
    EXPECT_EQ(commentIds(shown().comments.at(1).replies), (QList<qint64> {40, 41}));
    // The server said 1, but 40 and 41 are both held after the merge, so the count is raised to 2.
    EXPECT_EQ(shown().comments.at(1).replyCount, 2) << "the count grows to the replies held";
    EXPECT_TRUE(shown().expandedThreadIds.contains(12));
    EXPECT_EQ(shown().revealHighlightRequest, 1u);

    // A reload does not ask for the context again.
    runTask(comments()->loadComments(true));
    EXPECT_EQ(sent(QStringLiteral("GET"), commentsPath(5) + QStringLiteral("/40/context")).size(), 1);
}

// The answer carries a root and a target in spite of `available` being false. Neither may reach
// the list: the flag outranks the data beside it.
TEST_F(PostDetailCommentsTest, AnUnavailableFocusedCommentOnlyTellsSo)
{
    serveFirstPage(pageJson(Json::array({commentJson(30, 9)})));
    net.server.on(QStringLiteral("GET"), commentsPath(5) + QStringLiteral("/40/context"),
        FakeResponse::envelope(Json {{"available", false}, {"root_comment", commentJson(12, 1)},
            {"target_comment", commentJson(40, 2)}}));
    open({5, 40, false});
    runUntil([this] { return !prompts.toasts.isEmpty(); });
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("该评论已删除或不可用"));
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {30}));
    EXPECT_FALSE(shown().highlightedCommentId);
}

// Five sends of the same text, in order: no answer, 502, refusal, 503, success. Sends one to three
// share a key because the outcome of the first two is unknown and a repeat must be recognisable as
// the same send. The refusal is a definite answer, so send four has a new key, and the reply
// target set before send five changes the input and with it the key again.
TEST_F(PostDetailCommentsTest, ASendKeepsItsKeyUntilTheInputChangesOrIsRefused)
{
    serveFirstPage(pageJson(Json::array({commentJson(12, 1)}), std::nullopt, false, 7));
    int attempts = 0;
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"), [&attempts](const RecordedRequest &) {
        ++attempts;
        if (attempts == 1)
            return FakeResponse::never();
        if (attempts == 2)
            return FakeResponse::json(502, Json::object());
        // A refusal can come with HTTP 200; the non-zero `code` in the envelope marks it, and its
        // message is what the toast shows.
        if (attempts == 3)
            return FakeResponse::json(200, Json {{"code", 42201}, {"message", "评论过于频繁"}, {"data", nullptr}});
        if (attempts == 4)
            return FakeResponse::json(503, Json::object());
        return FakeResponse::envelope(commentJson(50, 30, 77, Json {{"parent_id", 12}}));
    });
    open();
    comments()->setComposerText(QStringLiteral("  你好  "));
    runTask(comments()->submitComment()); // times out
    EXPECT_EQ(prompts.toasts.last().second, PostDetailToastType::error);
    EXPECT_EQ(shown().composerText, QStringLiteral("  你好  ")) << "a failed send keeps the text";
    runTask(comments()->submitComment()); // 502
    runTask(comments()->submitComment()); // refused
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("评论过于频繁"));
    runTask(comments()->submitComment()); // the same text after a refusal
    // The text stays as it was, so the reply target alone accounts for the new key of the fifth
    // send.
    comments()->startReply(12);
    runTask(comments()->submitComment());

    const QList<RecordedRequest> posts = sent(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"));
    ASSERT_EQ(posts.size(), 5);
    // The surrounding spaces are trimmed for the request only; the composer keeps them after a
    // failure.
    EXPECT_EQ(posts.at(0).body, QByteArray(R"({"content":"你好"})"));
    EXPECT_EQ(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"))
        << "a retry after a time-out or a 5xx keeps the key";
    EXPECT_EQ(posts.at(1).header("Idempotency-Key"), posts.at(2).header("Idempotency-Key"));
    EXPECT_NE(posts.at(2).header("Idempotency-Key"), posts.at(3).header("Idempotency-Key")) << "a refusal makes a new one";
    EXPECT_NE(posts.at(3).header("Idempotency-Key"), posts.at(4).header("Idempotency-Key")) << "so does a new reply target";
    EXPECT_EQ(posts.at(4).body, QByteArray(R"({"content":"你好","reply_to_comment_id":12})"));

    EXPECT_TRUE(shown().composerText.isEmpty());
    EXPECT_FALSE(shown().replyTarget);
    // The new comment names 12 as its parent, so it goes into that thread and not to the top of
    // the list.
    EXPECT_EQ(commentIds(shown().comments.first().replies), (QList<qint64> {50}));
    EXPECT_EQ(shown().comments.first().replyCount, 1);
    EXPECT_TRUE(shown().expandedThreadIds.contains(12));
    // The first page said 7 and one successful send adds 1. The four failed ones leave the count
    // alone, and the post follows with the same 8.
    EXPECT_EQ(shown().commentCountOverride, 8);
    EXPECT_EQ(page->state().post->commentCount, 8);
}

// A 2xx whose comment cannot be read may have created the comment: the text stays, and sending it again keeps
// the key, so the server can answer the first comment instead of posting a second one. A refusal does not.
TEST_F(PostDetailCommentsTest, AnAnswerThatCannotBeReadKeepsTheKeyAndARefusalDoesNot)
{
    // One row per first answer. `keepsKey` says whether the second send has to repeat the key of
    // the first.
    struct Case {
        const char *name;
        FakeResponse first;
        bool keepsKey;
    };
    const QList<Case> cases {
        {"a body that is no JSON", FakeResponse::raw(200, QByteArrayLiteral("<html>ok</html>")), true},
        {"data that is no object", FakeResponse::envelope(Json::array({1})), true},
        {"a comment whose replies are no list", FakeResponse::envelope(commentJson(50, 30, 77, Json {{"replies", "x"}})), true},
        {"an envelope that is no object", FakeResponse::json(200, Json::array()), true},
        {"a 504", FakeResponse::json(504, Json::object()), true},
        {"a refusal in the envelope", FakeResponse::json(200, Json {{"code", 42201}, {"message", "评论过于频繁"}, {"data", nullptr}}), false},
        {"a 422", FakeResponse::json(422, Json {{"code", 42202}, {"message", "内容不合规"}}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with no routes and no recorded requests, so the expected two posts are
        // those of this round. `prompts` is not emptied, which is why only its last toast is
        // checked.
        net.server.clear();
        serveFirstPage(pageJson(Json::array({commentJson(12, 1)}), std::nullopt, false, 7));
        int attempts = 0;
        const FakeResponse first = c.first;
        // The first send gets the answer of the row, the second a readable comment, so each row
        // ends with a success.
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"), [&attempts, first](const RecordedRequest &) {
            return ++attempts == 1 ? first : FakeResponse::envelope(commentJson(50, 30, 77, Json {{"content", "你好"}}));
        });
        open();
        comments()->setComposerText(QStringLiteral("你好"));
        runTask(comments()->submitComment());
        EXPECT_EQ(prompts.toasts.last().second, PostDetailToastType::error);
        EXPECT_EQ(shown().composerText, QStringLiteral("你好")) << "the text stays for another try";
        EXPECT_FALSE(shown().submitting);
        EXPECT_TRUE(commentIds(shown().comments) == QList<qint64> {12}) << "nothing shown before an answer is read";
        runTask(comments()->submitComment());

        const QList<RecordedRequest> posts = sent(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"));
        ASSERT_EQ(posts.size(), 2);
        EXPECT_FALSE(posts.at(0).header("Idempotency-Key").isEmpty());
        EXPECT_EQ(posts.at(0).header("Idempotency-Key") == posts.at(1).header("Idempotency-Key"), c.keepsKey);
        // Comment 50 is from minute 30 and 12 from minute 1, so the new one stands first, and once
        // only.
        EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {50, 12}));
        EXPECT_TRUE(shown().composerText.isEmpty());
        // The page goes before the next round clears the server and builds another one.
        page.reset();
    }
}

// The 503 would let an unchanged text keep its key, so the difference between the two keys comes
// from the edit alone.
TEST_F(PostDetailCommentsTest, AnEditedTextGetsANewKeyAndOverlongTextsAreRefused)
{
    serveFirstPage(pageJson(Json::array()));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"), FakeResponse::json(503, Json::object()));
    open();
    comments()->setComposerText(QStringLiteral("第一版"));
    runTask(comments()->submitComment());
    comments()->setComposerText(QStringLiteral("第二版"));
    runTask(comments()->submitComment());
    const QList<RecordedRequest> posts = sent(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"));
    ASSERT_EQ(posts.size(), 2);
    EXPECT_NE(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"));

    // 999 characters outside the basic plane are 1998 UTF-16 units.
    QString wide;
    for (int i = 0; i < 999; ++i)
        wide += QString::fromUcs4(U"\U0001F600", 1);
    // The limit of 1000 is measured in UTF-16 units, so these 999 characters count as 1998 and are
    // refused.
    comments()->setComposerText(wide);
    runTask(comments()->submitComment());
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("评论不能超过 1000 字"));
    comments()->setComposerText(QStringLiteral("   "));
    runTask(comments()->submitComment());
    // Still the two earlier posts: neither the overlong text nor the blank one reached the server.
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments")).size(), 2);
}

// Reply 20 is liked with success and root 12 with a failure. The delay of 150 leaves a window in
// which the request is out and the comment must look unchanged; the id in `likingCommentIds` marks
// that window and also turns away a second tap.
TEST_F(PostDetailCommentsTest, ALikeShowsOnlyTheServersAnswerAndOnlyOnThatComment)
{
    Json root = commentJson(12, 1, 5, Json {{"like_count", 3}, {"replies", Json::array({commentJson(20, 2, 5, Json {{"parent_id", 12}})})}});
    serveFirstPage(pageJson(Json::array({root})));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/comments/20/like"),
        FakeResponse::envelope(Json {{"is_liked", true}, {"changed", true}, {"projection_pending", false}, {"like_count", 9}})
            .withDelay(150));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/comments/12/like"), FakeResponse::json(500, Json::object()));
    open();
    auto liking = comments()->toggleCommentLike(20);
    runUntil([this] { return shown().likingCommentIds.contains(20); });
    EXPECT_FALSE(comments()->findComment(20)->isLiked) << "nothing is shown before the answer";
    runTask(comments()->toggleCommentLike(20)); // ignored while one runs
    // The first call is still held in `liking` and is run to its end here; its result belongs to
    // comment 20 alone.
    runTask(std::move(liking));
    EXPECT_TRUE(comments()->findComment(20)->isLiked);
    // The count is the 9 from the answer, not the old count plus one.
    EXPECT_EQ(comments()->findComment(20)->likeCount, 9);
    EXPECT_FALSE(comments()->findComment(12)->isLiked);
    EXPECT_EQ(comments()->findComment(12)->likeCount, 3);
    EXPECT_EQ(sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/comments/20/like")).size(), 1);

    // With a 500 nothing has to be rolled back, as nothing was shown early. The id must still
    // leave `likingCommentIds`, or the comment could not be liked again.
    runTask(comments()->toggleCommentLike(12));
    EXPECT_FALSE(comments()->findComment(12)->isLiked);
    EXPECT_EQ(prompts.toasts.last().second, PostDetailToastType::error);
    EXPECT_TRUE(shown().likingCommentIds.isEmpty());
}

// The same menu call leads to a deletion for comment 9, written by the signed-in user 77, and to a
// report for comment 8, written by user 5.
TEST_F(PostDetailCommentsTest, OwnCommentsAreDeletedAndOthersReported)
{
    int reads = 0;
    net.server.on(QStringLiteral("GET"), commentsPath(5), [&reads](const RecordedRequest &) {
        ++reads;
        Json items = Json::array({commentJson(8, 1, 5)});
        // Comment 9 is served on the first read only, so a reload after the deletion would not
        // bring it back.
        if (reads == 1)
            items.push_back(commentJson(9, 2, 77));
        return FakeResponse::envelope(pageJson(items));
    });
    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/comment/9"), FakeResponse::envelope(nullptr));
    open();
    comments()->startReply(9);
    // A declined confirmation must stop before the request; the prompt itself is still recorded,
    // hence two confirmations but one DELETE.
    prompts.confirmAnswer = false;
    runTask(comments()->openCommentMenu(9));
    EXPECT_TRUE(sent(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/comment/9")).isEmpty());
    prompts.confirmAnswer = true;
    runTask(comments()->openCommentMenu(9));
    EXPECT_EQ(prompts.confirmations, (QStringList {QStringLiteral("删除这条评论？"), QStringLiteral("删除这条评论？")}));
    EXPECT_EQ(sent(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/comment/9")).size(), 1);
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {8}));
    EXPECT_FALSE(shown().replyTarget) << "the deleted comment was the reply target";
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("评论已删除"));
    EXPECT_TRUE(shown().deletingCommentIds.isEmpty());

    runTask(comments()->openCommentMenu(8));
    EXPECT_EQ(prompts.reports, QStringList {QStringLiteral("comment:8:举报评论")});
    EXPECT_EQ(prompts.toasts.last(), qMakePair(QStringLiteral("举报已提交，平台会尽快处理"), PostDetailToastType::success));
}

// A like is still running when user 88 signs in. The list is read again for the new session, and
// the late answer must neither touch it, nor leave 12 marked as being liked, nor raise a toast.
TEST_F(PostDetailCommentsTest, AnswersOfAnEarlierSessionChangeNothing)
{
    Json first = pageJson(Json::array({commentJson(12, 1)}));
    serveFirstPage(first);
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/comments/12/like"),
        FakeResponse::envelope(Json {{"is_liked", true}, {"changed", true}}).withDelay(200));
    open();
    auto liking = comments()->toggleCommentLike(12);
    runUntil([this] { return shown().likingCommentIds.contains(12); });
    // Replaced before the sign-in, so the reload it triggers already finds the new account's page.
    serveFirstPage(pageJson(Json::array({commentJson(70, 1, 88)})));
    signIn(QStringLiteral("88"));
    runUntil([this] { return !shown().loadingComments && !shown().comments.isEmpty(); });
    // Waits for the old like to finish, otherwise the checks below could pass before its answer
    // had arrived.
    runTask(std::move(liking));
    EXPECT_EQ(commentIds(shown().comments), (QList<qint64> {70}));
    EXPECT_FALSE(comments()->findComment(70)->isLiked);
    EXPECT_TRUE(shown().likingCommentIds.isEmpty());
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

} // namespace
