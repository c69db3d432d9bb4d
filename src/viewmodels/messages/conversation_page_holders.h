#pragma once

class ConversationCaptureHolder;
class ConversationGroupContextHolder;
class ConversationHistoryHolder;
class ConversationLoadHolder;
class ConversationMediaHolder;
class ConversationMessageActionsHolder;
class ConversationPinsHolder;
class ConversationReceiptsHolder;
class ConversationRecallHolder;
class ConversationSenderProfilesHolder;
class ConversationSendingHolder;
class ConversationVoiceHolder;

// The holders one conversation screen is composed of, made and owned by ConversationPageState. Only the state
// holds this list: a section is handed the timeline (history) and its links, never its neighbours.
struct ConversationPageHolders final {
    ConversationHistoryHolder *history = nullptr;
    ConversationLoadHolder *load = nullptr;
    ConversationSendingHolder *sending = nullptr;
    ConversationMediaHolder *media = nullptr;
    ConversationRecallHolder *recall = nullptr;
    ConversationPinsHolder *pins = nullptr;
    ConversationGroupContextHolder *group = nullptr;
    ConversationSenderProfilesHolder *profiles = nullptr;
    ConversationCaptureHolder *capture = nullptr;
    ConversationReceiptsHolder *receipts = nullptr;
    ConversationVoiceHolder *voice = nullptr;
    ConversationMessageActionsHolder *actions = nullptr;
};
