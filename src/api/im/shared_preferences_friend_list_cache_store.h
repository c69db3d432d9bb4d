#pragma once

#include "api/im/friend_list_cache_store.h"

#include <memory>

class Clock;
class PreferencesStore;
class SerialQueue;

// The friend-list cache over the preferences: one key per page ("nuvo_friend_list_cache_v1_<account>_<sha256 of the
// signature>") and one index per account ("nuvo_friend_list_cache_index_v1_<account>", oldest first, at most 128
// keys). Writes, removals and clears of all accounts run one at a time; reads do not wait for them.
class SharedPreferencesFriendListCacheStore final : public FriendListCacheStore {
public:
    static constexpr int kMaxEntriesPerAccount = 128;

    // The preferences and the clock must outlive the store.
    SharedPreferencesFriendListCacheStore(std::shared_ptr<PreferencesStore> preferences, Clock &clock);
    ~SharedPreferencesFriendListCacheStore() override;

    [[nodiscard]] QCoro::Task<std::optional<FriendListCacheEntry>> read(FriendListCacheRequest request) override;
    [[nodiscard]] QCoro::Task<void> write(FriendListCacheRequest request, FriendListCacheEntry entry) override;
    [[nodiscard]] QCoro::Task<void> remove(FriendListCacheRequest request) override;
    [[nodiscard]] QCoro::Task<void> clearAccount(qint64 accountId) override;

    [[nodiscard]] static QString entryKey(const FriendListCacheRequest &request);
    [[nodiscard]] static QString indexKey(qint64 accountId);

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    Clock *m_clock;
    std::unique_ptr<SerialQueue> m_queue;
};
