#pragma once

#include <QString>

#include <optional>

class PreferencesStore;

// The badge's docked edge and height fraction, remembered across runs under "diagnostics.badge.position.v1"
// as exactly two texts: "right" or "left", then the fraction as a decimal number.
struct EnvironmentBadgePosition final {
    bool dockRight = true;
    double fraction = 0.35;

    static inline const QString kKey = QStringLiteral("diagnostics.badge.position.v1");

    // None unless the key holds exactly two texts and the second reads as a finite number; the fraction is
    // clamped to 0..1. Never fails.
    [[nodiscard]] static std::optional<EnvironmentBadgePosition> read(const PreferencesStore &preferences);
    // A refused write is ignored.
    void save(PreferencesStore &preferences) const;

    friend bool operator==(const EnvironmentBadgePosition &, const EnvironmentBadgePosition &) = default;
};
