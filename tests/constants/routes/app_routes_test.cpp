/*
 * Pins the exact text of the locations AppRoutes builds and what it reads back from them. The
 * building tests pass tables of finished locations to expectLocations, which compares them
 * character by character, so parameter order and escaping are part of the contract. The reading
 * tests feed hand-written locations to the parsers, and some also feed in a freshly built path, so
 * that builder and parser have to agree. Escaping differs by place: query values, text ids, share
 * tokens and conversation ids each have their own set of kept characters.
 */
#include "constants/routes/app_routes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// The location is already built when the row is made, so a table holds results and not calls still
// to be run; the name only serves to tell rows apart in a failure.
struct LocationCase {
    const char *name;
    QString actual;
    const char *expected;
};

void expectLocations(const std::vector<LocationCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string, so that a failure prints both locations as readable text.
        EXPECT_EQ(c.actual.toStdString(), std::string(c.expected));
    }
}

TEST(AppRoutesTest, ContentAndProfileLocations)
{
    // Default or unusable values leave no trace in the location: chat users 0 and -3 are dropped
    // while 1 is written, and the "recommend" category gives the bare path. Query values are UTF-8
    // percent-encoded with a space as a plus sign, so "美食 精选" has a + between its two words.
    expectLocations({
        { "post", AppRoutes::postDetailPath(12), "/posts/12" },
        { "post with comment", AppRoutes::postDetailContextPath(12, 5), "/posts/12?comment_id=5" },
        { "creator", AppRoutes::creatorDetailPath(7), "/creators/7" },
        { "creator, chat user 0", AppRoutes::creatorDetailPath(7, 0), "/creators/7" },
        { "creator, chat user -3", AppRoutes::creatorDetailPath(7, -3), "/creators/7" },
        { "creator, chat user 1", AppRoutes::creatorDetailPath(7, 1), "/creators/7?chat_user_id=1" },
        { "community", AppRoutes::communityDetailPath(3), "/communities/3" },
        { "activity", AppRoutes::activityDetailPath(4), "/activities/4" },
        { "announcement", AppRoutes::announcementDetailPath(9), "/announcements/9" },
        { "profile", AppRoutes::publicUserProfilePath(42), "/users/42/profile" },
        { "profile from chat", AppRoutes::publicUserProfilePath(42, true), "/users/42/profile?from=chat" },
        { "hall of fame", AppRoutes::hallOfFamePath(), "/home/hall-of-fame" },
        { "hall of fame, recommend", AppRoutes::hallOfFamePath(u"recommend"_s), "/home/hall-of-fame" },
        { "hall of fame, category", AppRoutes::hallOfFamePath(u"美食 精选"_s),
            "/home/hall-of-fame?category=%E7%BE%8E%E9%A3%9F+%E7%B2%BE%E9%80%89" },
        { "notifications", AppRoutes::notificationCenterPath(u"system"_s), "/notifications?tab=system" },
        { "system messages", AppRoutes::systemMessagesPath(), "/notifications?tab=notifications" },
        { "announcements", AppRoutes::officialAnnouncementsPath(), "/notifications?tab=announcements" },
    });
}

TEST(AppRoutesTest, PublishAndSearchQueries)
{
    // Parameters come out in a fixed order, post_type, community_id, activity_id, then the topic,
    // which is not the order of the struct's fields. The type "personal", the scope "all" and an
    // empty topic name are left out. A keyword is trimmed but its parameter stays: spaces only
    // give "keyword" without an equals sign. In "a+b&c=d" the three signs are escaped, as they
    // would otherwise read as a space and a second parameter.
    expectLocations({
        { "publish, nothing", AppRoutes::publishPostPath(), "/publish" },
        { "publish, personal and empty topic",
            AppRoutes::publishPostPath({ .activityTopicName = u""_s, .postType = u"personal"_s }), "/publish" },
        { "publish, everything in order",
            AppRoutes::publishPostPath({ .activityId = 5,
                .activityTopicId = 6,
                .activityTopicName = u"话题 A"_s,
                .communityId = 7,
                .postType = u"creator"_s }),
            "/publish?post_type=creator&community_id=7&activity_id=5&activity_topic_id=6"
            "&activity_topic_name=%E8%AF%9D%E9%A2%98+A" },
        { "search, trimmed", AppRoutes::searchResultsPath(u"  猫 "_s), "/search/results?keyword=%E7%8C%AB" },
        { "search, spaces only", AppRoutes::searchResultsPath(u"   "_s), "/search/results?keyword" },
        { "search, scope all", AppRoutes::searchResultsPath(u"a+b&c=d"_s, u"all"_s),
            "/search/results?keyword=a%2Bb%26c%3Dd" },
        { "search, scope", AppRoutes::searchResultsPath(u"x"_s, u"creators"_s),
            "/search/results?keyword=x&scope=creators" },
    });
}

TEST(AppRoutesTest, GroupAndConversationLocations)
{
    const auto messages = GroupConversationReturnTarget::messages;
    // Titles and avatars are trimmed and dropped when blank, so " 小明 " is written without its
    // spaces and "  " not at all. chat_group_id comes first and return_to last. The settings path
    // writes friend_user_id even without a friend, as 0. In a conversation id the # becomes %23,
    // since a bare one would start the fragment, while the @ stays.
    expectLocations({
        { "group detail", AppRoutes::chatGroupDetailPath(8), "/chat-groups/8" },
        { "group settings", AppRoutes::chatGroupSettingsPath(8), "/chat-groups/8/settings" },
        { "invite friends", AppRoutes::inviteChatGroupFriendsPath(8), "/chat-groups/8/invite-friends" },
        { "c2c bare", AppRoutes::c2cConversationPath(u"u100"_s), "/conversations/c2c/u100" },
        { "c2c blank title", AppRoutes::c2cConversationPath(u"u100"_s, u"  "_s, u""_s), "/conversations/c2c/u100" },
        { "c2c title and avatar", AppRoutes::c2cConversationPath(u"u100"_s, u" 小明 "_s, u" https://x/a.png "_s),
            "/conversations/c2c/u100?title=%E5%B0%8F%E6%98%8E&avatar_url=https%3A%2F%2Fx%2Fa.png" },
        { "group blank title", AppRoutes::groupConversationPath(u"@TGS#abc"_s, 15, u"  "_s),
            "/conversations/group/@TGS%23abc?chat_group_id=15" },
        { "group no title, return target",
            AppRoutes::groupConversationPath(u"g1"_s, 15, std::nullopt, std::nullopt, messages),
            "/conversations/group/g1?chat_group_id=15&return_to=messages" },
        { "group everything", AppRoutes::groupConversationPath(u"g1"_s, 15, u"群"_s, u"a"_s, messages),
            "/conversations/group/g1?chat_group_id=15&title=%E7%BE%A4&avatar_url=a&return_to=messages" },
        { "c2c settings, no friend", AppRoutes::c2cChatSettingsPath(u"u1"_s),
            "/c2c-conversations/u1/settings?friend_user_id=0" },
        { "c2c settings, everything", AppRoutes::c2cChatSettingsPath(u"u/1"_s, 99, u" Bob "_s, u"av"_s),
            "/c2c-conversations/u%2F1/settings?friend_user_id=99&title=Bob&avatar_url=av" },
    });
}

TEST(AppRoutesTest, EncodedTextIdLocations)
{
    // Text ids go into the path, where a space is %20 and a slash %2F, so that an id cannot add a
    // segment: "g 1/2" becomes "g%201%2F2". A percent sign is escaped too, turning "o%1" into
    // "o%251", or decoding would not give the id back. Unlike in conversation ids, @, : and $ are
    // escaped here. The order_id of the support history is a query value, so its space is a plus
    // sign. The receipt writes only the ids it is given, order before request.
    expectLocations({
        { "bookmark group", AppRoutes::bookmarkGroupPath(u"g 1/2"_s), "/mine/bookmark-groups/g%201%2F2" },
        { "booking", AppRoutes::companionBookingPath(u"b1"_s), "/companion/bookings/b1" },
        { "booking messages", AppRoutes::companionMessagesPath(u"b1"_s), "/companion/bookings/b1/messages" },
        { "claim progress", AppRoutes::companionClaimProgressPath(u"b1"_s), "/companion/bookings/b1/claim-progress" },
        { "payment", AppRoutes::companionPaymentDetailPath(u"b?1"_s, u"r/2"_s),
            "/companion/bookings/b%3F1/payments/r%2F2" },
        { "refund", AppRoutes::companionRefundDetailPath(u"b1"_s, u"r1"_s), "/companion/bookings/b1/refunds/r1" },
        { "dispute", AppRoutes::companionDisputeDetailPath(u"b1"_s, u"r1"_s), "/companion/bookings/b1/disputes/r1" },
        { "change", AppRoutes::companionChangeDetailPath(u"b1"_s, u"c1"_s), "/companion/bookings/b1/changes/c1" },
        { "reserve", AppRoutes::companionReservePath(u"p#1"_s), "/companion/products/p%231/reserve" },
        { "request", AppRoutes::companionRequestPath(u"中"_s), "/companion/requests/%E4%B8%AD" },
        { "replacement", AppRoutes::companionReplacementDetailPath(u"rp"_s), "/companion/replacements/rp" },
        { "history", AppRoutes::companionHistoryDetailPath(u"a@b:c$"_s), "/companion/provider/history/a%40b%3Ac%24" },
        { "order, kept characters", AppRoutes::membershipOrderPath(u"o'1(x)*!~-_."_s),
            "/membership/orders/o'1(x)*!~-_." },
        { "progress", AppRoutes::membershipProgressPath(u"o%1"_s), "/membership/purchase-progress/o%251" },
        { "support request", AppRoutes::membershipSupportRequestPath(u"s1"_s), "/membership/support/s1" },
        { "support append", AppRoutes::membershipSupportAppendPath(u"s1"_s), "/membership/support/s1/append" },
        { "support history", AppRoutes::membershipSupportHistoryPath(), "/membership/support" },
        { "support history, order", AppRoutes::membershipSupportHistoryPath(u"o 1"_s),
            "/membership/support?order_id=o+1" },
        { "receipt, none", AppRoutes::membershipSupportReceiptPath(std::nullopt, std::nullopt),
            "/membership/support-receipt" },
        { "receipt, order", AppRoutes::membershipSupportReceiptPath(u"o1"_s, std::nullopt),
            "/membership/support-receipt?order_id=o1" },
        { "receipt, request", AppRoutes::membershipSupportReceiptPath(std::nullopt, u"r1"_s),
            "/membership/support-receipt?request_id=r1" },
        { "receipt, both", AppRoutes::membershipSupportReceiptPath(u"o1"_s, u"r1"_s),
            "/membership/support-receipt?order_id=o1&request_id=r1" },
    });
}

// A share token arrives decoded from an outside link; whatever it holds, it stays one segment.
TEST(AppRoutesTest, ShareTokenIsOneSegment)
{
    // Stricter than the other ids: !, *, ', (, ) and @ are escaped as well. A token that is just
    // "." or ".." has its dots escaped, because a bare dot segment means the current or parent
    // directory in a URL path. Dots next to other characters stay, so "../login" becomes
    // "..%2Flogin", where the escaped slash keeps it one segment.
    expectLocations({
        { "plain", AppRoutes::shareDeepLinkPath(u"Ab-_.~9"_s), "/s/Ab-_.~9" },
        { "slash", AppRoutes::shareDeepLinkPath(u"a/b"_s), "/s/a%2Fb" },
        { "query", AppRoutes::shareDeepLinkPath(u"?x"_s), "/s/%3Fx" },
        { "fragment", AppRoutes::shareDeepLinkPath(u"#"_s), "/s/%23" },
        { "dot", AppRoutes::shareDeepLinkPath(u"."_s), "/s/%2E" },
        { "dot dot", AppRoutes::shareDeepLinkPath(u".."_s), "/s/%2E%2E" },
        { "dots inside", AppRoutes::shareDeepLinkPath(u"a..b"_s), "/s/a..b" },
        { "climb", AppRoutes::shareDeepLinkPath(u"../login"_s), "/s/..%2Flogin" },
        { "chinese", AppRoutes::shareDeepLinkPath(u"中文"_s), "/s/%E4%B8%AD%E6%96%87" },
        { "space, plus, percent", AppRoutes::shareDeepLinkPath(u"a b+c%"_s), "/s/a%20b%2Bc%25" },
        { "sub-delimiters", AppRoutes::shareDeepLinkPath(u"!*'()@"_s), "/s/%21%2A%27%28%29%40" },
    });
}

TEST(AppRoutesTest, ConversationIdSegmentKeepsSubDelimiters)
{
    // The characters kept are those a URL path segment may hold literally, among them @, :, $, &
    // and +. Slash, # and ? would end the segment and a bare % would start an escape, so these
    // four are encoded, as are spaces and non-ASCII text.
    expectLocations({
        { "slash, hash, query", AppRoutes::c2cConversationPath(u"a/b#c?d"_s), "/conversations/c2c/a%2Fb%23c%3Fd" },
        { "kept", AppRoutes::c2cConversationPath(u"x@y:z!$&'()*+,;=~"_s), "/conversations/c2c/x@y:z!$&'()*+,;=~" },
        { "space and percent", AppRoutes::c2cConversationPath(u"a b%"_s), "/conversations/c2c/a%20b%25" },
        { "chinese", AppRoutes::c2cConversationPath(u"中"_s), "/conversations/c2c/%E4%B8%AD" },
    });
}

TEST(AppRoutesTest, ReadsReturnTarget)
{
    // The value is decoded before it is compared, so "messag%65s" counts because %65 is an e.
    // After that it has to match whole and in case. Text after a # belongs to the fragment, so a
    // return_to there is not seen.
    const struct {
        const char *location;
        bool messages;
    } cases[] = {
        { "/conversations/group/g?chat_group_id=1&return_to=messages", true },
        { "/conversations/group/g?return_to=messag%65s", true },
        { "/conversations/group/g?return_to=Messages", false },
        { "/conversations/group/g?return_to=messages2", false },
        { "/conversations/group/g?return_to", false },
        { "/conversations/group/g", false },
        { "/conversations/group/g#x?return_to=messages", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        const auto target = AppRoutes::groupConversationReturnTarget(QString::fromUtf8(c.location));
        // The loop asks only whether a target was found; which one it is gets checked below, on a
        // location the builder made.
        EXPECT_EQ(target.has_value(), c.messages);
    }
    const QString built
        = AppRoutes::groupConversationPath(u"g"_s, 3, u"t"_s, std::nullopt, GroupConversationReturnTarget::messages);
    EXPECT_EQ(AppRoutes::groupConversationReturnTarget(built), GroupConversationReturnTarget::messages);
}

TEST(AppRoutesTest, ReadsChatGroupId)
{
    // An id must be a whole positive number that fits qint64: 9223372036854775807 is the largest
    // and one more gives nothing instead of wrapping around. "%2B7" decodes to "+7" and reads as
    // 7, "12abc" is refused rather than cut to 12, and of two ids in one query the last wins.
    const struct {
        const char *location;
        std::optional<qint64> id;
    } cases[] = {
        { "/conversations/group/g?chat_group_id=15", 15 },
        { "/conversations/group/g?title=x&chat_group_id=9223372036854775807", 9223372036854775807LL },
        { "/conversations/group/g?chat_group_id=%2B7", 7 },
        { "/conversations/group/g?chat_group_id=1&chat_group_id=2", 2 },
        { "/conversations/group/g?chat_group_id=0", std::nullopt },
        { "/conversations/group/g?chat_group_id=-3", std::nullopt },
        { "/conversations/group/g?chat_group_id=abc", std::nullopt },
        { "/conversations/group/g?chat_group_id=12abc", std::nullopt },
        { "/conversations/group/g?chat_group_id=9223372036854775808", std::nullopt },
        { "/conversations/group/g?chat_group_id=", std::nullopt },
        { "/conversations/group/g", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(AppRoutes::conversationChatGroupId(QString::fromUtf8(c.location)), c.id);
    }
    // A Chinese title follows the id in the query here, and must not disturb reading it back.
    EXPECT_EQ(AppRoutes::conversationChatGroupId(AppRoutes::groupConversationPath(u"g"_s, 15, u"标题"_s)), 15);
}

TEST(AppRoutesTest, ReadsTheConversationALocationShows)
{
    // The id given to showsConversation is plain while the one in the location is encoded. With a
    // bare # the path ends at "@TGS" and the rest is a fragment, so that row does not match. The
    // kind and the whole path have to agree: neither a further segment nor an id that merely
    // begins with the wanted one, 3021 against 302, is enough.
    const struct {
        const char *name;
        QString location;
        bool shows;
    } cases[] = {
        { "its path", AppRoutes::groupConversationPath(u"@TGS#302"_s, 15, u"周末约饭"_s), true },
        { "with a fragment", u"/conversations/group/@TGS%23302#top"_s, true },
        { "the id unencoded", u"/conversations/group/@TGS#302"_s, false },
        { "another kind", AppRoutes::c2cConversationPath(u"@TGS#302"_s), false },
        { "its settings", u"/conversations/group/@TGS%23302/settings"_s, false },
        { "a longer id", u"/conversations/group/@TGS%233021"_s, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppRoutes::showsConversation(c.location, u"group"_s, u"@TGS#302"_s), c.shows) << c.name;
}

} // namespace
