#include "pages/post/publish_post_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "stores/auth/session_providers.h"
#include "stores/auth/session_store.h"
#include "stores/post/file_post_draft_backend.h"
#include "stores/post/post_draft_providers.h"
#include "stores/post/post_draft_store.h"
#include "support/run_task.h"
#include "viewmodels/post/publish_post_page_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace testsupport;

namespace {

bool publishPageWaitFor(const std::function<bool()> &predicate)
{
    try {
        runUntil(predicate, 5s);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

TEST(PublishPostPageTest, TheRouterOpensTheEditorAndLeavingSavesTheDraft)
{
    NetworkClientFixture net;
    QTemporaryDir drafts;
    const QString folder = drafts.path();
    auto store = std::make_shared<PostDraftStore>(std::make_shared<FilePostDraftBackend>([folder] { return folder; }));
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()),
        postDraftStoreProvider.overrideWithValue(store) } };
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
    drainEvents();
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    PublishPostPage::registerPages(*router, container);
    router->start();
    drainEvents(50ms);
    const QString below = router->currentLocation();

    auto pushed = router->push(QStringLiteral(
        "/publish?post_type=creator&activity_id=3&activity_topic_id=5&activity_topic_name=%20%E5%A4%8F%E6%97%A5%20"));
    ASSERT_TRUE(publishPageWaitFor([&] { return qobject_cast<PublishPostPage *>(router->currentPage()) != nullptr; }))
        << router->currentLocation().toStdString();
    QPointer<PublishPostPage> page = qobject_cast<PublishPostPage *>(router->currentPage());
    ASSERT_TRUE(page);
    router->view()->resize(390, 844);
    router->view()->show();
    ASSERT_TRUE(publishPageWaitFor([&] { return !page->state().state().restoring; }));
    auto *bar = page->findChild<NuvoSecondaryAppBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("发布作品"));
    EXPECT_EQ(page->state().state().topics, (QList<ContentTopic> { { 5, QStringLiteral("夏日") } }));

    page->editor()->setPlainText(QStringLiteral("海边的傍晚"));
    EXPECT_TRUE(page->state().state().hasText);
    bar->leadingButton()->click();
    drainEvents();
    EXPECT_TRUE(page->state().state().exitDialogOpen);
    auto *dialog = router->view()->window()->findChild<NuvoAlertDialog *>();
    ASSERT_NE(dialog, nullptr);
    QPushButton *save = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("保存草稿并退出"))
            save = button;
    }
    ASSERT_NE(save, nullptr);
    save->click();
    ASSERT_TRUE(publishPageWaitFor([&] { return router->currentLocation() == below; }))
        << router->currentLocation().toStdString();
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files).size(), 1);
}

} // namespace
