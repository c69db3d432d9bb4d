/*
 * Checks the fetcher that turns a group id and a typed keyword into one page of mentionable
 * members. The fixture puts a fake server's client and a signed-in token set into a provider
 * container, and the fetcher is built from that container. One test looks at the query the server
 * received. The other ends the session while the answer is still on its way.
 */
#include "viewmodels/messages/conversation_mention_candidates.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/cancelled_error.h"
#include "async/completer.h"
#include "platform/session/auth_token_snapshot.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;

struct MentionCandidatesFixture : testsupport::NetworkClientFixture {
    std::unique_ptr<ProviderContainer> container;

    MentionCandidatesFixture()
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(client()),
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }) });
    }

    // Runs before the container member is destroyed, so requests are ended while the providers
    // still exist.
    ~MentionCandidatesFixture() { endRequests(); }
};

const Json kMentionCandidatePage { { "items",
                                       Json::array({ Json { { "user_id", 7 }, { "nickname", "小明" }, { "im_user_id", "u7" } } }) },
    { "has_more", true }, { "next_cursor", "n2" } };

TEST(ConversationMentionCandidatesTest, SearchesTheGroupsFirstPageWithTheTrimmedKeyword)
{
    MentionCandidatesFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates"),
        FakeResponse::envelope(kMentionCandidatePage));
    const ConversationMentionSearch::CandidateFetcher fetch = conversationMentionCandidateFetcher(*f.container);
    const CursorPage<ChatGroupMember> page = testsupport::runTask(fetch(42, QStringLiteral(" 小 ")));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().imUserId, QStringLiteral("u7"));
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("keyword")), QStringLiteral("小"));
    (void)testsupport::runTask(fetch(42, QString()));
    // An empty keyword leaves the parameter out of the query altogether, rather than sending it
    // with an empty value.
    EXPECT_FALSE(f.server.requests().last().queryValue(QStringLiteral("keyword")).has_value());
}

TEST(ConversationMentionCandidatesTest, AnAnswerForAnEndedSessionIsCancelled)
{
    MentionCandidatesFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates"),
        FakeResponse::envelope(kMentionCandidatePage).withDelay(200));
    const ConversationMentionSearch::CandidateFetcher fetch = conversationMentionCandidateFetcher(*f.container);
    Completer<CursorPage<ChatGroupMember>> result;
    result.completeFrom(fetch(42, QStringLiteral("a")));
    // The request must have reached the server before the session ends; otherwise this would not
    // cover an answer already under way.
    testsupport::runUntil([&] { return !f.server.requests().isEmpty(); });
    f.container->read(sessionStoreProvider.notifier())->clear();
    EXPECT_THROW((void)testsupport::runTask(result.future()), CancelledError);
}

} // namespace
