/*
 * Checks how creator settings are decoded and copied, and how the repository saves them, requests
 * an interest change and reports a bad reply. Most fields fall back to defaults, but the interest
 * version is required, because an interest change is sent under it. The settings and the interests
 * have separate versions, and each write puts its own one in If-Match.
 */
#include "api/mine/network_creator_settings_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/mine/creator_settings.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(CreatorSettingsTest, DecodesLenientlyButTheInterestVersion)
{
    // The version may be text, an empty pending change counts as none, the interest id 5 becomes
    // text, and the entry "x" is skipped because it is no object.
    const CreatorSettings read = CreatorSettings::fromJson(
        Json { { "creator_interest_version", "3" }, { "pending_interest_change", Json::object() },
            { "main_interests", Json::array({ Json { { "id", 5 }, { "name", "摄影" } }, "x" }) } });
    EXPECT_EQ(read.creatorInterestVersion, 3);
    EXPECT_FALSE(read.pendingInterestChange);
    EXPECT_EQ(read.watermarkPosition, QStringLiteral("bottom_right"));
    EXPECT_EQ(read.defaultPublishVisibility, QStringLiteral("public"));
    ASSERT_EQ(read.mainInterests.size(), 1);
    EXPECT_EQ(read.mainInterests.first().id, QStringLiteral("5"));
    // A negative number, null, a fraction and text that is no number are each refused, and so is a
    // missing key below; no default takes their place.
    for (const Json &version : { Json(-1), Json(nullptr), Json(2.5), Json("abc") }) {
        SCOPED_TRACE(version.dump());
        EXPECT_THROW((void)CreatorSettings::fromJson(Json { { "creator_interest_version", version } }), JsonFormatError);
    }
    EXPECT_THROW((void)CreatorSettings::fromJson(Json::object()), JsonFormatError);

    // Both a new text and the clear flag are set, and the flag wins.
    CreatorSettings::Changes changes;
    changes.autoReplyContent = QStringLiteral("你好");
    changes.clearAutoReplyContent = true;
    EXPECT_FALSE(read.copyWith(changes).autoReplyContent);
}

// A save sends the editable values under the version in quotes, never the default visibility; an interest change
// names both lists, its interest version and its key.
TEST(NetworkCreatorSettingsRepositoryTest, SendsTheEditableValuesAndTheVersions)
{
    NetworkClientFixture net;
    // The reply carries version 8 while 7 is sent, so the test can tell the returned settings from
    // the ones passed in. It also needs the interest version, without which fromJson refuses it.
    const Json reply { { "creator_interest_version", 2 }, { "version", 8 } };
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/creator-settings"), FakeResponse::envelope(reply));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/creator-interest-change-requests"),
        FakeResponse::envelope(Json { { "status", "pending" } }));
    NetworkCreatorSettingsRepository repository(net.client());
    CreatorSettings settings;
    settings.version = 7;
    // Set to a value other than the default, so that it would stand out if it slipped into the
    // body compared below.
    settings.defaultPublishVisibility = QStringLiteral("followers");
    EXPECT_EQ(runTask(repository.updateSettings(settings)).version, 8);
    RecordedRequest sent = net.server.requests().last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"7\""));
    EXPECT_EQ(sent.json->dump(),
        R"({"watermark_enabled":false,"watermark_position":"bottom_right","watermark_content":"user_nickname",)"
        R"("direct_message_policy":"everyone","auto_reply_enabled":false,"auto_reply_content":null})");

    // The first list is the base the user started from and the last one the new choice, which the
    // body names in the opposite order. Both are lists of text, so a swap would compile and
    // reverse the change.
    EXPECT_EQ(runTask(repository.submitInterestChange({ QStringLiteral("1") }, 2, QStringLiteral("key-1"),
                          { QStringLiteral("1"), QStringLiteral("4") }))
                  .status,
        QStringLiteral("pending"));
    sent = net.server.requests().last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"2\""));
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(sent.json->dump(), R"({"interest_ids":["1","4"],"base_interest_ids":["1"]})");

    // This reply has a settings version but no interest version. The format error must reach the
    // caller as an invalid response and not as a bare JsonFormatError.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/creator-settings"),
        FakeResponse::envelope(Json { { "version", 1 } }));
    try {
        (void)runTask(repository.fetchSettings());
        ADD_FAILURE() << "a reply without its interest version is refused";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
    }
}

} // namespace
