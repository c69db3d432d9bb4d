/*
 * Drives the creator homepage editor against a scripted server and checks how its draft is
 * compared, saved, refused and limited. The fixture answers the homepage GET, loads that record
 * through its provider and only then builds the editor on the same container, so the draft starts
 * from the scripted version. A test registers the PATCH answer before it saves, then reads the
 * recorded requests and the editor's state. The last test needs no fixture and calls the static
 * helpers for titles and dates directly.
 */
#include "viewmodels/creator/creator_homepage_editor_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/feed/feed_post.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_homepage_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kHomepagePath = QStringLiteral("/api/v1/me/creator-homepage");

// The id is also the end of the title, so work(2) is titled 作品2 and two works can be told apart.
Json work(qint64 id)
{
    return Json { { "post_id", id }, { "title", "作品" + std::to_string(id) }, { "view_count", 12345 }, { "like_count", 3 } };
}

// The version is a parameter because the tests tell the loaded record (3) from the answer to a
// save (4) by it.
Json homepage(qint64 version, std::string intro, Json works)
{
    return Json { { "intro", intro }, { "version", version }, { "featured_works", works }, { "verified_at", "2024-03-05T10:00:00+08:00" } };
}

class CreatorHomepageEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before the test body runs, since loaded() reads this path. A test that needs
        // another record registers its own answer before it calls loaded().
        f.server.on(QStringLiteral("GET"), kHomepagePath, FakeResponse::envelope(homepage(3, "旧简介", Json { work(1), work(2) })));
    }

    // Waits for the homepage record before building the editor, so the first state already holds
    // the draft and a test can check it at once.
    std::unique_ptr<CreatorHomepageEditorViewModel> loaded()
    {
        (void)runTask(container.read(creatorHomepageViewModelProvider.notifier())->future());
        // The time handed to the editor is a counter that gives 1000, 2000, 3000 and so on, one
        // step per reading, so no run depends on the real clock. The lambda holds the fixture's
        // address, so the editor must not outlive the fixture.
        return std::make_unique<CreatorHomepageEditorViewModel>(container, [this] { return m_now += 1000; });
    }

    // The server's log also holds the GETs of the load, so they are filtered out; the order of
    // arrival is kept.
    QList<RecordedRequest> patches() const
    {
        QList<RecordedRequest> sent;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.method == QLatin1String("PATCH"))
                sent << request;
        }
        return sent;
    }

    qint64 m_now = 0;
    // Must stay above the container, whose override takes f.client(): members are built in this
    // order and destroyed in reverse, so the client is there first and goes last.
    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
};

// The draft follows the record's version; the introduction counts as typed, the works by their order.
TEST_F(CreatorHomepageEditorTest, TheDraftIsDirtyByTheTypedTextAndTheOrderOfTheWorks)
{
    auto editor = loaded();
    EXPECT_EQ(editor->state().intro, QStringLiteral("旧简介"));
    EXPECT_EQ(editor->state().workIds(), (QList<qint64> { 1, 2 }));
    EXPECT_FALSE(editor->state().dirty());
    editor->setIntro(QStringLiteral("旧简介 "));
    EXPECT_TRUE(editor->state().dirty()) << "a trailing space is an edit";
    editor->setIntro(QStringLiteral("旧简介"));
    // The text is back to its loaded value, so only the order, now 2, 1 against the loaded 1, 2,
    // can make the draft dirty.
    editor->moveWork(0, 1);
    EXPECT_TRUE(editor->state().dirty());
    editor->moveWork(1, 0);
    EXPECT_FALSE(editor->state().dirty()) << "moved back is clean again";
    // Takes a post id, not a position as moveWork() does: removing post 1 leaves 2, where removing
    // position 1 would leave 1.
    editor->removeWork(1);
    EXPECT_EQ(editor->state().workIds(), (QList<qint64> { 2 }));
    editor->discardChanges();
    EXPECT_FALSE(editor->state().dirty());
}

// The save sends the trimmed text and the ids in order with the version as an entity tag; the answer's new version
// becomes the baseline.
TEST_F(CreatorHomepageEditorTest, ASaveSendsTheVersionedDraftAndTakesTheAnswerAsTheBaseline)
{
    auto editor = loaded();
    editor->setIntro(QStringLiteral("  新简介 "));
    editor->moveWork(1, 0);
    f.server.on(QStringLiteral("PATCH"), kHomepagePath,
        FakeResponse::envelope(homepage(4, "新简介", Json { work(2), work(1) })));
    EXPECT_TRUE(runTask(editor->save()));
    const QList<RecordedRequest> sent = patches();
    ASSERT_EQ(sent.size(), 1);
    // The tag names the version the draft was loaded with, 3, not the 4 of the answer. The inner
    // quotes belong to the entity tag's syntax.
    EXPECT_EQ(sent.front().header("If-Match"), QByteArray("\"3\""));
    ASSERT_TRUE(sent.front().json);
    // Compares the whole text, so an additional field or another key order fails as well.
    EXPECT_EQ(sent.front().json->dump(), R"({"intro":"新简介","featured_post_ids":[2,1]})");
    EXPECT_EQ(editor->state().message, QStringLiteral("创作者主页已保存"));
    EXPECT_EQ(editor->state().syncedVersion, 4);
    EXPECT_EQ(editor->state().intro, QStringLiteral("新简介"));
    // Clean only because the draft is now compared with version 4; against the loaded text and
    // order it would still differ.
    EXPECT_FALSE(editor->state().dirty());
}

// A stale version raises the conflict and keeps the draft; another refusal shows its message, anything else the
// fixed text.
TEST_F(CreatorHomepageEditorTest, ARefusedSaveKeepsTheDraft)
{
    // The conflict row comes with HTTP status 200, so it is the body that marks it. Its message is
    // left empty because the loop checks the text only for the other rows.
    const struct {
        FakeResponse response;
        bool conflict;
        QString message;
    } cases[] = {
        { FakeResponse::json(200, Json { { "code", 40904 }, { "message", "主页版本已更新" } }), true, {} },
        { FakeResponse::json(400, Json { { "code", 40001 }, { "message", "创作简介最多200字" } }), false,
            QStringLiteral("创作简介最多200字") },
        { FakeResponse::raw(200, "not json", "application/json"), false, QStringLiteral("服务器返回数据格式异常") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.message.toStdString());
        auto editor = loaded();
        editor->setIntro(QStringLiteral("草稿"));
        f.server.on(QStringLiteral("PATCH"), kHomepagePath, row.response);
        // Read before the save, so the check is on the step: 1 for a conflict, 0 for the other
        // refusals.
        const quint64 conflicts = editor->state().conflictSerial;
        (void)runTask(editor->save());
        EXPECT_EQ(editor->state().conflictSerial, conflicts + (row.conflict ? 1 : 0));
        if (!row.conflict)
            EXPECT_EQ(editor->state().message, row.message);
        EXPECT_EQ(editor->state().intro, QStringLiteral("草稿"));
        EXPECT_TRUE(editor->state().dirty());
    }
}

// Three works are the limit, so with 1, 2 and 3 loaded canAddWork() answers false. It is more than
// a query, since a refusal also sets the message. Removing post 3 makes room again.
TEST_F(CreatorHomepageEditorTest, AFourthWorkIsRefusedWithAToast)
{
    f.server.on(QStringLiteral("GET"), kHomepagePath,
        FakeResponse::envelope(homepage(3, "", Json { work(1), work(2), work(3) })));
    auto editor = loaded();
    EXPECT_FALSE(editor->canAddWork());
    EXPECT_EQ(editor->state().message, QStringLiteral("置顶作品最多3篇"));
    editor->removeWork(3);
    EXPECT_TRUE(editor->canAddWork());
}

// Titles cut after 40 UTF-16 units, never inside a surrogate pair; dates in local time, "--" for none.
TEST(CreatorHomepageTextTest, TitlesAndDates)
{
    // This character takes two UTF-16 units in a QString, which is what lets a cut fall in the
    // middle of it.
    const QString emoji = QString::fromUtf8("😀");
    // A blank title gives way to the content, and both are trimmed. Exactly 40 units stay whole
    // and get no ellipsis. After 39 characters the emoji fills units 40 and 41, so it is dropped
    // whole and 39 remain; after 38 it ends on unit 40 and stays.
    const struct {
        QString title;
        QString content;
        QString expected;
    } titles[] = {
        { QStringLiteral("  标题 "), QStringLiteral("正文"), QStringLiteral("标题") },
        { QStringLiteral("  "), QStringLiteral(" 正文 "), QStringLiteral("正文") },
        { {}, QString(50, u'字'), QString(40, u'字') + QStringLiteral("…") },
        { {}, QString(40, u'字'), QString(40, u'字') },
        { {}, QString(39, u'字') + emoji + QStringLiteral("尾"), QString(39, u'字') + QStringLiteral("…") },
        { {}, QString(38, u'字') + emoji + QStringLiteral("尾"), QString(38, u'字') + emoji + QStringLiteral("…") },
    };
    for (const auto &row : titles) {
        FeedPost post;
        post.title = row.title;
        post.content = row.content;
        EXPECT_EQ(CreatorHomepageEditorViewModel::postTitle(post), row.expected) << row.content.toStdString();
    }
    // With title and content both empty, the preview text is used.
    FeedPost preview;
    preview.contentPreview = QStringLiteral("预览");
    EXPECT_EQ(CreatorHomepageEditorViewModel::postTitle(preview), QStringLiteral("预览"));
    EXPECT_EQ(CreatorHomepageEditorViewModel::dateOnly(QStringLiteral("2024-03-05T10:00:00+08:00")), QStringLiteral("2024-03-05"));
    // A text that is no date gives the same placeholder as an empty one.
    EXPECT_EQ(CreatorHomepageEditorViewModel::dateOnly(QStringLiteral("昨天")), QStringLiteral("--"));
    EXPECT_EQ(CreatorHomepageEditorViewModel::dateOnly(QString()), QStringLiteral("--"));
}

} // namespace
