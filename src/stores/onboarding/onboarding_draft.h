#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the onboarding screens have collected so far. Replaced whole on every change.
struct OnboardingDraft final {
    // As last confirmed on the complete-profile page (trimmed there).
    std::optional<QString> nickname;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    // The chosen image itself, kept so that an upload can be repeated.
    std::optional<QByteArray> avatarBytes;
    // One of the built-in avatars, else none.
    std::optional<QString> presetAvatarId;
    std::optional<QString> avatarFileName;
    std::optional<QString> avatarMimeType;
    // Unique, in the order first selected; never stored.
    QStringList interestIds;

    [[nodiscard]] bool canComplete() const { return interestIds.size() >= 3; }

    friend bool operator==(const OnboardingDraft &, const OnboardingDraft &) = default;
};
