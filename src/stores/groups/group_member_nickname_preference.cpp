/*
 * Reads and writes a per-group display switch in the device preferences, through a provider that
 * start-up can override. The family reads the stored value once per group, so a write has to
 * invalidate that group's provider.
 */
#include "stores/groups/group_member_nickname_preference.h"

#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<PreferencesStore>> groupDisplayPreferencesProvider("groupDisplayPreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

QString groupShowMemberNicknameKey(qint64 chatGroupId)
{
    return QStringLiteral("im_group_show_member_nickname_") + QString::number(chatGroupId);
}

const AsyncProviderFamily<bool, qint64> groupShowMemberNicknameProvider
    = AsyncProviderFamily<bool, qint64>::autoDispose(
        "groupShowMemberNicknameProvider", [](Ref ref, qint64 chatGroupId) -> QCoro::Task<bool> {
            const std::shared_ptr<PreferencesStore> preferences = ref.watch(groupDisplayPreferencesProvider);
            // A missing value means shown: an unset key gives true, and only a stored false hides
            // the nicknames.
            co_return preferences->getBool(groupShowMemberNicknameKey(chatGroupId)).value_or(true);
        });

bool setGroupShowMemberNickname(ProviderContainer &container, qint64 chatGroupId, bool value)
{
    const std::shared_ptr<PreferencesStore> preferences = container.read(groupDisplayPreferencesProvider);
    const bool stored = preferences->setBool(groupShowMemberNicknameKey(chatGroupId), value);
    // Invalidated after the write, so the provider's next read finds the new value.
    container.invalidate(groupShowMemberNicknameProvider(chatGroupId));
    return stored;
}
