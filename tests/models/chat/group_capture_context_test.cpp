/*
 * Checks how GroupCaptureContext::fromJson turns a JSON object into a context, and when usable()
 * accepts the result. Both tests start from contextJson(), a complete object that decodes to a
 * usable context, and change fields on fresh copies, so a different outcome comes from the changed
 * fields. Odd scalars are tolerated, while an account list of the wrong type throws
 * JsonFormatError.
 */
#include "models/chat/group_capture_context.h"

#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

Json contextJson()
{
    // The empty string and the 5 must be dropped, leaving a and b. The queue limits are absent, so
    // their defaults show.
    return Json { { "enabled", true }, { "chat_group_id", 7 }, { "provider_group_id", "@TGS#7" },
        { "membership_id", "ms-1" }, { "im_group_binding_id", "b-1" },
        { "trusted_sender_accounts", Json::array({ "a", "", 5, "b" }) } };
}

TEST(GroupCaptureContextTest, DecodesLeniently)
{
    const GroupCaptureContext context = GroupCaptureContext::fromJson(contextJson());
    EXPECT_TRUE(context.enabled);
    EXPECT_EQ(context.chatGroupId, 7);
    EXPECT_EQ(context.trustedSenderAccounts, (QSet<QString> { "a", "b" }));
    EXPECT_EQ(context.queueTtlSeconds, 600);
    EXPECT_EQ(context.queueMaxEvents, 100);
    EXPECT_TRUE(context.usable());
    EXPECT_EQ(context.exposureKey(), QStringLiteral("7:ms-1:b-1"));

    struct Row {
        Json value;
        qint64 ttl;
        qint64 maxEvents;
    };
    // One value feeds both limits: 0 and -4 rise to 1, 9999 drops to 600 and 100, "30" is read as
    // a number, and 12.5 and "x" give the defaults.
    const Row rows[] = { { 0, 1, 1 }, { 9999, 600, 100 }, { "30", 30, 30 }, { 12.5, 600, 100 }, { "x", 600, 100 },
        { -4, 1, 1 } };
    for (const Row &row : rows) {
        Json json = contextJson();
        json["queue_ttl_seconds"] = row.value;
        json["queue_max_events"] = row.value;
        const GroupCaptureContext limited = GroupCaptureContext::fromJson(json);
        EXPECT_EQ(limited.queueTtlSeconds, row.ttl) << row.value.dump();
        EXPECT_EQ(limited.queueMaxEvents, row.maxEvents) << row.value.dump();
    }

    Json odd = contextJson();
    odd["enabled"] = "true";
    odd["chat_group_id"] = "12";
    odd["membership_id"] = 99;
    odd.erase("trusted_sender_accounts");
    const GroupCaptureContext lenient = GroupCaptureContext::fromJson(odd);
    EXPECT_FALSE(lenient.enabled);
    EXPECT_EQ(lenient.chatGroupId, 12);
    EXPECT_EQ(lenient.membershipId, QStringLiteral("99"));
    EXPECT_TRUE(lenient.trustedSenderAccounts.isEmpty());
}

TEST(GroupCaptureContextTest, UsableNeedsEveryIdAndTheAccountsMustBeAList)
{
    for (const char *key : { "membership_id", "provider_group_id", "im_group_binding_id" }) {
        Json json = contextJson();
        json[key] = "";
        EXPECT_FALSE(GroupCaptureContext::fromJson(json).usable()) << key;
    }
    Json zero = contextJson();
    zero["chat_group_id"] = 0;
    EXPECT_FALSE(GroupCaptureContext::fromJson(zero).usable());

    Json notAList = contextJson();
    notAList["trusted_sender_accounts"] = "a";
    EXPECT_THROW((void)GroupCaptureContext::fromJson(notAList), JsonFormatError);
}

} // namespace
