// The discover tab through the whole application: a post published from "我的社区" comes back to that tab loaded,
// and F5 reloads the tab on screen.
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/community_summary_card.h"
#include "pages/discover/discover_page.h"
#include "pages/discover/discover_tab_body.h"
#include "pages/post/post_detail_page.h"
#include "pages/post/publish_post_page.h"

#include "e2e/app_journey_test.h"
#include "support/cursor_page.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

const QString kDiscoveryPath = QStringLiteral("/api/v1/feeds/discovery");
const QString kJoinedPath = QStringLiteral("/api/v1/me/communities");
const QString kRecommendedPath = QStringLiteral("/api/v1/communities");

Json community(qint64 id, const char *name, bool joined)
{
    return Json { { "id", id }, { "name", name }, { "member_count", 12 }, { "viewer", Json { { "is_joined", joined } } } };
}

class DiscoverJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override
    {
        AppJourneyTest::SetUp();
        server.on(QStringLiteral("GET"), kDiscoveryPath,
            FakeResponse::envelope(testsupport::postListPage(Json::array({ Json { { "id", 31 },
                { "title", "山顶的云海" }, { "author", Json { { "id", 5 }, { "display_name", "小鹿" } } } } }))));
        server.on(QStringLiteral("GET"), kJoinedPath,
            FakeResponse::envelope(testsupport::postListPage(Json::array({ community(3, "户外社", true) }))));
        server.on(QStringLiteral("GET"), kRecommendedPath,
            FakeResponse::envelope(testsupport::postListPage(Json::array({ community(4, "摄影社", false) }))));
        const Json published { { "id", 99 }, { "content", "清晨的湖面" }, { "comment_presentation", "v2" },
            { "author", Json { { "id", 42 }, { "display_name", "小鹿" } } } };
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts"), FakeResponse::envelope(published));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/posts/99"), FakeResponse::envelope(published));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/posts/99/comments"),
            FakeResponse::envelope(testsupport::postListPage(Json::array())));
    }

    [[nodiscard]] int sent(const QString &path) const { return int(requestsTo(QStringLiteral("GET"), path).size()); }

    // The tab body shows its communities, not its loading placeholders.
    [[nodiscard]] static bool showsCommunities(DiscoverTabBody *body)
    {
        const QWidget *skeleton = body->findChild<QWidget *>(QStringLiteral("discover-community-skeleton"));
        return !body->communityCards().isEmpty() && !(skeleton && skeleton->isVisible());
    }
};

TEST_F(DiscoverJourneyTest, APublishFromMyCommunitiesComesBackToThatTabLoadedAndF5ReloadsTheTabOnScreen)
{
    start();
    signInToHome();
    openPrimaryTab(QStringLiteral("社区"));
    waitFor([&] { return shown<DiscoverPage>(window.get()) != nullptr; });
    DiscoverPage *discover = shown<DiscoverPage>(window.get());
    waitFor([&] { return sent(kDiscoveryPath) == 1; });

    click(discover->tabStrip()->tab(2));
    DiscoverTabBody *communities = discover->body(2);
    waitFor([&] { return discover->pageView()->currentPage() == 2 && showsCommunities(communities); });
    EXPECT_EQ(sent(kJoinedPath), 1);

    // Publish from this tab, then back from the new post's page.
    click(discover->publishButton());
    waitFor([&] { return shown<PublishPostPage>(window.get()) != nullptr; });
    PublishPostPage *editor = shown<PublishPostPage>(window.get());
    // Typing is open once the editor has looked for a draft.
    waitFor([&] { return editor->editor()->isEnabled() && !editor->editor()->isReadOnly(); });
    editor->editor()->insertPlainText(QStringLiteral("清晨的湖面")); // as an input method commits it
    waitFor([&] { return editor->publishAction()->isEnabled(); });
    click(editor->publishAction());
    waitFor([&] { return shown<PostDetailPage>(window.get()) != nullptr; });
    QAbstractButton *back = nullptr;
    for (QToolButton *button : shown<PostDetailPage>(window.get())->findChildren<QToolButton *>()) {
        if (button->isVisible() && button->toolTip() == QStringLiteral("返回"))
            back = button;
    }
    click(back);
    waitFor([&] { return shown<DiscoverPage>(window.get()) == discover; });

    // The publish made the tabs load afresh: the tab on screen loads without another tap; the hidden one waits.
    waitFor([&] { return sent(kJoinedPath) == 2 && showsCommunities(communities); });
    EXPECT_EQ(discover->pageView()->currentPage(), 2);
    waitFor([&] { return !discover->pendingTab() && discover->tabStrip()->selectedIndex() == 2; });
    EXPECT_EQ(sent(kDiscoveryPath), 1);

    // F5 reloads "我的社区", the tab on screen, and not the hidden square feed.
    QTest::keyClick(discover, Qt::Key_F5);
    waitFor([&] { return sent(kJoinedPath) == 3 && sent(kRecommendedPath) == 3; });
    waitFor([&] { return showsCommunities(communities) && !discover->refreshBar()->isVisible(); });
    EXPECT_EQ(sent(kDiscoveryPath), 1);

    // Pictures for a person to look at, only when asked for.
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        for (const auto &[width, name] : { std::pair { 440, "discover-communities-440.png" },
                 std::pair { 1440, "discover-communities-1440.png" } }) {
            window->resize(width, 900);
            testsupport::runUntilSettled();
            window->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
        }
    }
}

} // namespace
