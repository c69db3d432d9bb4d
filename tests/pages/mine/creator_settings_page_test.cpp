/*
 * Runs the creator settings page against a loopback server to check what it shows when its first
 * read fails and when a reload then works. The world struct scripts the replies, signs in and
 * shows the page; the tests wait on the status of the page's body and look for widgets by object
 * name inside its current view.
 */
#include "pages/mine/creator_settings_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/async_body.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_settings_page_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kCreatorSettingsPagePath = QStringLiteral("/api/v1/me/creator-settings");

Json creatorSettingsPageJson()
{
    return Json { { "direct_message_policy", "following" }, { "auto_reply_enabled", false },
        { "auto_reply_content", "" }, { "creator_interest_version", 1 }, { "version", 3 },
        { "main_interests", Json::array() } };
}

// A signed-in creator's settings page over the loopback API, its first read answered by firstRead.
struct CreatorSettingsPageWorld {
    // The replies are registered before the page is built, so that its first read cannot miss
    // them. The interest categories answer with an empty list, which leaves the settings read to
    // decide the outcome.
    explicit CreatorSettingsPageWorld(FakeResponse firstRead)
    {
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/interest-categories"),
            FakeResponse::envelope(Json::array()));
        f.server.on(QStringLiteral("GET"), kCreatorSettingsPagePath, std::move(firstRead));
        page = std::make_unique<CreatorSettingsPage>(
            container, std::make_unique<CreatorSettingsPageViewModel>(container), QPointer<PageNavigation>());
        page->resize(440, 844);
        page->show();
        body = page->findChild<AsyncBody *>();
    }

    // Looked up anew on each call, and only in the current view, so a button of a view already
    // replaced is not returned. Null when the current view has no such button.
    [[nodiscard]] QPushButton *failureAction() const
    {
        return body->currentView()->findChild<QPushButton *>(QStringLiteral("creator-settings-load-error-action"));
    }

    // The order of the members matters: the container takes its client from f and the page uses
    // the container, so they are built in this order and destroyed in reverse.
    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
    std::unique_ptr<CreatorSettingsPage> page;
    AsyncBody *body = nullptr;
};

FakeResponse creatorSettingsPageFailure(int status, int code)
{
    return FakeResponse::json(status, Json { { "code", code }, { "message", "读取失败" } });
}

// A failed first read shows the page's own failure view on the frame's body, in its two looks: a reload, or
// for an account that is no creator, the way back to the mine tab.
TEST(CreatorSettingsPageTest, AFailedReadShowsThePagesOwnFailureView)
{
    const struct {
        const char *name;
        int status;
        int code;
        const char *title;
        const char *action;
    } cases[] = {
        { "server failure", 500, 50000, "创作者设置加载失败", "重新加载" },
        { "not a creator", 404, 40401, "创作者身份尚未生效", "返回我的" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh world for each row, so no state carries over from one failure to the next.
        CreatorSettingsPageWorld world(creatorSettingsPageFailure(row.status, row.code));
        ASSERT_TRUE(world.body);
        // Checked before the test first waits, so the page must start out loading rather than
        // empty or failed.
        EXPECT_EQ(world.body->status(), AsyncBody::Status::loading);
        runUntil([&] { return world.body->status() == AsyncBody::Status::error; });
        ASSERT_EQ(world.body->currentView()->objectName(), QStringLiteral("creator-settings-load-error"));
        QStringList texts;
        for (QLabel *label : world.body->currentView()->findChildren<QLabel *>())
            texts << label->text();
        // If this fails, the message lists the labels found, joined by '|'.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.title))) << texts.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(world.failureAction());
        EXPECT_EQ(world.failureAction()->text(), QString::fromUtf8(row.action));
    }
}

TEST(CreatorSettingsPageTest, AReloadAfterAFailureShowsTheSettings)
{
    CreatorSettingsPageWorld world(creatorSettingsPageFailure(500, 50000));
    ASSERT_TRUE(world.body);
    runUntil([&] { return world.body->status() == AsyncBody::Status::error; });
    // The new reply has to be in place before the click, because the reload asks the same path
    // again.
    world.f.server.on(QStringLiteral("GET"), kCreatorSettingsPagePath, FakeResponse::envelope(creatorSettingsPageJson()));
    world.failureAction()->click();
    runUntil([&] { return world.body->status() == AsyncBody::Status::data; });
    auto *scroll = world.body->currentView()->findChild<QScrollArea *>(QStringLiteral("creator-settings-scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->isVisibleTo(world.page.get()));
    EXPECT_TRUE(scroll->widget());
    // The progress widget must still exist after the load; it is hidden, not removed.
    EXPECT_FALSE(world.page->findChild<QWidget *>(QStringLiteral("creator-settings-progress"))->isVisibleTo(world.page.get()));
}

} // namespace
