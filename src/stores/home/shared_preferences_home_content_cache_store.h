#pragma once

#include "stores/home/home_content_cache_store.h"

#include <chrono>
#include <memory>

class Clock;
class PreferencesStore;
class SerialQueue;

// The home content cache over the preferences: one JSON entry per account under
// "nuvo_home_content_cache_v1_<account>", valid for 900 seconds after it was saved. Reads, writes and clears
// run strictly in call order, one at a time; a failed one never blocks the next.
class SharedPreferencesHomeContentCacheStore final : public HomeContentCacheStore {
public:
    static constexpr std::chrono::seconds kMaxAge { 900 };

    // The preferences and the clock must outlive the store.
    SharedPreferencesHomeContentCacheStore(std::shared_ptr<PreferencesStore> preferences, Clock &clock);
    ~SharedPreferencesHomeContentCacheStore() override;

    [[nodiscard]] QCoro::Task<std::optional<HomeContent>> read(QString accountId) override;
    [[nodiscard]] QCoro::Task<void> write(QString accountId, HomeContent content) override;
    [[nodiscard]] QCoro::Task<void> clearAccount(QString accountId) override;

    // The key of the trimmed account id.
    [[nodiscard]] static QString entryKey(const QString &accountId);

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    Clock *m_clock;
    std::unique_ptr<SerialQueue> m_queue;
};
