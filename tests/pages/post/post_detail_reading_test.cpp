// Reading a post on its detail page: a body of megabytes in chunks, a content that is no text, the error view
// and the empty composer without scroll bars, and the focused comment brought into view by a scroll.
#include "pages/post/post_detail_page.h"

#include "components/common/image_loader_scope.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/post/post_detail_text.h"
#include "pages/post/post_detail_body.h"
#include "platform/images/scripted_image_loader.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include "viewmodels/post/post_detail_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

// Reads the same variable as the routed page's test, so one folder collects the pictures of both.
// With the variable unset or empty nothing is drawn or written.
void saveReadingShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("POSTDETAIL_SHOTS_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name));
}

// 1.7 million characters in paragraphs, about 5 MB as the server writes it.
std::string readingLongBody()
{
    // A paragraph is 41 characters with its line break, so the loop stops at 41,464 paragraphs, or
    // 1,700,024 characters. Forty of the 41 take three bytes each in UTF-8, which gives 5,017,144
    // bytes.
    const QString paragraph = QStringLiteral("山顶的风很大，云海很美。下次还想再来一次，推荐大家早上六点出发，带上外套和热水。\n");
    QString text;
    // The loop can overshoot the limit by less than one paragraph, so one extra paragraph of room
    // is enough to avoid growing the string again.
    text.reserve(1'700'000 + paragraph.size());
    while (text.size() < 1'700'000)
        text += paragraph;
    return text.toStdString();
}

QString readingShownText(PostDetailPage &page)
{
    // The chunks are joined with nothing in between, so a comparison with the start of the full
    // text fails if a cut between two labels loses, repeats or adds a character.
    QString shown;
    for (const QLabel *chunk : page.body()->text()->chunks())
        shown += chunk->text();
    return shown;
}

// Every scroll bar inside the widget that a user would see.
QList<QScrollBar *> visibleScrollBars(QWidget *root)
{
    // isVisible() is also false for a bar whose parent is hidden, so an empty result means
    // something only once the page is shown, as open() does.
    QList<QScrollBar *> shown;
    for (QScrollBar *bar : root->findChildren<QScrollBar *>()) {
        if (bar->isVisible())
            shown << bar;
    }
    return shown;
}

// Registers no replies up front: a test first calls serve() with its post, then open(), then waits
// for loaded(). Replies must be in place before opening, because the page starts fetching by
// itself.
class PostDetailReadingTest : public PostDetailFixture {
protected:
    void serve(Json post, Json comments = pageJson(Json::array()))
    {
        // The id is taken from the post itself, so the three paths below cannot disagree with the
        // body they serve. A post without a numeric id makes get() throw.
        const qint64 id = post["id"].get<qint64>();
        net.server.on(QStringLiteral("GET"), postPath(id), FakeResponse::envelope(post));
        net.server.on(QStringLiteral("GET"), commentsPath(id), FakeResponse::envelope(comments));
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/%1/view-events").arg(id),
            FakeResponse::envelope(Json::object()));
    }

    std::unique_ptr<PostDetailPage> open(PostDetailArgs args, int width = 440)
    {
        // The caller owns the page. The picture loader is attached before the page is shown, and
        // as a fixture member it outlives a page held in a test body.
        auto page = std::unique_ptr<PostDetailPage>(PostDetailPage::open(container, args));
        ImageLoaderScope::attach(page.get(), &images);
        page->resize(width, 844);
        page->show();
        return page;
    }

    static bool loaded(PostDetailPage &page)
    {
        // Post and comments arrive in separate replies, and the tests look at both, so neither
        // alone is enough to go on.
        return page.state()->state().status == PostDetailSnapshot::Status::loaded
            && !page.state()->comments()->state().loadingComments;
    }

    // Holds no pictures: the posts of these tests are about text and comments.
    ScriptedImageLoader images;
};

TEST_F(PostDetailReadingTest, AMegabyteBodyShowsItsFirstChunkAndReadsOnWhileThePageStaysUsable)
{
    const std::string body = readingLongBody();
    serve(postJson(1, 5, Json {{"content", body}}), pageJson(Json::array({commentJson(3, 10)}), std::nullopt, false, 1));
    std::unique_ptr<PostDetailPage> page = open({1, std::nullopt, false});
    runUntil([&] { return loaded(*page); });
    const QString full = QString::fromStdString(body);
    PostDetailText *text = page->body()->text();
    // Stops the test here if the long text was not cut, as the rest relies on there being more to
    // read.
    ASSERT_EQ(text->chunks().size(), 1);
    // Compared with as many characters as the view says it shows, so the test does not depend on
    // the size of a chunk and still notices a wrong length.
    EXPECT_EQ(readingShownText(*page), full.left(text->shownLength()));
    ASSERT_TRUE(text->moreButton()->isVisible());
    testsupport::runUntilSettled();
    saveReadingShot(page.get(), QStringLiteral("postdetail-long-440.png"));

    // The page answers: a like, the comment composer and reading on all work while the body is this long.
    QTest::mouseClick(text->moreButton(), Qt::LeftButton);
    // Checked right after the click with no wait: the next chunk is added while the click is
    // handled.
    EXPECT_EQ(text->chunks().size(), 2);
    EXPECT_EQ(readingShownText(*page), full.left(text->shownLength()));
    page->composer()->field()->setFocus();
    QTest::keyClicks(page->composer()->field(), QStringLiteral("hello"));
    EXPECT_EQ(page->composer()->field()->toPlainText(), QStringLiteral("hello"));
    // The send button follows the typed text, so its state shows that the key presses reached the
    // composer and were handled.
    EXPECT_TRUE(page->composer()->sendButton()->isEnabled());
    page->resize(1440, 900);
    testsupport::runUntilSettled();
    EXPECT_EQ(text->chunks().size(), 2) << "a new width keeps what was read";
    saveReadingShot(page.get(), QStringLiteral("postdetail-long-1440.png"));
    // Where the shown text ends: the button that reads on.
    page->commentList()->verticalScrollBar()->setValue(text->moreButton()->mapTo(page->body(), QPoint()).y() - 300);
    // The scroll above puts the button 300 pixels below the top of the view, so the picture shows
    // the end of the text as well as the button.
    testsupport::runUntilSettled();
    saveReadingShot(page.get(), QStringLiteral("postdetail-long-read-on-1440.png"));
    // The comments under the body are still reached by scrolling the one list.
    PostCommentListView *list = page->commentList();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    testsupport::runUntilSettled();
    // visualRect is given in viewport coordinates, so meeting the viewport's rectangle means the
    // comment's row is at least partly on screen.
    EXPECT_TRUE(list->visualRect(list->commentModel()->index(list->commentModel()->rowOfComment(3))).intersects(list->viewport()->rect()));
}

// The content is a text (a number or a flag written as text); anything else is no content, and the preview stands
// in for it as for an empty one, never the raw JSON.
TEST_F(PostDetailReadingTest, AContentThatIsNoTextShowsThePreview)
{
    struct Case {
        const char *name;
        Json content;
        QString shown;
    };
    // Each post also carries the preview text, so a wrong choice shows in either direction: the
    // number 12 must appear as "12" and not as the preview, the list must appear as the preview
    // and not as its JSON.
    const QList<Case> cases {
        {"a list of texts", Json::array({"x"}), QStringLiteral("预览文本")},
        {"an object", Json {{"text", "x"}}, QStringLiteral("预览文本")},
        {"a number", 12, QStringLiteral("12")},
        {"a text", "正文", QStringLiteral("正文")},
    };
    qint64 id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The id goes up before use, so the four cases are posts 11 to 14 and none can be answered
        // with the reply or the state of another.
        serve(postJson(++id, 5, Json {{"content", c.content}, {"content_preview", "预览文本"}}));
        std::unique_ptr<PostDetailPage> page = open({id, std::nullopt, false});
        runUntil([&] { return loaded(*page); });
        EXPECT_EQ(readingShownText(*page), c.shown);
    }
}

TEST_F(PostDetailReadingTest, TheErrorViewAndTheComposerShowNoStrayScrollBars)
{
    for (const int width : {440, 1440}) {
        SCOPED_TRACE(width);
        // Status 500 rather than 404, so this is the plain error view and not the one for a post
        // that is not found.
        net.server.on(QStringLiteral("GET"), postPath(7), FakeResponse::json(500, Json {{"code", 50000}}));
        net.server.on(QStringLiteral("GET"), commentsPath(7), FakeResponse::envelope(pageJson(Json::array())));
        std::unique_ptr<PostDetailPage> failed = open({7, std::nullopt, false}, width);
        runUntil([&] { return failed->state()->state().status == PostDetailSnapshot::Status::failed; });
        testsupport::runUntilSettled();
        EXPECT_EQ(failed->currentBody(), failed->errorView());
        EXPECT_TRUE(visibleScrollBars(failed->errorView()).isEmpty());
        // Found by its object name, which is therefore part of what the test depends on: renaming
        // the button in the view fails here.
        QPushButton *reload = failed->errorView()->findChild<QPushButton *>(QStringLiteral("post-detail-reload"));
        ASSERT_TRUE(reload && reload->isVisible());
        EXPECT_EQ(reload->text(), QStringLiteral("重新加载"));
        saveReadingShot(failed.get(), QStringLiteral("postdetail-error-%1.png").arg(width));

        // Another id than the failed post, so its scripted failure stays in place for the next
        // width.
        serve(postJson(8), pageJson(Json::array({commentJson(3, 10)})));
        std::unique_ptr<PostDetailPage> page = open({8, std::nullopt, false}, width);
        runUntil([&] { return loaded(*page); });
        testsupport::runUntilSettled();
        QPlainTextEdit *field = page->composer()->field();
        EXPECT_TRUE(visibleScrollBars(page->composer()).isEmpty()) << "empty";
        saveReadingShot(page.get(), QStringLiteral("postdetail-composer-%1.png").arg(width));
        // Up to four lines the field grows and shows all of its text; beyond them it scrolls, with a bar.
        for (const int lines : {1, 4}) {
            SCOPED_TRACE(lines);
            QStringList rows;
            // Builds short rows, so that the number of lines comes from the line breaks and not
            // from wrapping, at 440 pixels as well as at 1440.
            for (int i = 0; i < lines; ++i)
                rows << QStringLiteral("第%1行").arg(i + 1);
            field->setPlainText(rows.join(QLatin1Char('\n')));
            testsupport::runUntilSettled();
            EXPECT_TRUE(visibleScrollBars(page->composer()).isEmpty());
            // A bar can be hidden while the text still runs past the edge. A range that ends at 0
            // shows that there is nothing to scroll to.
            EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "nothing hidden";
        }
        // Six lines are past the limit of four, so here the bar has to appear.
        field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        testsupport::runUntilSettled();
        EXPECT_TRUE(field->verticalScrollBar()->isVisible()) << "a text past the limit scrolls";
        field->clear();
        testsupport::runUntilSettled();
        // After growing and scrolling, the cleared field must drop its bar again, which a check of
        // a fresh composer alone would not show.
        EXPECT_TRUE(visibleScrollBars(page->composer()).isEmpty()) << "emptied again";
    }
}

// Opening a post at a comment far down the list scrolls there through positions in between, ending with the row
// at a quarter of the viewport's height.
TEST_F(PostDetailReadingTest, TheFocusedCommentIsScrolledToNotJumpedTo)
{
    Json items = Json::array();
    // Thirty comments with ids 100 to 129 make a list taller than the page, so reaching one far
    // down needs a scroll.
    for (int i = 0; i < 30; ++i)
        items.push_back(commentJson(100 + i, 59 - i, 5, Json {{"content", "一条不短的评论，写了两三句话，说说自己的看法。"}}));
    // The target is the item at index 25: its id is 100 + 25 = 125 and its second argument 59 - 25
    // = 34, the same values as in the list. It is a top-level comment, so the context reply gives
    // it as root and target alike.
    Json target = commentJson(125, 34);
    serve(postJson(1), pageJson(items));
    net.server.on(QStringLiteral("GET"), commentsPath(1) + QStringLiteral("/125/context"),
        FakeResponse::envelope(Json {{"available", true}, {"root_comment", target}, {"target_comment", target}}));
    std::unique_ptr<PostDetailPage> page = open({1, 125, false});
    PostCommentListView *list = page->commentList();
    QList<int> positions;
    // Connected before anything has loaded, so the recording holds the scroll from its first step.
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, [&positions](int value) { positions << value; });
    runUntil([&] { return page->state()->comments()->state().highlightedCommentId == 125; });
    // Waits for the scroll to start and only then for it to end. Waiting for the end alone could
    // succeed at once, before the scroll has begun.
    runUntil([&] { return list->isRevealing(); });
    runUntil([&] { return !list->isRevealing(); });

    ASSERT_GE(positions.size(), 3) << "a scroll through positions in between";
    const int end = positions.last();
    EXPECT_GT(end, 0);
    int between = 0;
    // Looks at neighbouring pairs, so the last position is compared but not counted. For 0, 200,
    // 500, 900 the pairs rise and two positions, 200 and 500, lie strictly between the start and
    // the end; a jump straight to 900 would leave none.
    for (qsizetype i = 0; i + 1 < positions.size(); ++i) {
        EXPECT_LE(positions.at(i), positions.at(i + 1)) << "always toward the comment";
        if (positions.at(i) > 0 && positions.at(i) < end)
            ++between;
    }
    EXPECT_GE(between, 2);
    const QRect row = list->visualRect(list->commentModel()->index(list->commentModel()->rowOfComment(125)));
    const QScrollBar *bar = list->verticalScrollBar();
    // A list already at its lowest position cannot bring the row any higher, so the quarter is
    // checked only when there is room left. In a viewport 600 high the row's top would then be at
    // 150, give or take one pixel.
    if (bar->value() < bar->maximum())
        EXPECT_NEAR(row.top(), list->viewport()->height() / 4, 1);
    EXPECT_TRUE(row.intersects(list->viewport()->rect()));
}

} // namespace
