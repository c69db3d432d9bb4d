#pragma once

#include "api/notification/push_preference.h"
#include "providers/async_provider.h"
#include "utils/instant.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;
class Ref;
struct ImMessage;

// The tests every alert of an incoming chat message passes. Every doubt counts against an alert: a quiet-hours
// value that is loading, failed or missing, an unknown time zone, a mute lookup that is not a definite "not muted".

// Received from somebody else, with a target and a message id, shown normally, of a kind people write.
[[nodiscard]] bool isIncomingMessageSoundCandidate(const ImMessage &message);
// Whether `now` lies in the preference's quiet hours ("Asia/Shanghai" is UTC+8 fixed; "UTC" and "Etc/UTC" are UTC;
// any other zone is always quiet while scheduled).
[[nodiscard]] bool isMessageSoundQuietTime(const PushPreference &preference, Instant now);
// Quiet hours, the group message switch and the conversation's mute, judged on the values loaded now.
[[nodiscard]] bool incomingMessageAlertAllowedNow(ProviderContainer &container, const ImMessage &message, Instant now);
// Waits at most 3 s each for the quiet hours and the conversation's mute lookup, then answers
// incomingMessageAlertAllowedNow at `now()`. A time-out or a failed load fails it.
[[nodiscard]] QCoro::Task<bool> allowIncomingMessageAlert(
    ProviderContainer &container, ImMessage message, std::function<Instant()> now);

// Whether a group (by chat service group id) is muted; anything but an active membership of an active group
// answers muted. Kept while it found the group, released otherwise so that the next alert asks again.
extern const AsyncProviderFamily<bool, QString> imMessageSoundGroupMutedProvider;
// Whether the one-to-one chat with a peer (by chat user id) is muted, from the account's C2C conversation
// preferences; a peer without exactly one preference answers muted. It asks again on its stale change (the
// preference saved here; id: the peer's chat user id).
extern const AsyncProviderFamily<bool, QString> imMessageSoundFriendMutedProvider;
inline const QString kFriendConversationMuteKind = QStringLiteral("friend_conversation_mute");
