#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class PreferencesStore;
class ProviderContainer;

// The device preferences of the group stores (the per-group display switches, the group summary cache): a private
// in-memory store by default; start-up overrides it with the opened process preferences.
extern const Provider<std::shared_ptr<PreferencesStore>> groupDisplayPreferencesProvider;

// "im_group_show_member_nickname_" + the platform group id; device-wide, not per account.
[[nodiscard]] QString groupShowMemberNicknameKey(qint64 chatGroupId);

// Whether a group's conversation shows member nicknames; true while never set. Disposed when unwatched.
extern const AsyncProviderFamily<bool, qint64> groupShowMemberNicknameProvider;

// Stores the switch and makes the group's provider read it again; false when the preferences refused the write.
bool setGroupShowMemberNickname(ProviderContainer &container, qint64 chatGroupId, bool value);
