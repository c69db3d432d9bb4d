/*
 * Writes the in-app locations that navigation uses and reads a few facts back out of them. Path
 * builders put ids into fixed segments, and optional arguments go through a query writer that
 * keeps their order and leaves out the "?" when there are none. Conversation locations are also
 * parsed here, so the keys and the encoding of the writing side must stay in step with the reading
 * side.
 */
#include "constants/routes/app_routes.h"

#include "utils/text.h"

#include <QByteArray>
#include <QStringView>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

using namespace Qt::Literals::StringLiterals;

// Compares plain ranges, so the result does not depend on the locale and the bytes of multi-byte
// UTF-8 characters are refused.
bool isAsciiAlphaNumeric(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isUnreserved(char c)
{
    return isAsciiAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Percent-encodes every UTF-8 byte for which keep() is false, with upper-case hexadecimal digits.
template<typename Keep> QString percentEncode(const QString &text, Keep keep, bool spaceAsPlus = false)
{
    // Works on UTF-8 bytes, not on characters: "中" is the bytes E4 B8 AD and becomes "%E4%B8%AD".
    // The keep function must accept ASCII alone, as the result is read back as Latin-1.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    // The worst case is three output characters for each byte, so the buffer does not grow in the
    // loop.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (keep(c)) {
            out.append(c);
        } else if (spaceAsPlus && c == ' ') {
            // Reached after keep() has refused the space, so a keep function that accepts spaces
            // would bypass the plus sign.
            out.append('+');
        } else {
            // char may be signed; without the cast a byte such as 0xE4 would be negative and give
            // a wrong index after the shift. Here the indexes are 14 and 4, giving "E4".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0x0F]);
        }
    }
    return QString::fromLatin1(out);
}

// A conversation id as a path segment: sub-delimiters, ":" and "@" stay; "/", "?", "#", "%" and
// the space are encoded.
QString encodeConversationSegment(const QString &text)
{
    // The plus sign stays as it is, which suits a path, but this encoding must not be used for
    // query values, where decodeQueryComponent() turns a plus into a space.
    return percentEncode(text, [](char c) { return isUnreserved(c) || QByteArrayView("!$&'()*+,;=:@").contains(c); });
}

bool isUriComponentKept(char c)
{
    return isAsciiAlphaNumeric(c) || QByteArrayView("-_.!~*'()").contains(c);
}

QString encodeQueryComponent(const QString &text)
{
    // The space becomes "+" and a real plus is escaped, so "a b+c" gives "a+b%2Bc" and
    // decodeQueryComponent() can restore it.
    return percentEncode(text, isUriComponentKept, true);
}

// The trimmed text when it is not blank.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString value = Text::trim(*text);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Collects query pairs in the order they are added; no "?" at all when nothing was added.
class QueryWriter {
public:
    void add(const QString &key, const QString &value)
    {
        // An empty value writes the key alone without "=", which queryValue() reads back as
        // present but empty. Callers that want no key at all have to skip the call.
        QString pair = encodeQueryComponent(key);
        if (!value.isEmpty())
            pair += u'=' + encodeQueryComponent(value);
        m_pairs.append(pair);
    }
    void add(const QString &key, qint64 value) { add(key, QString::number(value)); }

    [[nodiscard]] QString appendTo(const QString &path) const
    {
        // Expects a path without a query of its own, because the "?" is added here.
        return m_pairs.isEmpty() ? path : path + u'?' + m_pairs.join(u'&');
    }

private:
    QStringList m_pairs;
};

QString decodeQueryComponent(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // The plus signs must be replaced before the percent decoding. In the other order "%2B" would
    // first become "+" and then wrongly a space.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// The decoded value of a query key of a location; when a key repeats, the last one counts.
std::optional<QString> queryValue(const QString &location, const QString &key)
{
    const qsizetype fragmentStart = location.indexOf(u'#');
    const qsizetype queryEnd = fragmentStart < 0 ? location.size() : fragmentStart;
    const qsizetype queryStart = location.indexOf(u'?');
    // A "?" behind the "#" belongs to the fragment and does not start a query.
    if (queryStart < 0 || queryStart > queryEnd)
        return std::nullopt;
    std::optional<QString> found;
    const QStringView query = QStringView(location).sliced(queryStart + 1, queryEnd - queryStart - 1);
    for (const QStringView pair : query.split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        // Split at the first "=", so a value may contain further ones: "a=b=c" is the key "a" with
        // the value "b=c".
        const QStringView rawKey = equals < 0 ? pair : pair.first(equals);
        // Keys are compared after decoding, so an escaped spelling of the key matches too. Pairs
        // with an empty name, as in "&&", are skipped.
        if (rawKey.isEmpty() || decodeQueryComponent(rawKey) != key)
            continue;
        // No early return: a later pair with the same key overwrites this one, so "a=1&a=2" gives
        // "2". A key without "=" gives an empty string, which differs from none.
        found = equals < 0 ? QString() : decodeQueryComponent(pair.sliced(equals + 1));
    }
    return found;
}


QString returnTargetName(GroupConversationReturnTarget target)
{
    // The text written here has to match what groupConversationReturnTarget() compares against; a
    // new target needs a case in both.
    switch (target) {
    case GroupConversationReturnTarget::messages:
        return u"messages"_s;
    }
    return {};
}

} // namespace

QString AppRoutes::postDetailPath(qint64 postId)
{
    return u"/posts/"_s + QString::number(postId);
}

QString AppRoutes::postDetailContextPath(qint64 postId, qint64 commentId)
{
    QueryWriter query;
    // Post 7 with comment 9 gives "/posts/7?comment_id=9".
    query.add(u"comment_id"_s, commentId);
    return query.appendTo(postDetailPath(postId));
}

QString AppRoutes::creatorDetailPath(qint64 creatorId, std::optional<qint64> chatProfileUserId)
{
    QueryWriter query;
    // Ids start at 1 for this argument; a zero or negative one is dropped as if it had not been
    // given.
    if (chatProfileUserId && *chatProfileUserId >= 1)
        query.add(u"chat_user_id"_s, *chatProfileUserId);
    return query.appendTo(u"/creators/"_s + QString::number(creatorId));
}

QString AppRoutes::communityDetailPath(qint64 communityId)
{
    return u"/communities/"_s + QString::number(communityId);
}

QString AppRoutes::communityReportTasksPath(qint64 communityId)
{
    return communityDetailPath(communityId) + u"/report-tasks"_s;
}

QString AppRoutes::communityReportTaskDetailPath(qint64 communityId, qint64 caseId)
{
    return communityReportTasksPath(communityId) + u'/' + QString::number(caseId);
}

QString AppRoutes::activityDetailPath(qint64 activityId)
{
    return u"/activities/"_s + QString::number(activityId);
}

QString AppRoutes::announcementDetailPath(qint64 announcementId)
{
    return u"/announcements/"_s + QString::number(announcementId);
}

QString AppRoutes::publicUserProfilePath(qint64 userId, bool fromChat)
{
    QueryWriter query;
    if (fromChat)
        query.add(u"from"_s, u"chat"_s);
    return query.appendTo(u"/users/"_s + QString::number(userId) + u"/profile"_s);
}

QString AppRoutes::hallOfFamePath(const std::optional<QString> &category)
{
    QueryWriter query;
    // "recommend" is treated as the default category and left out, so it gives the same location
    // as no category.
    if (category && *category != "recommend"_L1)
        query.add(u"category"_s, *category);
    return query.appendTo(u"/home/hall-of-fame"_s);
}

QString AppRoutes::publishPostPath(const PublishPostPathArgs &args)
{
    QueryWriter query;
    // Any post type other than "creator" is left out of the location.
    if (args.postType == u"creator"_s)
        query.add(u"post_type"_s, u"creator"_s);
    // The ids are written as given, without a range check; zero would still appear in the query.
    if (args.communityId)
        query.add(u"community_id"_s, *args.communityId);
    if (args.activityId)
        query.add(u"activity_id"_s, *args.activityId);
    if (args.activityTopicId)
        query.add(u"activity_topic_id"_s, *args.activityTopicId);
    // Without the check for empty text the query would carry the bare key "activity_topic_name".
    if (args.activityTopicName && !args.activityTopicName->isEmpty())
        query.add(u"activity_topic_name"_s, *args.activityTopicName);
    return query.appendTo(u"/publish"_s);
}

QString AppRoutes::searchResultsPath(const QString &keyword, const std::optional<QString> &scope)
{
    QueryWriter query;
    // The keyword is added even when nothing is left after trimming, and the location is then
    // "/search/results?keyword".
    query.add(u"keyword"_s, Text::trim(keyword));
    // "all" counts as the default scope and gives the same location as no scope.
    if (scope && *scope != "all"_L1)
        query.add(u"scope"_s, *scope);
    return query.appendTo(u"/search/results"_s);
}

QString AppRoutes::notificationCenterPath(const QString &tab)
{
    QueryWriter query;
    query.add(u"tab"_s, tab);
    return query.appendTo(u"/notifications"_s);
}

QString AppRoutes::systemMessagesPath()
{
    return notificationCenterPath(u"notifications"_s);
}

QString AppRoutes::officialAnnouncementsPath()
{
    return notificationCenterPath(u"announcements"_s);
}

QString AppRoutes::shareDeepLinkPath(const QString &shareToken)
{
    return u"/s/"_s + Text::encodePathSegment(shareToken);
}

QString AppRoutes::chatGroupDetailPath(qint64 chatGroupId)
{
    return u"/chat-groups/"_s + QString::number(chatGroupId);
}

QString AppRoutes::chatGroupSettingsPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + u"/settings"_s;
}

QString AppRoutes::inviteChatGroupFriendsPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + u"/invite-friends"_s;
}

QString AppRoutes::chatGroupManagementPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + u"/management"_s;
}

QString AppRoutes::chatGroupOwnerSelectionPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + u"/owner-selection"_s;
}

QString AppRoutes::chatGroupMemberPickerPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + u"/member-picker"_s;
}

QString AppRoutes::c2cConversationPath(
    const QString &conversationId, const std::optional<QString> &title, const std::optional<QString> &avatarUrl)
{
    // A one-to-one conversation passes neither a chat group id nor a return target, so neither key
    // appears in its location.
    return conversationPath(u"c2c"_s, conversationId, title, avatarUrl);
}

QString AppRoutes::groupConversationPath(const QString &imGroupId, qint64 chatGroupId,
    const std::optional<QString> &title, const std::optional<QString> &avatarUrl,
    std::optional<GroupConversationReturnTarget> returnTarget)
{
    // Two different ids travel here: imGroupId becomes the path segment, while chatGroupId goes
    // into the query, where conversationChatGroupId() finds it.
    return conversationPath(u"group"_s, imGroupId, title, avatarUrl, chatGroupId, returnTarget);
}

QString AppRoutes::conversationPath(const QString &kind, const QString &conversationId,
    const std::optional<QString> &title, const std::optional<QString> &avatarUrl, std::optional<qint64> chatGroupId,
    std::optional<GroupConversationReturnTarget> returnTarget)
{
    // The order of the steps is the order in the location. Kind "group", id "g 1", chat group 5
    // and title "Tea" give "/conversations/group/g%201?chat_group_id=5&title=Tea".
    QueryWriter query;
    if (chatGroupId)
        query.add(u"chat_group_id"_s, *chatGroupId);
    // Titles and picture addresses that are blank are dropped, and others are written trimmed.
    if (const auto value = nonBlank(title))
        query.add(u"title"_s, *value);
    if (const auto value = nonBlank(avatarUrl))
        query.add(u"avatar_url"_s, *value);
    if (returnTarget)
        query.add(u"return_to"_s, returnTargetName(*returnTarget));
    // showsConversation() builds the same path to compare against, so a change to the segments or
    // their encoding has to be made in both places.
    return query.appendTo(
        u"/conversations/"_s + encodeConversationSegment(kind) + u'/' + encodeConversationSegment(conversationId));
}

QString AppRoutes::c2cChatSettingsPath(const QString &conversationId, qint64 friendUserId,
    const std::optional<QString> &title, const std::optional<QString> &avatarUrl)
{
    QueryWriter query;
    // The friend's id is required and comes first in the query; a blank title or picture address
    // is left out.
    query.add(u"friend_user_id"_s, friendUserId);
    if (const auto value = nonBlank(title))
        query.add(u"title"_s, *value);
    if (const auto value = nonBlank(avatarUrl))
        query.add(u"avatar_url"_s, *value);
    return query.appendTo(u"/c2c-conversations/"_s + encodeConversationSegment(conversationId) + u"/settings"_s);
}

QString AppRoutes::bookmarkGroupPath(const QString &bookmarkGroupId)
{
    return u"/mine/bookmark-groups/"_s + Text::encodeUriComponent(bookmarkGroupId);
}

QString AppRoutes::companionBookingPath(const QString &bookingId)
{
    return u"/companion/bookings/"_s + Text::encodeUriComponent(bookingId);
}

QString AppRoutes::companionDirectDemandRevisePath(const QString &bookingId)
{
    // The revise and requote locations share the path "/companion/demands/new" and differ in the
    // query key alone, "booking_id" here and "requote_booking_id" for a new quote, so the keys
    // must not be swapped.
    return u"/companion/demands/new?booking_id="_s + Text::encodeUriComponent(bookingId);
}

QString AppRoutes::companionDirectDemandRequotePath(const QString &bookingId)
{
    return u"/companion/demands/new?requote_booking_id="_s + Text::encodeUriComponent(bookingId);
}

QString AppRoutes::companionMessagesPath(const QString &bookingId)
{
    return companionBookingPath(bookingId) + u"/messages"_s;
}

QString AppRoutes::companionClaimProgressPath(const QString &bookingId)
{
    return companionBookingPath(bookingId) + u"/claim-progress"_s;
}

QString AppRoutes::companionPaymentDetailPath(const QString &bookingId, const QString &recordId)
{
    return companionBookingPath(bookingId) + u"/payments/"_s + Text::encodeUriComponent(recordId);
}

QString AppRoutes::companionRefundDetailPath(const QString &bookingId, const QString &recordId)
{
    return companionBookingPath(bookingId) + u"/refunds/"_s + Text::encodeUriComponent(recordId);
}

QString AppRoutes::companionDisputeDetailPath(const QString &bookingId, const QString &recordId)
{
    return companionBookingPath(bookingId) + u"/disputes/"_s + Text::encodeUriComponent(recordId);
}

QString AppRoutes::companionChangeDetailPath(const QString &bookingId, const QString &changeId)
{
    return companionBookingPath(bookingId) + u"/changes/"_s + Text::encodeUriComponent(changeId);
}

QString AppRoutes::companionReservePath(const QString &productId)
{
    return u"/companion/products/"_s + Text::encodeUriComponent(productId) + u"/reserve"_s;
}

QString AppRoutes::companionRequestPath(const QString &requestId)
{
    return u"/companion/requests/"_s + Text::encodeUriComponent(requestId);
}

QString AppRoutes::companionReplacementDetailPath(const QString &replacementId)
{
    return u"/companion/replacements/"_s + Text::encodeUriComponent(replacementId);
}

QString AppRoutes::companionReplacementsPath(const std::optional<QString> &bookingId)
{
    QueryWriter query;
    // A present but empty id still writes the bare key "booking_id"; pass none to leave the key
    // out.
    if (bookingId)
        query.add(u"booking_id"_s, *bookingId);
    return query.appendTo(u"/companion/replacements"_s);
}

QString AppRoutes::companionHistoryDetailPath(const QString &assignmentId)
{
    return u"/companion/provider/history/"_s + Text::encodeUriComponent(assignmentId);
}

QString AppRoutes::membershipOrderPath(const QString &orderId)
{
    return u"/membership/orders/"_s + Text::encodeUriComponent(orderId);
}

QString AppRoutes::membershipProgressPath(const QString &orderId)
{
    return u"/membership/purchase-progress/"_s + Text::encodeUriComponent(orderId);
}

QString AppRoutes::membershipSupportRequestPath(const QString &requestId)
{
    return u"/membership/support/"_s + Text::encodeUriComponent(requestId);
}

QString AppRoutes::membershipSupportAppendPath(const QString &requestId)
{
    return membershipSupportRequestPath(requestId) + u"/append"_s;
}

QString AppRoutes::membershipSupportHistoryPath(const std::optional<QString> &orderId)
{
    QueryWriter query;
    // With an order id the location is "/membership/support?order_id=..."; without one it is the
    // plain path, which membershipSupportRequestPath() extends with a request id.
    if (orderId)
        query.add(u"order_id"_s, *orderId);
    return query.appendTo(u"/membership/support"_s);
}

QString AppRoutes::membershipSupportReceiptPath(
    const std::optional<QString> &orderId, const std::optional<QString> &requestId)
{
    // The two ids are independent: either, both or neither may be given, and the order id comes
    // first.
    QueryWriter query;
    if (orderId)
        query.add(u"order_id"_s, *orderId);
    if (requestId)
        query.add(u"request_id"_s, *requestId);
    return query.appendTo(u"/membership/support-receipt"_s);
}

std::optional<GroupConversationReturnTarget> AppRoutes::groupConversationReturnTarget(const QString &location)
{
    // A missing key compares unequal, so it gives none just like an unknown value.
    if (queryValue(location, u"return_to"_s) == u"messages"_s)
        return GroupConversationReturnTarget::messages;
    return std::nullopt;
}

bool AppRoutes::showsConversation(const QString &location, const QString &kind, const QString &conversationId)
{
    // The path ends at the first "?" or "#", whichever comes earlier, or at the end of the
    // location when it has neither.
    qsizetype pathEnd = location.size();
    for (const QChar end : { u'?', u'#' }) {
        if (const qsizetype at = location.indexOf(end); at >= 0)
            pathEnd = std::min(pathEnd, at);
    }
    // Compares the encoded text exactly. The id "g 1" matches a location with "g%201", while the
    // same id escaped in another way, such as "%67%201", does not. A longer path below the
    // conversation does not match either.
    return QStringView(location).first(pathEnd)
        == QString(u"/conversations/"_s + encodeConversationSegment(kind) + u'/' + encodeConversationSegment(conversationId));
}

std::optional<qint64> AppRoutes::conversationChatGroupId(const QString &location)
{
    const auto text = queryValue(location, u"chat_group_id"_s);
    if (!text)
        return std::nullopt;
    // The query is plain text and may hold anything, so text that does not parse and ids below 1
    // both give none. "chat_group_id=5" gives 5 and "chat_group_id=0" gives none.
    const auto id = Text::parseDecimalInt(*text);
    if (!id || *id < 1)
        return std::nullopt;
    return id;
}
