/*
 * Checks how membership appearance data is decoded, judged usable, sent and fetched. snapshotJson
 * is the valid base; table rows edit a fresh copy, and rejection turns the outcome of a decode
 * into text, so accepted and refused rows share one comparison. An operation can carry a whole
 * snapshot as its result and then inherits the snapshot's rules. The last test passes the same
 * records through the repository to a fake server and checks routes, body and headers.
 */
#include "api/membership/appearance_records.h"
#include "api/membership/appearance_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/failure_of.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

// Refused rows in the snapshot and operation tables share this message, whichever field is at
// fault.
const QString kAppearanceUnreadable = QStringLiteral("会员数据暂时无法读取，请重试");

Json appearanceValuesJson()
{
    return Json { { "frame_id", "member_frame_02" }, { "badge_visible", true }, { "theme_id", "member_theme_01" } };
}

Json snapshotJson()
{
    // The two resources cover both accepted forms of a revision, text and number, and a null as
    // well as a real uri.
    return Json { { "revision", 7 }, { "member_active", true }, { "preferences", appearanceValuesJson() },
        { "effective", appearanceValuesJson() },
        { "resources",
            Json::array({ Json { { "id", "member_frame_02" }, { "available", true }, { "revision", "r1" }, { "uri", nullptr } },
                Json { { "id", "seasonal_frame" }, { "available", true }, { "revision", 3 },
                    { "uri", "https://cdn.example/f.webp" } } }) } };
}

// The message of the invalid-response failure decode ends in, or what happened instead.
QString rejection(const std::function<void()> &decode)
{
    // An ApiException of another type gets its own text, so it cannot pass for a refusal even if
    // its message matches. Other standard exceptions are reported with their what() text, which
    // makes a failed row readable.
    try {
        decode();
    } catch (const ApiException &error) {
        return error.type() == ApiExceptionType::invalidResponse ? error.message() : QStringLiteral("other api failure");
    } catch (const std::exception &error) {
        return QStringLiteral("other failure: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("accepted");
}

TEST(AppearanceRecordsTest, SnapshotRules)
{
    const AppearanceSnapshot snapshot = AppearanceSnapshot::decode(snapshotJson());
    EXPECT_EQ(snapshot.revision, 7);
    EXPECT_EQ(snapshot.preferences.frameId, QStringLiteral("member_frame_02"));
    EXPECT_FALSE(snapshot.restorePreferences.has_value());
    ASSERT_EQ(snapshot.resources.size(), 2);
    EXPECT_EQ(snapshot.resources[1].uri, QUrl(QStringLiteral("https://cdn.example/f.webp")));

    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        bool accepted;
    };
    // revision must be a JSON integer of at least 0: 3.0 is stored as a float and refused although
    // it is whole. restore_preferences may be null, but an object there must be complete, so {} is
    // refused. frame_id may be null yet not a number, while a uri of the wrong type does not sink
    // the snapshot.
    const Case cases[] = {
        { "revision 0", [](Json &d) { d["revision"] = 0; }, true },
        { "revision 3.0", [](Json &d) { d["revision"] = 3.0; }, false },
        { "revision -1", [](Json &d) { d["revision"] = -1; }, false },
        { "revision as text", [](Json &d) { d["revision"] = "7"; }, false },
        { "member_active as 1", [](Json &d) { d["member_active"] = 1; }, false },
        { "resources as object", [](Json &d) { d["resources"] = Json::object(); }, false },
        { "restore_preferences null", [](Json &d) { d["restore_preferences"] = nullptr; }, true },
        { "restore_preferences empty", [](Json &d) { d["restore_preferences"] = Json::object(); }, false },
        { "no frame", [](Json &d) { d["preferences"]["frame_id"] = nullptr; }, true },
        { "frame as number", [](Json &d) { d["preferences"]["frame_id"] = 5; }, false },
        { "theme missing", [](Json &d) { d["effective"].erase("theme_id"); }, false },
        { "badge as text", [](Json &d) { d["effective"]["badge_visible"] = "true"; }, false },
        { "resource without revision", [](Json &d) { d["resources"][0].erase("revision"); }, false },
        { "resource revision null", [](Json &d) { d["resources"][0]["revision"] = nullptr; }, false },
        { "resource uri as number", [](Json &d) { d["resources"][1]["uri"] = 5; }, true },
        { "resource id missing", [](Json &d) { d["resources"][0].erase("id"); }, false },
        { "not an object", [](Json &d) { d = Json::array(); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row keeps one edit from reaching the next.
        Json data = snapshotJson();
        c.edit(data);
        EXPECT_EQ(rejection([&] { (void)AppearanceSnapshot::decode(data); }),
            c.accepted ? QStringLiteral("accepted") : kAppearanceUnreadable);
    }
    // preferences and restore_preferences are read independently: the frame is absent in the first
    // and still present in the second.
    Json restoring = snapshotJson();
    restoring["preferences"]["frame_id"] = nullptr;
    restoring["restore_preferences"] = appearanceValuesJson();
    const AppearanceSnapshot restored = AppearanceSnapshot::decode(restoring);
    EXPECT_FALSE(restored.preferences.frameId.has_value());
    EXPECT_EQ(restored.restorePreferences->frameId, QStringLiteral("member_frame_02"));
}

TEST(AppearanceRecordsTest, UsableResources)
{
    const auto resource = [](const char *id, bool available, Json uri) {
        return AppearanceResource::decode(Json { { "id", id }, { "available", available }, { "revision", "r7" }, { "uri", uri } });
    };
    struct Case {
        const char *name;
        AppearanceResource resource;
        bool usable;
    };
    // A built-in id needs only to be available, so member_theme_02 passes with a null uri. Other
    // ids also need an https address with a host and without user information. The prefix alone
    // does not make an id built in: member_frame_07 is held to the address rule and fails for want
    // of a uri.
    const Case cases[] = {
        { "built-in theme without uri", resource("member_theme_02", true, nullptr), true },
        { "built-in frame not available", resource("member_frame_01", false, nullptr), false },
        { "own id over https", resource("seasonal", true, "https://cdn.example/s.webp"), true },
        { "own id without uri", resource("seasonal", true, nullptr), false },
        { "own id over http", resource("seasonal", true, "http://cdn.example/s.webp"), false },
        { "own id with user information", resource("seasonal", true, "https://me:pw@cdn.example/s.webp"), false },
        { "own id without host", resource("seasonal", true, "https:///s.webp"), false },
        { "frame 07 is not built in", resource("member_frame_07", true, nullptr), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.resource.usable(), c.usable);
    }

    // No choice and default are usable though neither is in the resource list. seasonal_frame is
    // listed, available and has an https uri. member_theme_03 is not listed, and having a name of
    // the built-in form does not make up for that.
    AppearanceSnapshot snapshot = AppearanceSnapshot::decode(snapshotJson());
    EXPECT_TRUE(snapshot.usable(std::nullopt));
    EXPECT_TRUE(snapshot.usable(QStringLiteral("default")));
    EXPECT_TRUE(snapshot.usable(QStringLiteral("seasonal_frame")));
    EXPECT_FALSE(snapshot.usable(QStringLiteral("member_theme_03")));
}

TEST(AppearanceRecordsTest, OperationRules)
{
    struct Case {
        const char *name;
        Json data;
        QString outcome;
    };
    // kind may be missing or null for not_found and unknown, but processing needs it. When kind is
    // given, its value is checked even for not_found, so save_frame is refused there. The
    // succeeded operation fails on {} because its result is decoded as a snapshot.
    const Case cases[] = {
        { "not found without kind", Json { { "operation_id", "x" }, { "state", "not_found" } }, QStringLiteral("accepted") },
        { "unknown with null kind", Json { { "operation_id", "x" }, { "state", "unknown" }, { "kind", nullptr } },
            QStringLiteral("accepted") },
        { "processing without kind", Json { { "operation_id", "x" }, { "state", "processing" } }, kAppearanceUnreadable },
        { "another kind", Json { { "operation_id", "x" }, { "state", "not_found" }, { "kind", "save_frame" } },
            kAppearanceUnreadable },
        { "another state", Json { { "operation_id", "x" }, { "state", "done" }, { "kind", "save_theme" } },
            kAppearanceUnreadable },
        { "broken result",
            Json { { "operation_id", "x" }, { "state", "succeeded" }, { "kind", "save_theme" }, { "result", Json::object() } },
            kAppearanceUnreadable },
        { "no operation id", Json { { "state", "unknown" } }, kAppearanceUnreadable },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rejection([&] { (void)AppearanceOperation::decode(c.data); }), c.outcome);
    }
    // The result goes through the snapshot rules, hence revision 7 from snapshotJson. A null
    // error_symbol counts as absent.
    const AppearanceOperation done = AppearanceOperation::decode(Json { { "operation_id", "op-1" }, { "state", "succeeded" },
        { "kind", "save_appearance" }, { "result", snapshotJson() }, { "error_symbol", nullptr } });
    EXPECT_EQ(done.result->revision, 7);
    EXPECT_FALSE(done.errorSymbol.has_value());
}

TEST(AppearanceRecordsTest, CommandSendsOnlyTheMaskedValues)
{
    AppearanceCommand command;
    command.operationId = QStringLiteral("0b6c5a1e-6f1d-4c55-9a1e-2f3b4c5d6e7f");
    command.expectedRevision = 12;
    command.kind = QStringLiteral("save_appearance");
    command.updateMask = { QStringLiteral("badge_visible") };
    // The values hold a frame and a theme as well; the mask, not the values, decides what is sent.
    command.values = AppearanceValues::decode(appearanceValuesJson()).withBadge(false);
    // dump() is compared as text, so the key order is part of the expectation. Fields outside the
    // mask are written as null rather than left out: frame_id is null although the values hold
    // member_frame_02.
    EXPECT_EQ(command.toJson().dump(),
        R"({"operation_id":"0b6c5a1e-6f1d-4c55-9a1e-2f3b4c5d6e7f","expected_revision":12,"kind":"save_appearance",)"
        R"("update_mask":["badge_visible"],"frame_id":null,"badge_visible":false,"theme_id":null})");
    // The mask goes out in the order given. frame_id is null in both outputs, first because it is
    // not masked and now because the frame is cleared, so update_mask is what tells the two apart.
    command.updateMask = { QStringLiteral("theme_id"), QStringLiteral("frame_id") };
    command.values = command.values.withFrame(std::nullopt);
    EXPECT_EQ(command.toJson().dump(),
        R"({"operation_id":"0b6c5a1e-6f1d-4c55-9a1e-2f3b4c5d6e7f","expected_revision":12,"kind":"save_appearance",)"
        R"("update_mask":["theme_id","frame_id"],"frame_id":null,"badge_visible":null,"theme_id":"member_theme_01"})");
    // A name that matches no value, here frame in place of frame_id, throws instead of giving an
    // empty result that could be taken for a cleared field.
    EXPECT_THROW((void)command.values.field(QStringLiteral("frame")), ClientError);
}

TEST(AppearanceRepositoryTest, TheThreeEndpoints)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/appearance/v2"),
        FakeResponse::envelope(snapshotJson()));
    const Json operation { { "operation_id", "a/b?c" }, { "state", "processing" }, { "kind", "save_theme" } };
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/membership/appearance/v2/commands"),
        FakeResponse::envelope(operation));
    // The id a/b?c must stay one path segment, so / becomes %2F and ? becomes %3F. Unescaped, the
    // slash would split the path and the question mark would start a query.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/operations/v2/a%2Fb%3Fc"),
        FakeResponse::envelope(operation));
    NetworkAppearanceRepository repository(net.client());

    EXPECT_EQ(runTask(repository.load()).revision, 7);
    AppearanceCommand command;
    command.operationId = QStringLiteral("a/b?c");
    command.kind = QStringLiteral("save_theme");
    command.updateMask = { QStringLiteral("theme_id") };
    command.values = AppearanceValues::decode(appearanceValuesJson());
    EXPECT_EQ(runTask(repository.submit(command)).state, QStringLiteral("processing"));
    EXPECT_EQ(runTask(repository.readOperation(QStringLiteral("a/b?c"))).kind, QStringLiteral("save_theme"));

    // Requests are recorded in order: load is 0, submit is 1 and readOperation is 2.
    const RecordedRequest &posted = net.server.requests().at(1);
    EXPECT_EQ(posted.json, command.toJson());
    // The operation id and the expected revision travel in the JSON body, with neither of these
    // headers beside them.
    EXPECT_FALSE(posted.hasHeader("Idempotency-Key"));
    EXPECT_FALSE(posted.hasHeader("If-Match"));

    // A mistyped error symbol is the network client's type failure, not the records' own.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/operations/v2/x"),
        FakeResponse::envelope(Json { { "operation_id", "x" }, { "state", "rejected" }, { "kind", "save_theme" },
            { "error_symbol", 5 } }));
    EXPECT_EQ(apiFailureOf(ApiExceptionType::invalidResponse, repository.readOperation(QStringLiteral("x"))),
        QStringLiteral("服务器返回数据类型异常"));
}

} // namespace
