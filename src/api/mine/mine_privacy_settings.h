#pragma once

#include "utils/json.h"

#include <QString>

// Who may see the user's posts, in the order the choice sheet lists them.
enum class PostVisibility { everyone = 0, friendsAndFollowers = 1, onlyMe = 2 };

namespace PostVisibilities {
// "friends" and "private" are their values; every other text, "public" included, is everyone.
[[nodiscard]] PostVisibility fromApiValue(const QString &value);
[[nodiscard]] QString apiValue(PostVisibility visibility);
// "所有人", "好友与粉丝", "仅自己".
[[nodiscard]] QString label(PostVisibility visibility);
// "PostVisibility." and the value's name.
[[nodiscard]] QString textForm(PostVisibility visibility);
} // namespace PostVisibilities

// The privacy settings of GET and PUT "/me/privacy-settings".
struct MinePrivacySettings final {
    QString postVisibility = QStringLiteral("public");

    // The reply's data object; "post_visibility" in its text form, "public" when absent or null. Throws the object
    // decoder's error.
    [[nodiscard]] static MinePrivacySettings fromJson(const Json &data);

    friend bool operator==(const MinePrivacySettings &, const MinePrivacySettings &) = default;
};
