#pragma once

class ConversationPageState;
struct MessageTimelineInput;

// Puts the group side of the conversation state into the timeline's input: the resolved sender profiles, the
// viewer's role and the read counts of the user's own messages. Does nothing on one-to-one pages.
void applyGroupContextToTimeline(const ConversationPageState &state, MessageTimelineInput &input);
