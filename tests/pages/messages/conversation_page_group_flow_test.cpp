/*
 * Drives an open group conversation through the router with prepared server replies. The replies,
 * the group and one message are set up before the router starts, so they are there when the page
 * asks. The test then follows one sender from the resolved profile to the profile route, returns
 * to the chat and opens the group settings from there.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/messages/conversation_header.h"
#include "components/messages/message_timeline_view.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;

// The group page over the router and the local chat service: senders get their group profiles, a sender's avatar
// opens the sender's profile from the chat, and the header's action opens the group settings.
TEST(ConversationPageGroupFlowTest, SenderProfilesAvatarsAndTheSettingsActionGoThroughTheRouter)
{
    ConversationPageRouterFixture f;
    // Gives im-2 a name and the admin role within the group; both must reach the timeline's input.
    f.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/im/user-profiles/resolve"),
        [](const testsupport::RecordedRequest &) {
            return FakeResponse::envelope(Json { { "profiles",
                Json::array({ Json { { "im_user_id", "im-2" }, { "display_name", "二号在群里" }, { "role", "admin" },
                    { "profile_version", 1 }, { "membership_version", 1 } } }) } });
        });
    // Ties im-2 to user id 2, the number the profile route below is expected to contain.
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates"),
        [](const testsupport::RecordedRequest &) {
            return FakeResponse::envelope(Json { { "items", Json::array({ Json { { "user_id", 2 }, { "im_user_id", "im-2" } } }) },
                { "next_cursor", nullptr }, { "has_more", false } });
        });
    f.createGroup();
    f.sendToGroup(QStringLiteral("大家好"));
    f.startRouter();

    ConversationPage *page = f.open(f.groupLocation());
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->state().load().state().error) << page->state().load().state().errorMessage()->toStdString();
    // Profiles arrive after the page has opened. Waiting for the key matters, because value() on a
    // missing key would return a default profile.
    runUntil([page] { return page->timeline()->input().memberProfiles.contains(QStringLiteral("im-2")); });
    const MessageTimelineSenderProfile shown = page->timeline()->input().memberProfiles.value(QStringLiteral("im-2"));
    EXPECT_EQ(shown.displayName, QStringLiteral("二号在群里"));
    EXPECT_EQ(shown.role, MessageSenderRole::Admin);
    EXPECT_EQ(page->timeline()->input().viewerRole, MessageSenderRole::Member);

    const ImMessage sent = page->state().history().state().messages.last();
    // Emits the timeline's signal directly, so the test does not depend on where the avatar is
    // painted.
    Q_EMIT page->timeline()->senderOpened(sent);
    runUntil([&f] { return f.router->currentLocation() == QStringLiteral("/users/2/profile?from=chat"); });

    ASSERT_TRUE(f.router->pop());
    // Popping must bring back the same page object, since the next step clicks its header.
    runUntil([&f, page] { return f.router->currentPage() == page; });
    page->header()->actionButton()->click();
    runUntil([&f] { return f.router->currentLocation() == QStringLiteral("/chat-groups/42/settings"); });
}

} // namespace
