/*
 * Gives tests a group conversation page whose group detail, profile lookups and message history
 * are answered from fields the test can change. The constructor installs the answers; a test then
 * calls signInAndMarkGuardsReady() and openGroup(), and reads the recorded lookups and navigation
 * calls. The free functions build the matching JSON and messages, with defaults that describe an
 * active member of one usable group. The handlers read the fixture's fields when a request
 * arrives, so a change made after opening affects the next request.
 */
#pragma once

#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "api/client/app_http_client.h"
#include "stores/groups/group_capture_coordinator_providers.h"

#include <QVariant>

namespace conversationgrouptest {

using namespace conversationpagetest;

// GroupDetailFields repeats this value as a literal, and kDetailPath repeats the 42 of
// kChatGroupId. They have to change together, or the default detail no longer belongs to the
// opened conversation.
inline const QString kImGroup = QStringLiteral("@TGS#1");
inline constexpr qint64 kChatGroupId = 42;
inline const QString kDetailPath = QStringLiteral("/api/v1/chat-groups/42");
inline const QString kProfilesPath = QStringLiteral("/api/v1/im/user-profiles/resolve");

// The text fields are plain pointers that own nothing, so they should be given literals or strings
// that live until groupDetail() has returned.
struct GroupDetailFields {
    const char *status = "active";
    const char *providerGroupId = "@TGS#1";
    bool canEnter = true;
    const char *membership = "active";
    const char *role = "member";
    qint64 id = kChatGroupId;
    std::optional<Instant> muteUntil;
};

inline Json groupDetail(const GroupDetailFields &fields = {})
{
    Json membership { { "role", fields.role }, { "status", fields.membership } };
    // Without a mute time the key is left out altogether instead of being sent as null.
    if (fields.muteUntil)
        membership["mute_until"] = fields.muteUntil->toIsoUtc().toStdString();
    // The name has a blank on each side, so a page that shows it without them must have trimmed
    // it.
    return Json { { "id", fields.id }, { "name", " 周末读书会 " }, { "status", fields.status },
        { "provider_group_id", fields.providerGroupId }, { "can_enter_chat", fields.canEnter },
        { "membership", membership } };
}

// The sender is set apart from mine, so a caller that passes true must also give the signed-in
// user's id as sender for the two to agree.
inline ImMessage groupMessage(const QString &id, int second, const QString &sender, bool mine = false)
{
    ImMessage message = pageMessage(id, second, mine);
    message.conversationKey = ImConversationKey::group(kImGroup);
    message.senderId = sender;
    return message;
}

// The profile and the membership have separate versions, so a test can make one newer while the
// other stays the same.
inline Json profileJson(const QString &imUserId, const QString &name, qint64 profileVersion = 1,
    const char *role = "member", qint64 membershipVersion = 1)
{
    return Json { { "im_user_id", imUserId.toStdString() }, { "display_name", name.toStdString() },
        { "avatar_url", "" }, { "role", role }, { "profile_version", profileVersion },
        { "membership_version", membershipVersion } };
}

// A group conversation page over the fake chat client and the loopback group service, with its navigation
// recorded instead of driving a router.
struct GroupPageFixture : ConversationPageFixture {
    Json detail = groupDetail();
    QList<ImMessage> latest;
    // Answers the profile lookups; by default every asked id resolves to "成员 <id>".
    std::function<testsupport::FakeResponse(const QStringList &ids)> profiles;
    QList<QStringList> profileRequests;
    QStringList pushed;
    // What a pushed route returns. The push finishes at once, so this has to be set before the
    // page navigates.
    QVariant pushResult;
    bool canPop = true;
    int pops = 0;
    QStringList wentTo;

    // The state goes first, then the server stops calling back into this fixture's members, before they are gone.
    ~GroupPageFixture()
    {
        page.reset();
        net.server.clearHandlers();
    }

    GroupPageFixture()
    {
        net.server.on(QStringLiteral("GET"), kDetailPath,
            [this](const testsupport::RecordedRequest &) { return testsupport::FakeResponse::envelope(detail); });
        net.server.on(QStringLiteral("POST"), kProfilesPath, [this](const testsupport::RecordedRequest &request) {
            QStringList ids;
            for (const Json &id : request.json->at("im_user_ids"))
                ids << QString::fromStdString(id.get<std::string>());
            // Recorded before the answer is chosen, so a lookup that a test makes fail is counted
            // as well.
            profileRequests << ids;
            if (profiles)
                return profiles(ids);
            Json answered = Json::array();
            // ids now shares its data with the copy in profileRequests; looping over it as const
            // keeps Qt from detaching it into a second copy.
            for (const QString &id : std::as_const(ids))
                answered.push_back(profileJson(id, QStringLiteral("成员 ") + id));
            return testsupport::FakeResponse::envelope(Json { { "profiles", answered } });
        });
        // The conversation key and the count asked for are ignored: each load returns the whole of
        // latest.
        client->onLoadMessages = [this](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
            co_return latest;
        };
    }

    void signInAndMarkGuardsReady()
    {
        // Friend pages read through the app HTTP client as well.
        net.settings.httpClient = net.httpClient();
        // Capture alerts have fixtures of their own: without a coordinator these pages take no capture step, so
        // its context fetches and retries neither change nor redraw them here.
        start(imconnectiontest::signedInAs(QStringLiteral("1")),
            { appHttpClientProvider.overrideWithValue(net.settings.httpClient),
                groupCaptureCoordinatorProvider.overrideWithValue(std::shared_ptr<GroupCaptureCoordinator>()) });
        guardReady(true);
    }

    // Passing std::nullopt as chatGroupId opens the page with the chat service's group key alone,
    // without the group's numeric id.
    void openGroup(std::optional<qint64> chatGroupId = kChatGroupId,
        std::optional<CreatedGroupConversationReceipt> receipt = std::nullopt)
    {
        ConversationPageArgs args { .conversation = ImConversationKey::group(kImGroup), .chatGroupId = chatGroupId };
        args.createdGroupReceipt = std::move(receipt);
        open(std::move(args));
        // Set after open(), since the actions are installed on the page's context. Navigation that
        // open() itself triggers is therefore not recorded here.
        ConversationRouteActions actions;
        actions.push = [this](QString location) -> QCoro::Task<QVariant> {
            pushed << location;
            co_return pushResult;
        };
        actions.pop = [this] {
            // The attempt is counted even if canPop is false: one refused pop gives pops 1 and
            // returns false.
            ++pops;
            return canPop;
        };
        actions.go = [this](QString location) { wentTo << location; };
        page->context().setRouteActions(std::move(actions));
    }

    // Counts the reads of group 42's detail over the server's whole life, so a test for a reload
    // should compare with a count taken earlier.
    [[nodiscard]] int detailRequests() const { return net.server.requestCount(QStringLiteral("GET"), kDetailPath); }
};

} // namespace conversationgrouptest
