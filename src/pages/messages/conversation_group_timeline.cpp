/*
 * Copies the group part of a conversation's state into the timeline input and translates group
 * roles into the timeline's own role type. One-to-one pages leave the input untouched, so the
 * caller can run this unconditionally after filling the common fields.
 */
#include "pages/messages/conversation_group_timeline.h"

#include "components/messages/message_timeline_input.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/group_read_state.h"

namespace {

std::optional<MessageSenderRole> timelineRoleOf(const std::optional<GroupMessageRole> &role)
{
    if (!role)
        return std::nullopt;
    // Without a default branch, compilers that warn about unhandled enumerators point here when a
    // role is added; the return below covers values outside the enumeration.
    switch (*role) {
    case GroupMessageRole::owner:
        return MessageSenderRole::Owner;
    case GroupMessageRole::admin:
        return MessageSenderRole::Admin;
    case GroupMessageRole::member:
        return MessageSenderRole::Member;
    }
    return std::nullopt;
}

} // namespace

void applyGroupContextToTimeline(const ConversationPageState &state, MessageTimelineInput &input)
{
    if (!state.isGroup())
        return;
    input.isGroup = true;
    input.viewerRole = timelineRoleOf(state.group().viewerGroupRole());
    // Profiles from an earlier fill are dropped first. Keys are then trimmed, so lookups must use
    // trimmed ids too.
    input.memberProfiles.clear();
    const auto &profiles = state.profiles().state().groupProfiles;
    for (auto it = profiles.constBegin(); it != profiles.constEnd(); ++it) {
        input.memberProfiles.insert(it.key().trimmed(),
            MessageTimelineSenderProfile { it->displayName, it->avatarUrl, timelineRoleOf(it->role) });
    }
    input.groupReadReceipts = state.receipts().groupReadState().state();
}
