/*
 * Checks that the platform's refresh key reloads the friend recommendations while the user is
 * typing a keyword. The fixture signs a user in and serves one recommendation, and the test tells
 * a reload from the first load by counting the requests recorded for that path.
 */
#include "pages/messages/add_friend_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "viewmodels/friends/add_friend_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kAddFriendPageRecommendations = QStringLiteral("/api/v1/friend_recommendations");

class AddFriendPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        net.server.on(QStringLiteral("GET"), kAddFriendPageRecommendations,
            FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 7 }, { "nickname", "墨白" } } }) },
                { "has_more", false }, { "next_cursor", nullptr } }));
        drainEvents();
    }

    // Adds one for each recorded request to the recommendations path; other requests add nothing.
    [[nodiscard]] int recommendationReads() const
    {
        int reads = 0;
        for (const RecordedRequest &request : net.server.requests())
            reads += request.path == kAddFriendPageRecommendations;
        return reads;
    }

    // Must stay above the container, whose initializer already asks it for a client.
    NetworkClientFixture net;
    // The relationship sync is replaced by a coroutine that reports success at once, so it sends
    // no request of its own.
    ProviderContainer container { {
        initialIntroGuideVersionProvider.overrideWithValue(1),
        networkClientProvider.overrideWithValue(net.client()),
        friendRelationshipSynchronizeProvider.overrideWithValue(FriendRelationshipSynchronize {
            [](bool) -> QCoro::Task<FriendRelationshipSyncResult> { co_return FriendRelationshipSyncResult { true }; } }),
    } };
};

// The platform's refresh keys reload the recommendations anywhere in the window, the keyword field being typed
// in too.
TEST_F(AddFriendPageTest, TheRefreshKeysReloadWhileTheKeywordFieldHasTheFocus)
{
    AddFriendPage page(new AddFriendViewModel(container), nullptr, nullptr);
    page.resize(390, 800);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The first load has to be over before the key is pressed, so that the second read can only be
    // the reload.
    runUntil([&] { return page.viewModel()->recommendations()->count() == 1; });
    page.input()->setFocus();
    ASSERT_TRUE(page.input()->hasFocus());
    QTest::keyClicks(page.input(), QStringLiteral("13800"));

    // The bindings differ between platforms, so the key is looked up. An empty list ends the test
    // before front() is called on it.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Refresh);
    ASSERT_FALSE(keys.isEmpty());
    QTest::keySequence(page.input(), keys.front());
    runUntil([&] { return recommendationReads() == 2; });
    // The shortcut must neither clear the field nor type into it.
    EXPECT_EQ(page.input()->text(), QStringLiteral("13800"));
}

} // namespace
