/*
 * Checks the comment section in three layers: the list model that turns a thread into rows, the
 * delegate that answers what lies under a point, and the composer with its send button. Content
 * goes into the model or view as one whole through setContent, and the rows follow from it. The
 * delegate tests show a real view and search a row for a hit area, so they need no pixel positions
 * written down.
 */
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_delegate.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/post/post_comment_style.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QToolButton>

namespace {

CommentItem viewComment(qint64 id, qint64 authorId = 5)
{
    CommentItem comment;
    comment.id = id;
    comment.author.id = authorId;
    comment.author.displayName = QStringLiteral("用户%1").arg(authorId);
    comment.content = QStringLiteral("内容");
    return comment;
}

// The state decides whether a deleted reply still counts as shown; see author_deleted and
// temporarily_hidden in the cases below.
CommentItem viewDeleted(qint64 id, std::optional<QString> state)
{
    CommentItem comment = viewComment(id);
    comment.isDeleted = true;
    comment.presentationState = std::move(state);
    return comment;
}

QList<PostCommentRow::Kind> rowKinds(const PostCommentListModel &model)
{
    QList<PostCommentRow::Kind> kinds;
    for (int i = 0; i < model.rowCount(); ++i)
        kinds << model.rowAt(i).kind;
    return kinds;
}

TEST(PostCommentListModelTest, ACollapsedThreadCountsWhatItsPreviewShows)
{
    struct Case {
        const char *name;
        QList<CommentItem> replies;
        qint64 replyCount;
        bool hasMore;
        qint64 remaining;
    };
    // Remaining is the reply count less the replies that count as shown: 5 - 2 = 3. One deleted by
    // its author takes a row but is not counted, 5 - 1 = 4, while a temporarily hidden one is, 5 -
    // 2 = 3. In the last case three are loaded but the preview shows two, and 2 - 2 leaves 0.
    const QList<Case> cases {
        {"two shown", {viewComment(20), viewComment(21)}, 5, true, 3},
        {"one deleted by its author", {viewComment(20), viewDeleted(21, QStringLiteral("author_deleted"))}, 5, true, 4},
        {"one waiting for review", {viewComment(20), viewDeleted(21, QStringLiteral("temporarily_hidden"))}, 5, true, 3},
        {"more loaded than counted", {viewComment(20), viewComment(21), viewComment(22)}, 2, false, 0},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        CommentItem root = viewComment(12);
        root.replies = row.replies;
        root.replyCount = row.replyCount;
        root.repliesHasMore = row.hasMore;
        PostCommentListContent content;
        content.loading = false;
        content.comments = {root};
        PostCommentListModel model;
        model.setContent(content);
        ASSERT_EQ(rowKinds(model), (QList<PostCommentRow::Kind> {PostCommentRow::Kind::root, PostCommentRow::Kind::reply,
                                       PostCommentRow::Kind::reply, PostCommentRow::Kind::threadActions}));
        // Row 0 is the root and rows 1 and 2 the preview, so the actions are at 3. Expanding is
        // offered even with 0 remaining.
        const PostCommentRow &actions = model.rowAt(3);
        EXPECT_EQ(actions.actions, QList<PostCommentRow::ThreadAction> {PostCommentRow::ThreadAction::expand});
        EXPECT_EQ(actions.remainingReplies, row.remaining);
    }
}

TEST(PostCommentListModelTest, AnExpandedThreadOffersWhatIsLeft)
{
    CommentItem root = viewComment(12);
    root.replies = {viewComment(20), viewComment(21), viewComment(22)};
    root.repliesHasMore = true;
    root.repliesNextCursor = QStringLiteral("r1");
    PostCommentListContent content;
    content.loading = false;
    content.comments = {root};
    content.expandedThreadIds = {12};
    using Action = PostCommentRow::ThreadAction;
    PostCommentListModel model;
    model.setContent(content);
    // The root, three replies and the actions row make 5, so the actions sit at index 4 below.
    ASSERT_EQ(model.rowCount(), 5) << "all loaded replies while expanded";
    EXPECT_EQ(model.rowAt(4).actions, (QList<Action> {Action::loadMore, Action::collapse}));
    // The same content is altered step by step: a failed load turns loadMore into retry, a running
    // one leaves only collapse, and so does a thread with nothing more to load. Each change is
    // handed to the model by a new setContent.
    content.failedReplyIds = {12};
    model.setContent(content);
    EXPECT_EQ(model.rowAt(4).actions, (QList<Action> {Action::retry, Action::collapse}));
    content.failedReplyIds.clear();
    content.loadingReplyIds = {12};
    model.setContent(content);
    EXPECT_TRUE(model.rowAt(4).threadLoading);
    EXPECT_EQ(model.rowAt(4).actions, QList<Action> {Action::collapse});
    content.loadingReplyIds.clear();
    content.comments.first().repliesHasMore = false;
    model.setContent(content);
    EXPECT_EQ(model.rowAt(4).actions, QList<Action> {Action::collapse});

    // Thread 12 is still in the expanded ids; with its comment gone the list falls to the single
    // empty row.
    content.comments.clear();
    model.setContent(content);
    EXPECT_EQ(rowKinds(model), QList<PostCommentRow::Kind> {PostCommentRow::Kind::empty});
}

class PostCommentDelegateTest : public ::testing::Test {
protected:
    testsupport::FakeClock clock;
    // Declared after the clock it is built with, so it is also destroyed before it.
    PostCommentListView view {clock};

    // The default viewer 77 differs from viewComment's default author 5, so comments are someone
    // else's unless a test gives the author 77.
    void show(const QList<CommentItem> &comments, std::optional<qint64> viewer = 77)
    {
        PostCommentListContent content;
        content.loading = false;
        content.comments = comments;
        content.viewerId = viewer;
        view.resize(390, 800);
        view.setContent(content);
        view.show();
        testsupport::drainEvents();
    }

    // The first point of the row at which the delegate reports the hit.
    std::optional<QPoint> find(int row, PostCommentDelegate::Hit hit) const
    {
        const QRect rect = view.visualRect(view.commentModel()->index(row));
        // Steps of 2 px make the scan about four times shorter and still meet a rectangle of at
        // least 2 by 2 px. The rows must have been laid out by show() first, as the rect comes
        // from the view.
        for (int y = rect.top(); y <= rect.bottom(); y += 2)
            for (int x = rect.left(); x <= rect.right(); x += 2)
                if (view.commentDelegate()->hitAt(row, rect, QPoint(x, y)) == hit)
                    return QPoint(x, y);
        return std::nullopt;
    }
};

TEST_F(PostCommentDelegateTest, ADeletedCommentOffersNoActions)
{
    show({viewDeleted(8, QStringLiteral("platform_removed")), viewComment(9, 77), viewComment(10, 5)});
    using Hit = PostCommentDelegate::Hit;
    for (const Hit hit : {Hit::reply, Hit::like, Hit::menu})
        EXPECT_FALSE(find(0, hit)) << int(hit);
    // The avatar still answers, which also shows that the empty results above are not due to a row
    // without size.
    EXPECT_TRUE(find(0, Hit::avatar));
    const QRect own = view.visualRect(view.commentModel()->index(1));
    const QRect other = view.visualRect(view.commentModel()->index(2));
    EXPECT_EQ(view.commentDelegate()->toolTipAt(1, own, *find(1, Hit::menu)), QStringLiteral("删除评论"));
    EXPECT_EQ(view.commentDelegate()->toolTipAt(2, other, *find(2, Hit::menu)), QStringLiteral("举报评论"));
    EXPECT_EQ(view.commentDelegate()->toolTipAt(2, other, *find(2, Hit::like)), QStringLiteral("点赞评论"));

    QList<qint64> liked;
    QObject::connect(&view, &PostCommentListView::likeActivated, [&liked](qint64 id) { liked << id; });
    // Goes in at the point found for row 2 and comes out as the id of its comment, 10.
    view.activateAt(*find(2, Hit::like));
    EXPECT_EQ(liked, QList<qint64> {10});
}

TEST_F(PostCommentDelegateTest, AReplyToAPersonNamesThemAndLongTextsFold)
{
    CommentItem root = viewComment(12);
    CommentItem reply = viewComment(20);
    reply.replyToAuthor = FeedAuthor {7, QStringLiteral("小明"), {}, false};
    reply.content = QStringLiteral("好的");
    root.replies = {reply};
    show({root});
    EXPECT_EQ(view.commentDelegate()->commentText(view.commentModel()->rowAt(1)), QStringLiteral("回复 @小明：好的"));

    // Lines of a few characters each, one per line break.
    CommentItem four = viewComment(30);
    four.content = QStringLiteral("一\n二\n三\n四");
    CommentItem five = viewComment(31);
    five.content = QStringLiteral("一\n二\n三\n四\n五");
    show({four, five});
    // Four lines still fit, the fifth makes the text fold; the toggle area appears only with the
    // latter.
    EXPECT_FALSE(view.commentDelegate()->textExceedsFold(0, 390));
    EXPECT_TRUE(view.commentDelegate()->textExceedsFold(1, 390));
    EXPECT_FALSE(find(0, PostCommentDelegate::Hit::textToggle));
    EXPECT_TRUE(find(1, PostCommentDelegate::Hit::textToggle));
}

TEST(PostCommentComposerTest, SendFollowsTheTextAndTheSending)
{
    PostCommentComposer composer;
    composer.setText(QStringLiteral("   "));
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    composer.setText(QStringLiteral(" 好 "));
    EXPECT_TRUE(composer.sendButton()->isEnabled());
    composer.setSubmitting(true);
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    composer.setSubmitting(false);
    composer.setReplyTarget(QStringLiteral("小明"));
    EXPECT_EQ(composer.field()->placeholderText(), QStringLiteral("回复评论..."));
    composer.setReplyTarget(std::nullopt);
    EXPECT_EQ(composer.field()->placeholderText(), QStringLiteral("写下你的评论..."));

    QStringList edits;
    QObject::connect(&composer, &PostCommentComposer::textEdited, [&edits](const QString &text) { edits << text; });
    composer.field()->setPlainText(QString(1005, QLatin1Char('a')));
    ASSERT_FALSE(edits.isEmpty());
    // The last emission is checked, since an earlier one may carry the text before the cut.
    EXPECT_EQ(edits.last().size(), 1000) << "the field keeps to 1000 characters while typing";
}

} // namespace
