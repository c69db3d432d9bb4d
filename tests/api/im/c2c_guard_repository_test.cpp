/*
 * Checks the rules for C2C guard events and for asking whether a peer may be sent messages.
 * Decoding is tested directly through the static functions, then through a fake server to see
 * which requests go out and how failures reach the caller. A single guard decodes leniently and
 * merely reports that it is not usable, while a page refuses such an event altogether. The JSON
 * helpers default to valid values, so a case changes only the part it is about.
 */
#include "api/im/network_c2c_conversation_guard_repository.h"
#include "api/im/network_c2c_send_authorization_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "models/im/c2c_conversation_guard.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// The defaults give a usable guard but are deliberately uneven: an id as text, spaces around the
// peer name, and a creation time with an offset and half a second. That makes the normalising
// visible in the written form.
Json c2cGuardItem(Json notBefore = "2026-01-02T03:04:05Z", Json eventType = "terminated")
{
    return Json { { "id", 7 }, { "peer_user_id", "42" }, { "peer_im_user_id", " im_42 " }, { "relation_epoch", 3 },
        { "event_type", std::move(eventType) }, { "not_before", std::move(notBefore) },
        { "created_at", "2026-01-02T11:04:05.5+08:00" } };
}

// A null next means there is no cursor for a further page.
Json c2cGuardPageJson(Json items, Json hasMore = false, Json next = nullptr)
{
    return Json { { "items", std::move(items) }, { "has_more", std::move(hasMore) }, { "next_after_id", std::move(next) } };
}

TEST(C2cConversationGuardTest, DecodesLenientlyAndWritesTheSevenKeys)
{
    const C2cConversationGuard guard = C2cConversationGuard::fromJson(c2cGuardItem());
    EXPECT_EQ(guard.id, 7);
    EXPECT_EQ(guard.peerUserId, 42);
    EXPECT_EQ(guard.peerImUserId, QStringLiteral("im_42"));
    EXPECT_TRUE(guard.isUsable());
    EXPECT_FALSE(guard.isRelationshipReopened());
    const Json written = guard.toJson();
    // Comparing the dumped text fixes the key order as well as the values. 11:04:05.5 at +08:00 is
    // written as 03:04:05.500Z, so times come out in UTC with three decimals.
    EXPECT_EQ(written.dump(),
        R"({"id":7,"peer_user_id":42,"peer_im_user_id":"im_42","relation_epoch":3,"event_type":"terminated",)"
        R"("not_before":"2026-01-02T03:04:05.000Z","created_at":"2026-01-02T03:04:05.500Z"})");
    // Writing and reading again must give an equal guard.
    EXPECT_EQ(C2cConversationGuard::fromJson(written), guard);

    // Unreadable values do not throw: the id becomes 0 and the time stays empty, and the result is
    // reported as not usable.
    const C2cConversationGuard sparse = C2cConversationGuard::fromJson(Json { { "id", "x" }, { "created_at", "bad" } });
    EXPECT_EQ(sparse.id, 0);
    EXPECT_FALSE(sparse.createdAt);
    EXPECT_FALSE(sparse.isUsable());
    EXPECT_EQ(sparse.toJson()["not_before"], nullptr);
}

TEST(C2cConversationGuardTest, PageRulesDecideBetweenAPageAndAFormatOrTypeFailure)
{
    // The word "type" in failure stands for a JsonTypeError, whose message is not compared. Other
    // texts are the exact message of a JsonFormatError.
    struct Case {
        const char *name;
        Json data;
        const char *failure; // nullptr: decodes
    };
    // The same cut-off passes with a Z and fails without a zone, since it would not name one
    // definite instant. A faulty event and a faulty page frame have separate messages.
    const std::vector<Case> cases {
        { "zoned cut-off", c2cGuardPageJson(Json::array({ c2cGuardItem() })), nullptr },
        { "cut-off without a zone", c2cGuardPageJson(Json::array({ c2cGuardItem("2026-01-02T03:04:05") })),
            "Invalid C2C guard event" },
        { "no cut-off", c2cGuardPageJson(Json::array({ c2cGuardItem(nullptr) })), "Invalid C2C guard event" },
        { "paused is no event type", c2cGuardPageJson(Json::array({ c2cGuardItem("2026-01-02T03:04:05Z", "paused") })),
            "Invalid C2C guard event" },
        { "has_more as text", c2cGuardPageJson(Json::array(), "true"), "Invalid C2C guard page" },
        { "items missing", Json { { "has_more", false } }, "Invalid C2C guard page" },
        { "item not an object", c2cGuardPageJson(Json::array({ 1 })), "type" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)NetworkC2cConversationGuardRepository::decodePage(c.data);
            // Reached only when the page decoded, so a case that expected a failure is reported
            // here.
            EXPECT_EQ(c.failure, nullptr);
        } catch (const JsonFormatError &error) {
            EXPECT_STREQ(error.what(), c.failure);
        } catch (const JsonTypeError &) {
            EXPECT_STREQ("type", c.failure);
        }
    }
}

TEST(C2cConversationGuardTest, FetchSendsTheCursorAndReadsTheNextOne)
{
    testsupport::NetworkClientFixture f;
    // The handler holds a copy of the shared pointer, so it can take answers off the list although
    // its own captures are const. Each request uses up one answer, and takeFirst() needs a
    // non-empty list, so the test may fetch three times at most.
    auto answers = std::make_shared<QList<Json>>(QList<Json> { c2cGuardPageJson(Json::array({ c2cGuardItem() }), true, "120"),
        c2cGuardPageJson(Json::array(), false, nullptr), c2cGuardPageJson(Json::array({ c2cGuardItem("x") })) });
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
        [answers](const RecordedRequest &) { return FakeResponse::envelope(answers->takeFirst()); });
    NetworkC2cConversationGuardRepository repository(f.client());

    const C2cConversationGuardPage first = testsupport::runTask(repository.fetch(-5, 100));
    EXPECT_EQ(first.items.size(), 1);
    // The cursor arrives as the text "120" and is read as a number.
    EXPECT_EQ(first.nextAfterId, 120);
    EXPECT_TRUE(first.hasMore);
    // The negative cursor -5 goes out as 0.
    EXPECT_EQ(f.server.requests().first().rawQuery, QStringLiteral("after_id=0&limit=100"));
    const C2cConversationGuardPage second = testsupport::runTask(repository.fetch(120, 100));
    EXPECT_FALSE(second.nextAfterId);
    EXPECT_FALSE(second.hasMore);
    try {
        (void)testsupport::runTask(repository.fetch(0, 100));
        // Without this line the test would pass silently if no exception came.
        ADD_FAILURE() << "a page with an unusable event decoded";
    } catch (const ApiException &error) {
        // The format failure from decoding is turned into an ApiException with a message for the
        // user, not the internal English text.
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
    }
}

TEST(C2cSendAuthorizationTest, APeerIdIsOnePathSegmentWhateverItHolds)
{
    testsupport::NetworkClientFixture f;
    // Answers every GET path, so a wrongly escaped id still gets a reply and shows up in the
    // recorded path.
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
        testsupport::always(FakeResponse::envelope(Json { { "can_send", true } })));
    NetworkC2cSendAuthorizationRepository repository(f.client());
    const QString base = QStringLiteral("/api/v1/me/c2c_send_authorizations/");
    // The id is trimmed, then percent-encoded as UTF-8. The percent sign is encoded too, so
    // "50%25" becomes "50%2525" and decodes to exactly what was given.
    const std::vector<std::pair<QString, QString>> sent {
        { QStringLiteral(" im_42 "), QStringLiteral("im_42") },
        { QStringLiteral("a/b"), QStringLiteral("a%2Fb") },
        { QStringLiteral("x?admin=1#frag"), QStringLiteral("x%3Fadmin%3D1%23frag") },
        { QStringLiteral("50%25"), QStringLiteral("50%2525") },
        { QStringLiteral("../../me"), QStringLiteral("..%2F..%2Fme") },
        { QStringLiteral("用户"), QStringLiteral("%E7%94%A8%E6%88%B7") },
    };
    for (const auto &[id, segment] : sent) {
        SCOPED_TRACE(id.toStdString());
        // Forgets the earlier requests so that the count of 1 belongs to this id alone; the route
        // keeps answering.
        f.server.clear();
        EXPECT_TRUE(testsupport::runTask(repository.canSendTo(id)));
        ASSERT_EQ(f.server.requests().size(), 1);
        EXPECT_EQ(f.server.requests().first().path, base + segment);
        // A raw question mark in the id would have started a query.
        EXPECT_TRUE(f.server.requests().first().rawQuery.isEmpty());
    }
    // Nothing to ask for, or nothing that can be sent as data.
    for (const QString &id : { QStringLiteral("  "), QStringLiteral(".."), QStringLiteral(" . ") }) {
        SCOPED_TRACE(id.toStdString());
        f.server.clear();
        // Dots are not changed by percent-encoding, and a segment of only one or two dots is a
        // path step in a URL. Such ids, and blank ones, give false without a request.
        EXPECT_FALSE(testsupport::runTask(repository.canSendTo(id)));
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
}

TEST(C2cSendAuthorizationTest, OnlyTrueOneAndTheTextOneAllowSending)
{
    // The text "1" counts as yes here, but the text "true" does not. A missing or null value means
    // no.
    const std::vector<std::pair<Json, bool>> answers { { Json { { "can_send", true } }, true },
        { Json { { "can_send", 1 } }, true }, { Json { { "can_send", "1" } }, true },
        { Json { { "can_send", "true" } }, false }, { Json { { "can_send", 0 } }, false },
        { Json { { "can_send", nullptr } }, false }, { Json::object(), false } };
    for (const auto &[data, expected] : answers) {
        SCOPED_TRACE(data.dump());
        EXPECT_EQ(NetworkC2cSendAuthorizationRepository::decodeCanSend(data), expected);
    }
    // Data that is not an object is a failure, not a refusal.
    EXPECT_THROW((void)NetworkC2cSendAuthorizationRepository::decodeCanSend(Json::array()), JsonFormatError);

    testsupport::NetworkClientFixture f;
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), testsupport::always(FakeResponse::json(500, Json {})));
    NetworkC2cSendAuthorizationRepository repository(f.client());
    // A server error is thrown, so the caller can tell it from an answer of false.
    EXPECT_THROW((void)testsupport::runTask(repository.canSendTo(QStringLiteral("im_1"))), ApiException);
}

} // namespace
