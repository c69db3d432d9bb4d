// Publishing in the real application when the process ends while "发布中" shows: the next start keeps the text
// and offers "确认发布结果", which sends the very same request under the very same key instead of a second post.
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_flow_row.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/mine_setting_row.h"
#include "components/post/publish_topic_chip.h"
#include "pages/discover/discover_page.h"
#include "pages/post/post_detail_page.h"
#include "pages/post/publish_post_page.h"
#include "viewmodels/post/publish_image_queue.h"
#include "viewmodels/post/publish_post_page_state.h"

#include "e2e/app_journey_test.h"
#include "support/input_method_typing.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// Runs the application three times over the same stores and compares what each run sends to the
// fake server. The first run leaves a publish unanswered and is stopped; the second finds the
// draft locked and sends it again; the third checks that no draft is left. The fixture points the
// data and cache folders into the test's directory before any start, so drafts outlive a stop
// without touching the user's own files. Sign-in happens only in the first run, since the later
// ones reach home from the kept session.
const QString kPostsPath = QStringLiteral("/api/v1/posts");

// The application's data and cache folders (drafts, pictures) inside the test's own directory.
class PublishJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override
    {
        AppJourneyTest::SetUp();
        for (const char *name : { "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            // Read before it is overwritten. An unset variable comes back as a null array and one
            // set to nothing as an empty, non-null array, which lets TearDown tell them apart.
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, directory.filePath(QString::fromLatin1(name)).toUtf8());
        }
    }
    void TearDown() override
    {
        // The base class tears down first, while the variables still point into the test's
        // directory.
        AppJourneyTest::TearDown();
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // From the discover tab's publish button to an editor that finished reading its draft.
    PublishPostPage *openEditor()
    {
        waitFor([&] { return showsHome(); });
        MainShell *shell = shown<MainShell>(window.get());
        click(shownButton(shell->findChild<QWidget *>(QStringLiteral("mainTabBar")), QStringLiteral("社区")));
        waitFor([&] { return shownButtonNamed(window.get(), QStringLiteral("discover-publish")); });
        click(shownButtonNamed(window.get(), QStringLiteral("discover-publish")));
        // The page can be on screen while its draft is still being read; checking the text before
        // restoring ends would race with that read.
        waitFor([&] {
            PublishPostPage *page = shown<PublishPostPage>(window.get());
            return page && !page->state().state().restoring;
        });
        return shown<PublishPostPage>(window.get());
    }

    // Does nothing unless the folder variable is set. The name "publish-normal" gives
    // publish-normal-440.png and publish-normal-1440.png.
    void shoot(const char *name)
    {
        const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        const QSize before = window->size();
        for (const int width : { 440, 1440 }) {
            window->resize(width, 900);
            testsupport::runUntilSettled();
            window->grab().save(folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(width));
        }
        // Later steps click in the same window, so they get back the layout they had before the
        // pictures.
        window->resize(before);
    }

    // Through the topic row's sheet, as the user does.
    void chooseTopic(PublishPostPage *editor, const QString &name)
    {
        MineSettingRow *row = nullptr;
        for (MineSettingRow *candidate : editor->findChildren<MineSettingRow *>()) {
            if (candidate->titleLabel()->text() == QStringLiteral("添加话题"))
                row = candidate;
        }
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // The sheet's option has a space after the hash, "# 旅行", while the chip in the editor
        // reads "#旅行".
        waitFor([&] { return shownButton(window.get(), QStringLiteral("# ") + name); });
        click(shownButton(window.get(), QStringLiteral("# ") + name));
        click(shownButton(window.get(), QStringLiteral("完成")));
        waitFor([&] { return editor->topicChips()->isVisible() && editor->topicChips()->items().size() == 1; });
    }

    std::vector<std::pair<const char *, QByteArray>> saved;
};

TEST_F(PublishJourneyTest, APublishCutShortByTheEndOfTheProcessIsConfirmedAfterTheNextStartAndPostedOnce)
{
    // With no answer ever coming, the publish is still in flight when the application is stopped.
    server.on(QStringLiteral("POST"), kPostsPath, FakeResponse::never());
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/content_topics"),
        FakeResponse::envelope(Json::array({ Json { { "id", 5 }, { "name", "旅行" } } })));
    start();
    signInToHome();
    PublishPostPage *editor = openEditor();
    ASSERT_TRUE(editor);
    testsupport::commitWithInputMethod(editor->editor(), QStringLiteral("海边的傍晚"));
    chooseTopic(editor, QStringLiteral("旅行"));
    shoot("publish-normal");
    click(editor->publishAction());
    // The request must have reached the server before the stop, or there would be nothing to
    // compare the second one with.
    waitFor([&] { return requestsTo(QStringLiteral("POST"), kPostsPath).size() == 1; });
    EXPECT_EQ(editor->publishAction()->text(), QStringLiteral("发布中"));
    // A copy, because the server's record is cleared before the second run.
    const RecordedRequest first = requestsTo(QStringLiteral("POST"), kPostsPath).front();
    ASSERT_FALSE(first.header("Idempotency-Key").isEmpty());

    // The process ends with the answer still out; the next start over the same stores and folders.
    stop();
    // From here the recorded requests count from zero, so the checks below see only what the
    // second run sends.
    server.clear();
    server.on(QStringLiteral("POST"), kPostsPath,
        FakeResponse::envelope(Json { { "id", 31 }, { "content", "海边的傍晚" }, { "comment_presentation", "v2" } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/31"),
        FakeResponse::envelope(Json { { "id", 31 }, { "content", "海边的傍晚" }, { "comment_presentation", "v2" } }));
    start();
    editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->editor()->toPlainText(), QStringLiteral("海边的傍晚"));
    // The text is locked while the result is unknown: an edit would send a different body under
    // the same key.
    EXPECT_TRUE(editor->editor()->isReadOnly());
    EXPECT_EQ(editor->publishAction()->text(), QStringLiteral("确认发布结果"));
    ASSERT_EQ(editor->topicChips()->items().size(), 1);
    EXPECT_EQ(qobject_cast<QAbstractButton *>(editor->topicChips()->items()[0])->text(), QStringLiteral("#旅行"));
    ASSERT_TRUE(editor->pendingNotice()->isVisible());
    EXPECT_TRUE(editor->pendingNotice()->messageLabel()->text().contains(PublishImageQueue::kPendingNotice));
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), kPostsPath).isEmpty()) << "nothing is sent before the user asks";
    shoot("publish-pending");

    click(editor->publishAction());
    waitFor([&] { return shown<PostDetailPage>(window.get()) != nullptr; });
    const QList<RecordedRequest> again = requestsTo(QStringLiteral("POST"), kPostsPath);
    // One request after the clear, plus the one copied earlier: two sends in all, equal in key and
    // body.
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.front().header("Idempotency-Key"), first.header("Idempotency-Key"));
    EXPECT_EQ(again.front().body, first.body);
    ASSERT_TRUE(first.json);
    // The topic was picked by its name; 5 is the id the topics answer gave for it.
    EXPECT_EQ(first.json->at("topic_ids"), Json::array({ 5 }));
    // findChild also finds hidden widgets, so the editor has to be gone from the window, not
    // merely covered by the post.
    EXPECT_EQ(window->findChild<PublishPostPage *>(), nullptr);

    // Published: the next editor is empty and plain again.
    stop();
    start();
    // openEditor waits until the draft has been read, so an empty text here means none was kept.
    editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->editor()->toPlainText().isEmpty());
    EXPECT_EQ(editor->publishAction()->text(), QStringLiteral("发布"));
    EXPECT_FALSE(editor->pendingNotice()->isVisible());
}

} // namespace
