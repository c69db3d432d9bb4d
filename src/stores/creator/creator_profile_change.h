#pragma once

#include "providers/changes/entity_change.h"
#include "stores/creator/creator_follow_change.h"

#include <QString>

// The change that says the signed-in user's own creator profile changed here and the server has it: its
// settings (saved, an interest change submitted, or found to be gone) or its homepage (intro, works, cover, entry
// community, links). The mine tab, which shows the creator's state, reads it again after either; the home feed,
// which shows the creator's homepage, after a homepage change. The id is empty: it is always the own profile.
// Published as `bus.publish(settingsChanged())` or `bus.publish(homepageChanged())`.
struct CreatorProfileChange final {
    static inline const QString kSettingsChanged = QStringLiteral("settings_changed");
    static inline const QString kHomepageChanged = QStringLiteral("homepage_changed");

    [[nodiscard]] static EntityChange settingsChanged()
    {
        return EntityChange { CreatorFollowChange::kCreator, QString(), kSettingsChanged, {} };
    }
    [[nodiscard]] static EntityChange homepageChanged()
    {
        return EntityChange { CreatorFollowChange::kCreator, QString(), kHomepageChanged, {} };
    }
    // Either change of the own creator profile.
    [[nodiscard]] static bool matches(const EntityChange &change)
    {
        return change.is(CreatorFollowChange::kCreator, kSettingsChanged) || isHomepage(change);
    }
    [[nodiscard]] static bool isHomepage(const EntityChange &change)
    {
        return change.is(CreatorFollowChange::kCreator, kHomepageChanged);
    }
};
