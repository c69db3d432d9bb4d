/*
 * Covers three chat group repositories at the HTTP boundary: one asks whether read receipts are
 * enabled for a group, one switches read receipts, and one switches and performs the search by
 * group code. For the send authorization, a bad identity fails before sending and a reply that
 * doesn't fit the question fails after it. The switch updates depend on the version in the group
 * detail they are given.
 */
#include "api/chat/network_group_discovery_repository.h"
#include "api/chat/network_group_read_receipt_repository.h"
#include "api/chat/network_group_send_authorization_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_summary.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

const QString kSendAuthorizationPath = QStringLiteral("/api/v1/chat-groups/5/send-authorization");

// Zero and an all-blank provider id are refused with JsonFormatError, unlike bad replies, which
// give ApiException; the empty request list proves that nothing was sent.
TEST(GroupSendAuthorizationRepositoryTest, RefusesAnInvalidIdentityBeforeSending)
{
    testsupport::NetworkClientFixture f;
    NetworkGroupSendAuthorizationRepository repository(f.client());
    EXPECT_THROW((void)testsupport::runTask(repository.readReceiptsEnabled(0, QStringLiteral("g"))), JsonFormatError);
    EXPECT_THROW((void)testsupport::runTask(repository.readReceiptsEnabled(5, QStringLiteral("  "))), JsonFormatError);
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(GroupSendAuthorizationRepositoryTest, AcceptsOnlyAnAnswerForExactlyThisGroup)
{
    struct Row {
        const char *name;
        Json answer;
        std::optional<bool> enabled; // none: rejected
    };
    // The outer blanks belong to the id: the reply must repeat them and the query must carry them,
    // so a trimmed @TGS#5 counts as another group.
    const QString providerId = QStringLiteral(" @TGS#5 ");
    // The numeric id is read leniently, as 5 or the text 5, while the switch is strict: 1 is
    // refused and so is a missing value.
    const QList<Row> rows {
        { "same blanks", Json { { "id", 5 }, { "provider_group_id", " @TGS#5 " }, { "read_receipts_enabled", true } },
            true },
        { "id as text", Json { { "id", "5" }, { "provider_group_id", " @TGS#5 " }, { "read_receipts_enabled", false } },
            false },
        { "trimmed id", Json { { "id", 5 }, { "provider_group_id", "@TGS#5" }, { "read_receipts_enabled", true } },
            std::nullopt },
        { "other group", Json { { "id", 6 }, { "provider_group_id", " @TGS#5 " }, { "read_receipts_enabled", true } },
            std::nullopt },
        { "one for true", Json { { "id", 5 }, { "provider_group_id", " @TGS#5 " }, { "read_receipts_enabled", 1 } },
            std::nullopt },
        { "missing switch", Json { { "id", 5 }, { "provider_group_id", " @TGS#5 " } }, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::NetworkClientFixture f;
        f.server.on(QStringLiteral("GET"), kSendAuthorizationPath, FakeResponse::envelope(row.answer));
        NetworkGroupSendAuthorizationRepository repository(f.client());
        // Tests whether the optional holds a value, not the value itself, so the row expecting
        // false still comes this way.
        if (row.enabled) {
            EXPECT_EQ(testsupport::runTask(repository.readReceiptsEnabled(5, providerId)), *row.enabled);
        } else {
            try {
                (void)testsupport::runTask(repository.readReceiptsEnabled(5, providerId));
                // ADD_FAILURE records the failure without throwing an ApiException, so the catch
                // below can't hide it.
                ADD_FAILURE() << "a mismatching answer was accepted";
            } catch (const ApiException &error) {
                EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
                EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
            }
        }
        ASSERT_EQ(f.server.requests().size(), 1);
        EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("provider_group_id")), providerId);
    }
}

TEST(GroupSwitchRepositoriesTest, SwitchesSendTheBareVersion)
{
    testsupport::NetworkClientFixture f;
    // The reply's version 8 differs from the 7 that is sent, so the returned detail must take its
    // version from the reply.
    f.server.onPrefix(QStringLiteral("PUT"), QStringLiteral("/"),
        testsupport::always(FakeResponse::envelope(Json { { "id", 5 }, { "version", 8 } })));
    ChatGroupDetail detail;
    detail.id = 5;
    detail.version = 7;
    NetworkGroupReadReceiptRepository receipts(f.client());
    EXPECT_EQ(testsupport::runTask(receipts.update(detail, true)).version, 8);
    EXPECT_EQ(f.server.requests().last().path, QStringLiteral("/api/v1/chat-groups/5/read-receipts"));
    EXPECT_EQ(f.server.requests().last().body, QByteArray(R"({"read_receipts_enabled":true})"));
    // Bare means 7 without the quotes that HTTP entity tags normally have.
    EXPECT_EQ(f.server.requests().last().header("If-Match"), QByteArray("7"));

    NetworkGroupDiscoveryRepository discovery(f.client());
    (void)testsupport::runTask(discovery.update(detail, false));
    EXPECT_EQ(f.server.requests().last().path, QStringLiteral("/api/v1/chat-groups/5/discovery"));
    EXPECT_EQ(f.server.requests().last().body, QByteArray(R"({"search_by_code_enabled":false})"));
    // Still 7: the first update returned a new version but left the detail passed to it as it was.
    EXPECT_EQ(f.server.requests().last().header("If-Match"), QByteArray("7"));
}

TEST(GroupDiscoveryRepositoryTest, SearchFindsAtMostOneGroup)
{
    // An empty, null or missing list means no match and is not an error.
    EXPECT_FALSE(NetworkGroupDiscoveryRepository::decodeSearch(Json { { "items", Json::array() } }));
    EXPECT_FALSE(NetworkGroupDiscoveryRepository::decodeSearch(Json { { "items", nullptr } }));
    EXPECT_FALSE(NetworkGroupDiscoveryRepository::decodeSearch(Json::object()));
    const auto one = NetworkGroupDiscoveryRepository::decodeSearch(
        Json { { "items", Json::array({ Json { { "id", 3 }, { "name", "读书会" } } }) } });
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id, 3);

    testsupport::NetworkClientFixture f;
    // Two matches are ambiguous, so the search throws instead of taking the first.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/search"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } }, Json { { "id", 2 } } }) } }));
    NetworkGroupDiscoveryRepository discovery(f.client());
    EXPECT_THROW((void)testsupport::runTask(discovery.search(QStringLiteral(" A1 "))), ApiException);
    // The code goes out with its blanks; nothing trims it on the way.
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("group_code")), QStringLiteral(" A1 "));
}

} // namespace
