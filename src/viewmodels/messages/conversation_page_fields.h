#pragma once

#include "models/chat/chat_group_detail.h"
#include "models/chat/group_message_profiles_resolution.h"
#include "models/chat/group_message_pin_state.h"
#include "models/im/im_message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class ImMediaDraft;

// What a conversation screen shows and the bookkeeping of the work it runs: a plain value that the screen's
// state object changes in place and redraws after. Counters and the history epoch only grow; work remembers the
// value it started with and drops its result when it moved on.
struct ConversationPageFields final {
    // Timeline and scrolling.
    int newMessageCount = 0; // shown as the count followed by " 条新消息"
    qint64 lastMetricsChangeMs = -1000;
    bool scrollToBottomScheduled = false;
    bool routeWasCurrent = false;

    // Voice.
    int recordingRequest = 0;
    bool recording = false;
    int playbackRequest = 0;

    // Group capture context.
    QString captureSurfaceKey;
    bool captureRegistered = false;
    bool captureContextLoading = false;
    bool captureRehydrationPending = false;
    bool captureRehydrating = false;
    int captureRetryCount = 0;

    int inputDismissSignal = 0;
    bool returning = false;

    // Message sets of this page.
    QSet<QString> recalledMessageIds; // at most 128, the oldest dropped first
    QList<QString> recalledMessageOrder; // insertion order of recalledMessageIds
    QSet<QString> recallingMessageIds;
    QSet<QString> deletingMessageIds;
    QSet<QString> locatingPinIds;
    QSet<QString> hiddenMessageIdentities;
    QSet<QString> settledProfileIds;
    QSet<QString> pendingProfileIds;
    QHash<QString, int> profileRequestTokens;
    QHash<QString, int> profileFailureCounts;

    // History.
    QList<ImMessage> messages; // oldest first
    std::optional<QString> nextHistoryCursor;
    bool loadingOlder = false;
    bool showingLocalRecords = false;
    bool serviceHistoryExhausted = false;
    bool noMoreHistory = false;
    bool olderHistoryFailed = false;
    int olderLoadRequest = 0;

    std::optional<ChatGroupDetail> groupDetail;
    std::exception_ptr error; // shown instead of the timeline
    bool loading = true;
    bool c2cGuardSynced = false;
    bool openingPrivateSettings = false;

    // Sending.
    bool sending = false;
    std::optional<QString> pendingTextSendId;
    QHash<QString, QSet<QString>> textSendMessageIds; // local text id -> service ids reported for it
    bool slowSendNotice = false;
    qint64 historyEpoch = 0;
    QList<ImMessage> heldTextEchoes;
    QHash<QString, std::shared_ptr<ImMediaDraft>> mediaDrafts; // by local id
    QHash<QString, std::optional<qint64>> failureCodes;
    bool showingFailure = false;
    QList<std::shared_ptr<ImMediaDraft>> heldMediaSources; // drafts whose source is still held
    QList<ImMessage> heldMediaEchoes;
    std::optional<QString> pendingMediaSendId;
    bool recovering = false;

    // Header, composer and dialogs.
    bool hasInputText = false;
    std::optional<QString> title;
    std::optional<QString> avatarUrl;
    std::optional<ImMessage> replyTarget;
    bool unpinningAll = false;
    bool openingProfile = false;
    int pinIndex = 0;
    int profileRequest = 0;
    int mentionSearchRequest = 0;
    std::optional<QString> mentionQuery;
    bool mentionLoading = false;
    std::optional<QString> mentionError;
    bool savingAttachment = false;
    bool showingFileDetails = false;
    bool confirmingUnpinAll = false;
    bool openingPinnedList = false;
    bool openingGroupSettings = false;
    bool showingReadMembers = false;

    // Group context and sender profiles.
    QHash<QString, GroupMessageUserProfile> groupProfiles; // by chat user id, replaced as a whole on each change
    bool accessEndedNoticeOpen = false;
    // Group message pins: the pins shown, none until first loaded (pinIndex points into it, clamped by readers).
    std::optional<GroupMessagePinState> pinState;

    // The text the error view shows for `error`, or none without an error.
    [[nodiscard]] std::optional<QString> errorMessage() const;
};
