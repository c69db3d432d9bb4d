#pragma once

#include "platform/session/session_identity.h"
#include "providers/notifier_provider.h"
#include "viewmodels/hall/hall_of_fame_view_model.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// One hall of fame per route category and session identity.
struct HallOfFameProviderKey final {
    std::optional<QString> initialCategory;
    SessionIdentity session;

    friend bool operator==(const HallOfFameProviderKey &, const HallOfFameProviderKey &) = default;
};

size_t qHash(const HallOfFameProviderKey &key, size_t seed = 0) noexcept;

// Kept for the process; rebuilt (starting over with the comprehensive ranking) whenever the creator repository
// of the session changes.
extern const NotifierProviderFamily<HallOfFameViewModel, HallOfFameProviderKey> hallOfFameViewModelProvider;
