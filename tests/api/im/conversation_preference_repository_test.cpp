/*
 * Exercises the decoding and fetching of paged conversation preferences. Page objects go straight
 * into decodePage and the exact failure text is compared, single items go through fromJson, and
 * the last test runs fetch against a fake server to see the query, the refusals and the error
 * mapping together. The c2c items come from preferenceItem, which gives a valid unsaved item that
 * a test then bends in the field it is about. The tests share no state, but the steps of the fetch
 * test depend on their order, because the request count checked after the refusals includes the
 * successful fetch before them.
 */
#include "api/im/network_conversation_preference_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/im/conversation_preference_snapshot.h"
#include "models/common/cursor_page.h"
#include "support/client_error_expect.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;

// Builds a valid c2c item with the defaults of an unsaved preference: nothing muted or pinned, no
// remark, version 0. The id is a Json value rather than a string so that a case can pass the
// number 12 and have it rejected.
Json preferenceItem(Json id, Json extra = Json::object())
{
    Json item { { "conversation_type", "c2c" }, { "friend_user_id", std::move(id) }, { "im_user_id", "im_1" },
        { "mute_notifications", false }, { "pinned", false }, { "conversation_remark", nullptr }, { "version", 0 },
        { "has_preference", false } };
    // Assigning by key replaces a default that is already there, so an extra of version 4 turns
    // the 0 into 4 and leaves the other fields alone.
    for (const auto &[key, value] : extra.items())
        item[key] = value;
    return item;
}

TEST(ConversationPreferenceTest, PagesFollowTheirStrictRules)
{
    // One item over the page size of 100. The ids rise from 1 to 101, so the order rule is met and
    // the count is what breaks the page.
    Json hundredAndOne = Json::array();
    for (int i = 1; i <= 101; ++i)
        hundredAndOne.push_back(preferenceItem(std::to_string(i)));
    // With has_preference true the item may differ from the defaults. The same pinned value with
    // has_preference false is the last failing case below.
    const Json saved = preferenceItem("12",
        Json { { "pinned", true }, { "version", 4 }, { "has_preference", true }, { "conversation_remark", " 老王 " } });
    struct Case {
        const char *name;
        Json data;
        std::optional<QString> cursor;
        const char *failure; // nullptr: decodes
    };
    // Ids are compared as numbers: 9 before 10 passes, although "10" sorts before "9" as text. Ids
    // must also lie beyond the cursor that was asked for, so 8 after cursor 8 fails. The next
    // cursor has to equal the last id, and it may be present only when more pages follow.
    const std::vector<Case> cases {
        { "numeric order", cursorPage(Json::array({ preferenceItem("9"), preferenceItem("10") })), QStringLiteral("8"),
            nullptr },
        { "saved preference", cursorPage(Json::array({ saved }), "12"), std::nullopt, nullptr },
        { "101 items", cursorPage(hundredAndOne), std::nullopt, "会话偏好分页格式错误" },
        { "has_more as text", Json { { "items", Json::array() }, { "has_more", "false" } }, std::nullopt,
            "会话偏好分页格式错误" },
        { "next cursor not a positive id", cursorPage(Json::array(), "007", false), std::nullopt,
            "会话偏好分页格式错误" },
        { "descending", cursorPage(Json::array({ preferenceItem("10"), preferenceItem("9") })), std::nullopt,
            "会话偏好分页未按游标递增" },
        { "not after the cursor", cursorPage(Json::array({ preferenceItem("8") })), QStringLiteral("8"),
            "会话偏好分页未按游标递增" },
        { "next cursor differs from the last id", cursorPage(Json::array({ preferenceItem("3") }), "4"), std::nullopt,
            "会话偏好分页游标不完整" },
        { "more but empty", cursorPage(Json::array(), "4"), std::nullopt, "会话偏好分页游标不完整" },
        { "no more with a cursor", cursorPage(Json::array({ preferenceItem("3") }), "3", false), std::nullopt,
            "会话偏好分页游标不完整" },
        { "id as a number", cursorPage(Json::array({ preferenceItem(12) })), std::nullopt, "会话偏好条目格式错误" },
        { "another conversation type",
            cursorPage(Json::array({ preferenceItem("1", Json { { "conversation_type", "chat_group" } }) })),
            std::nullopt, "会话偏好条目格式错误" },
        { "negative version", cursorPage(Json::array({ preferenceItem("1", Json { { "version", -1 } }) })),
            std::nullopt, "会话偏好条目格式错误" },
        { "item not an object", cursorPage(Json::array({ "1" })), std::nullopt, "会话偏好条目格式错误" },
        { "unsaved but pinned", cursorPage(Json::array({ preferenceItem("1", Json { { "pinned", true } }) })),
            std::nullopt, "未保存的会话偏好必须返回默认值" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)NetworkConversationPreferenceRepository::decodePage(
                c.data, c.cursor, ConversationPreferenceType::c2c);
            // Reached only when decoding succeeded, so a case that names a failure is reported
            // here instead of passing unnoticed.
            EXPECT_EQ(c.failure, nullptr);
        } catch (const JsonFormatError &error) {
            // A case that should decode has a null failure. The replacement text makes an
            // unexpected exception show up as a plain mismatch with its message.
            EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(c.failure ? c.failure : "no failure"));
        }
    }
}

TEST(ConversationPreferenceTest, ItemsDecodeTheirTypesKeys)
{
    // A provider id made only of spaces counts as absent; the item is still accepted and keeps its
    // own id.
    const ConversationPreferenceSnapshot blankProvider = ConversationPreferenceSnapshot::fromJson(
        preferenceItem("5", Json { { "im_user_id", "  " } }), ConversationPreferenceType::c2c);
    EXPECT_EQ(blankProvider.id, QStringLiteral("5"));
    EXPECT_FALSE(blankProvider.providerId);

    // A group item carries its ids under chat_group_id and provider_group_id instead of the c2c
    // keys. The provider id is trimmed, while the remark keeps its surrounding spaces.
    const Json group { { "conversation_type", "chat_group" }, { "chat_group_id", "77" },
        { "provider_group_id", " @TGS#1 " }, { "mute_notifications", true }, { "pinned", false },
        { "conversation_remark", " 周末 " }, { "version", 2 }, { "has_preference", true } };
    const ConversationPreferenceSnapshot snapshot
        = ConversationPreferenceSnapshot::fromJson(group, ConversationPreferenceType::chatGroup);
    EXPECT_EQ(snapshot.providerId, QStringLiteral("@TGS#1"));
    EXPECT_EQ(snapshot.conversationRemark, QStringLiteral(" 周末 "));
    EXPECT_TRUE(snapshot.muteNotifications);
    EXPECT_EQ(snapshot.version, 2);
}

TEST(ConversationPreferenceTest, FetchSendsTheTypeAndCursorAndRefusesABadCursorUnsent)
{
    testsupport::NetworkClientFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/conversation-preferences"),
        FakeResponse::envelope(cursorPage(Json::array({ preferenceItem("21") }), "21")));
    NetworkConversationPreferenceRepository repository(f.client());

    const CursorPage<ConversationPreferenceSnapshot> page
        = testsupport::runTask(repository.fetch(QStringLiteral("20"), ConversationPreferenceType::c2c));
    EXPECT_EQ(page.nextCursor, QStringLiteral("21"));
    EXPECT_TRUE(page.hasMore);
    // The type and cursor come from the arguments, while the limit of 100 is added by the
    // repository.
    EXPECT_EQ(f.server.requests().first().rawQuery, QStringLiteral("conversation_type=c2c&cursor=20&limit=100"));

    // Zero and a number with leading zeros are refused as cursors, before a request is made.
    for (const QString &cursor : { QStringLiteral("0"), QStringLiteral("007"), QStringLiteral("") }) {
        SCOPED_TRACE(cursor.toStdString());
        EXPECT_EQ(testsupport::refusedArgumentOf([&] {
            (void)testsupport::runTask(repository.fetch(cursor, ConversationPreferenceType::chatGroup));
        }),
            QStringLiteral("Invalid argument (cursor): 必须为正整数"));
    }
    // Still the one request from the successful fetch, which shows that the refused cursors did
    // not reach the server.
    EXPECT_EQ(f.server.requests().size(), 1);

    // Answers the same path with a page whose next cursor 4 does not match its last id 3. Through
    // fetch the decoding failure arrives as an ApiException of type invalidResponse with a general
    // message, not as the JsonFormatError that decodePage throws.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/conversation-preferences"),
        FakeResponse::envelope(cursorPage(Json::array({ preferenceItem("3") }), "4")));
    try {
        (void)testsupport::runTask(repository.fetch(std::nullopt, ConversationPreferenceType::c2c));
        ADD_FAILURE() << "an incomplete page was accepted";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
    }
}

} // namespace
