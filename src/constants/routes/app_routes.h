#pragma once

#include "constants/routes/group_conversation_return_target.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Arguments of AppRoutes::publishPostPath; every one is optional.
struct PublishPostPathArgs {
    std::optional<qint64> activityId {};
    std::optional<qint64> activityTopicId {};
    std::optional<QString> activityTopicName {};
    std::optional<qint64> communityId {};
    std::optional<QString> postType {};
};

// Every location with an argument is built here, so screens never spell paths themselves and the
// router reads back exactly the keys written. Integer ids go in as decimal digits; text ids are
// percent-encoded so that "/", "?" or "#" inside an id cannot change which route is matched.
class AppRoutes final {
public:
    AppRoutes() = delete;

    [[nodiscard]] static QString postDetailPath(qint64 postId);
    [[nodiscard]] static QString postDetailContextPath(qint64 postId, qint64 commentId);
    [[nodiscard]] static QString creatorDetailPath(
        qint64 creatorId, std::optional<qint64> chatProfileUserId = std::nullopt);
    [[nodiscard]] static QString communityDetailPath(qint64 communityId);
    [[nodiscard]] static QString communityReportTasksPath(qint64 communityId);
    [[nodiscard]] static QString communityReportTaskDetailPath(qint64 communityId, qint64 caseId);
    [[nodiscard]] static QString activityDetailPath(qint64 activityId);
    [[nodiscard]] static QString announcementDetailPath(qint64 announcementId);
    [[nodiscard]] static QString publicUserProfilePath(qint64 userId, bool fromChat = false);
    [[nodiscard]] static QString hallOfFamePath(const std::optional<QString> &category = std::nullopt);
    [[nodiscard]] static QString publishPostPath(const PublishPostPathArgs &args = {});
    [[nodiscard]] static QString searchResultsPath(
        const QString &keyword, const std::optional<QString> &scope = std::nullopt);
    [[nodiscard]] static QString notificationCenterPath(const QString &tab);
    [[nodiscard]] static QString systemMessagesPath();
    [[nodiscard]] static QString officialAnnouncementsPath();
    [[nodiscard]] static QString shareDeepLinkPath(const QString &shareToken);

    [[nodiscard]] static QString chatGroupDetailPath(qint64 chatGroupId);
    [[nodiscard]] static QString chatGroupSettingsPath(qint64 chatGroupId);
    [[nodiscard]] static QString inviteChatGroupFriendsPath(qint64 chatGroupId);
    // Removing members several at a time; closes with no result.
    [[nodiscard]] static QString chatGroupManagementPath(qint64 chatGroupId);
    // Choosing the next owner; closes with the chosen ChatGroupMember, or nothing.
    [[nodiscard]] static QString chatGroupOwnerSelectionPath(qint64 chatGroupId);
    // Picking invitees among the members of a group the user manages (its ManagedGroupMemberPickerArgs as the
    // extra); closes with the whole new list of ChatGroupInvitee, or nothing.
    [[nodiscard]] static QString chatGroupMemberPickerPath(qint64 chatGroupId);
    [[nodiscard]] static QString c2cConversationPath(const QString &conversationId,
        const std::optional<QString> &title = std::nullopt, const std::optional<QString> &avatarUrl = std::nullopt);
    [[nodiscard]] static QString groupConversationPath(const QString &imGroupId, qint64 chatGroupId,
        const std::optional<QString> &title, const std::optional<QString> &avatarUrl = std::nullopt,
        std::optional<GroupConversationReturnTarget> returnTarget = std::nullopt);
    [[nodiscard]] static QString c2cChatSettingsPath(const QString &conversationId, qint64 friendUserId = 0,
        const std::optional<QString> &title = std::nullopt, const std::optional<QString> &avatarUrl = std::nullopt);

    [[nodiscard]] static QString bookmarkGroupPath(const QString &bookmarkGroupId);

    [[nodiscard]] static QString companionBookingPath(const QString &bookingId);
    [[nodiscard]] static QString companionMessagesPath(const QString &bookingId);
    [[nodiscard]] static QString companionClaimProgressPath(const QString &bookingId);
    [[nodiscard]] static QString companionPaymentDetailPath(const QString &bookingId, const QString &recordId);
    [[nodiscard]] static QString companionRefundDetailPath(const QString &bookingId, const QString &recordId);
    [[nodiscard]] static QString companionDisputeDetailPath(const QString &bookingId, const QString &recordId);
    [[nodiscard]] static QString companionChangeDetailPath(const QString &bookingId, const QString &changeId);
    [[nodiscard]] static QString companionReservePath(const QString &productId);
    [[nodiscard]] static QString companionRequestPath(const QString &requestId);
    [[nodiscard]] static QString companionReplacementDetailPath(const QString &replacementId);
    // "/companion/replacements", with the booking's offers "?booking_id=" and the id percent-encoded.
    [[nodiscard]] static QString companionReplacementsPath(const std::optional<QString> &bookingId = std::nullopt);
    [[nodiscard]] static QString companionHistoryDetailPath(const QString &assignmentId);
    // The demand page revising a waiting demand, or publishing one again; the id percent-encoded as a query value.
    [[nodiscard]] static QString companionDirectDemandRevisePath(const QString &bookingId);
    [[nodiscard]] static QString companionDirectDemandRequotePath(const QString &bookingId);

    [[nodiscard]] static QString membershipOrderPath(const QString &orderId);
    [[nodiscard]] static QString membershipProgressPath(const QString &orderId);
    [[nodiscard]] static QString membershipSupportRequestPath(const QString &requestId);
    [[nodiscard]] static QString membershipSupportAppendPath(const QString &requestId);
    [[nodiscard]] static QString membershipSupportHistoryPath(const std::optional<QString> &orderId = std::nullopt);
    [[nodiscard]] static QString membershipSupportReceiptPath(
        const std::optional<QString> &orderId, const std::optional<QString> &requestId);

    // Readers the router uses when it builds the conversation screen from a location.
    [[nodiscard]] static std::optional<GroupConversationReturnTarget> groupConversationReturnTarget(
        const QString &location);
    [[nodiscard]] static std::optional<qint64> conversationChatGroupId(const QString &location);
    // Whether the location is the conversation screen of this kind ("c2c", "group") and id, whatever its query
    // and fragment: its path read back as conversationPath writes it.
    [[nodiscard]] static bool showsConversation(
        const QString &location, const QString &kind, const QString &conversationId);

private:
    [[nodiscard]] static QString conversationPath(const QString &kind, const QString &conversationId,
        const std::optional<QString> &title, const std::optional<QString> &avatarUrl,
        std::optional<qint64> chatGroupId = std::nullopt,
        std::optional<GroupConversationReturnTarget> returnTarget = std::nullopt);
};
