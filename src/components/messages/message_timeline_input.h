#pragma once

#include "models/im/im_event.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_message.h"
#include "models/im/im_voice_playback_state.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// A sender's place in a group, as the timeline tints and badges it.
enum class MessageSenderRole { Owner, Admin, Member };

// A resolved group sender: what the timeline shows for a chat user id.
struct MessageTimelineSenderProfile final {
    QString displayName;
    QString avatarUrl;
    std::optional<MessageSenderRole> role;

    friend bool operator==(const MessageTimelineSenderProfile &, const MessageTimelineSenderProfile &) = default;
};

// How a view names a person: (name the record carries, chat user id) to the displayed name. Without one the
// record's name is shown as it is.
using MessageTimelineNameResolver = std::function<QString(const QString &fallbackName, const QString &imUserId)>;

// Everything the timeline shows, handed in whole by the conversation page on every change of its state. The
// timeline never changes it.
struct MessageTimelineInput final {
    QList<ImMessage> messages; // oldest first
    std::map<QString, ImMediaDraft> mediaDrafts; // by message id: outgoing media still being sent
    // The C2C peer's latest read time; none while unknown.
    std::optional<Instant> peerReadTime;
    // Group receipts of my messages, by message id: how many members read each one and how many have not.
    QHash<QString, ImGroupReadReceipt> groupReadReceipts;
    std::optional<QString> peerAvatarUrl;
    // Empty text when the user record has no avatar, none when there is no user record.
    std::optional<QString> myAvatarUrl;
    std::optional<QString> myNickname;
    std::optional<qint64> currentUserId;
    QSet<QString> recallingIds; // identities of my messages whose recall runs
    QSet<QString> recalledIds; // ids of messages known to be recalled
    bool showMemberNicknames = false;
    QHash<QString, MessageTimelineSenderProfile> memberProfiles; // by trimmed chat user id
    QHash<QString, QString> friendRemarks; // by chat user id
    std::optional<MessageSenderRole> viewerRole;
    bool isGroup = false;
    ImVoicePlaybackState voicePlayback;
    bool voicePlaybackOffered = true; // false: a voice bubble does nothing when clicked
    MessageTimelineNameResolver userName;
    // Changes whenever userName may answer differently (new remarks): every row is laid out again.
    quint64 namesRevision = 0;
};
