/*
 * Follows one user through the announcements: listing, opening, marking as read and paging. The
 * steps build on each other, because the unread count and the read flag carry over from one
 * request to the next on the same harness. A second user shows that the read state is kept per
 * user.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

TEST(AnnouncementTest, AnnouncementsListNewestFirstAndAreMarkedReadOncePerUser)
{
    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
    const Json list = harness.call("GET", QStringLiteral("/api/v1/announcements"), nullptr, user).data();
    ASSERT_EQ(list["items"].size(), 3u);
    EXPECT_EQ(list["items"][0]["id"], 501);
    EXPECT_EQ(list["items"][1]["announcement_type"], "activity");
    EXPECT_EQ(list["unread_count"], 2);
    EXPECT_EQ(list["has_more"], false);

    const Json detail = harness.call("GET", QStringLiteral("/api/v1/announcements/501"), nullptr, user).data();
    EXPECT_EQ(detail["title"], "MaroVane 社区公约更新");
    // Opening the detail does not mark it as read: the first PUT below still reports a change.
    EXPECT_EQ(detail["is_read"], false);
    EXPECT_EQ(detail["is_available"], true);
    EXPECT_EQ(detail["lifecycle_state"], "active");
    EXPECT_FALSE(detail["content"].get<std::string>().empty());

    // The first PUT changes the state and takes the unread count from 2 to 1. The second finds it
    // read already, reports no change and leaves the count at 1.
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        const Answer read = harness.call("PUT", QStringLiteral("/api/v1/announcements/501/read"), nullptr, user);
        ASSERT_EQ(read.code(), 0);
        EXPECT_EQ(read.data()["changed"], changed);
        EXPECT_EQ(read.data()["unread_count"], 1);
    }
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/announcements/501"), nullptr, user).data()["is_read"], true);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/announcements/501"), nullptr, harness.tokenFor(10003)).data()["is_read"],
        false);

    const Json expired = harness.call("GET", QStringLiteral("/api/v1/announcements/503"), nullptr, user).data();
    EXPECT_EQ(expired["is_available"], false);
    EXPECT_EQ(expired["lifecycle_state"], "expired");
    // An expired announcement can still be opened, but its text is withheld.
    EXPECT_EQ(expired["content"], "");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/announcements/599"), nullptr, user).status, 404);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/announcements/599/read"), nullptr, user).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/announcements"), nullptr, {}).status, 401);

    const Json first = harness.call("GET", QStringLiteral("/api/v1/announcements?limit=2"), nullptr, user).data();
    // Must hold before the cursor is read below, because taking a string from a null value would
    // throw.
    ASSERT_EQ(first["has_more"], true);
    const Json rest = harness.call("GET", QStringLiteral("/api/v1/announcements?limit=2&cursor=")
                                        + QString::fromStdString(first["next_cursor"].get<std::string>()),
                              nullptr, user)
                          .data();
    // Three announcements at two a page leave one for the second page, the expired 503, which the
    // list still includes.
    ASSERT_EQ(rest["items"].size(), 1u);
    EXPECT_EQ(rest["items"][0]["id"], 503);
}

} // namespace
