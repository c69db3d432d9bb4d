#pragma once

#include "api/notification/interaction_like_preference.h"
#include "providers/state_holder.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class NotificationPreferencesCacheStore;
class NotificationPreferencesRepository;

struct NotificationPreferencesState final {
    // None before anything is known.
    std::optional<InteractionLike::NotificationPreference> preference;
    // A load runs; the value shown may be the cached one.
    bool isLoading = true;
    bool isSaving = false;
    std::exception_ptr error;

    friend bool operator==(const NotificationPreferencesState &, const NotificationPreferencesState &) = default;
};

// The "点赞通知" switch: the account's cached value at once, then the server's; a change is saved under the
// record's version. One holder per session user id and generation; only the latest load publishes.
class NotificationPreferencesViewModel final : public StateHolder<NotificationPreferencesState> {
    Q_OBJECT

public:
    NotificationPreferencesViewModel(std::shared_ptr<NotificationPreferencesRepository> repository,
        std::shared_ptr<NotificationPreferencesCacheStore> cache, std::optional<qint64> accountId);

    // Loads again; never fails.
    QCoro::Task<void> refresh();
    // Does nothing without a value, while saving, or for the value shown; passes a save failure on.
    QCoro::Task<void> setInteractionLike(bool enabled);

private:
    QCoro::Task<void> load(qint64 accountId, quint64 generation);

    std::shared_ptr<NotificationPreferencesRepository> m_repository;
    std::shared_ptr<NotificationPreferencesCacheStore> m_cache;
    std::optional<qint64> m_accountId;
    quint64 m_generation = 0;
};
