#pragma once

#include "api/notification/notification_records.h"
#include "providers/async_state_holder.h"
#include "viewmodels/messages/message_center_session_key.h"

#include <functional>
#include <memory>
#include <optional>

class NotificationRepository;
template<typename T> class SharedTask;

// The message center's four badge counts for the current session. The loaded key says which session the value
// belongs to: screens show the counts only while it equals the current key, so counts of an earlier session never
// reach a badge. Lives as long as the provider container; a rebuild of its provider runs load() on this same
// controller, so the loaded key survives an invalidation.
class MessageCenterSummaryController final : public AsyncStateHolder<MessageCenterSummary> {
    Q_OBJECT

public:
    using KeySource = std::function<MessageCenterSessionKey()>;
    using RepositorySource = std::function<std::shared_ptr<NotificationRepository>()>;

    MessageCenterSummaryController(KeySource currentKey, RepositorySource repository, QObject *parent = nullptr);
    ~MessageCenterSummaryController() override;

    // The build: the zero summary at once for a key that cannot load, else the fetched counts.
    void load(const MessageCenterSessionKey &key);
    // Reloads without showing loading; joins a running refresh for the same key. Fails when the fetch fails.
    [[nodiscard]] QCoro::Task<MessageCenterSummary> refresh();
    // refresh() with every failure swallowed.
    [[nodiscard]] QCoro::Task<void> refreshSilently();

    [[nodiscard]] bool isLoadedFor(const MessageCenterSessionKey &key) const { return m_loadedKey == key; }
    [[nodiscard]] const std::optional<MessageCenterSessionKey> &loadedKey() const { return m_loadedKey; }

    // Local corrections right after a mark-read; both act only on a value loaded for the current key.
    void decrementAnnouncementUnreadCount();
    void updateSystemMessageUnreadCount(qint64 count);

private:
    struct RunningRefresh;

    [[nodiscard]] QCoro::Task<MessageCenterSummary> fetchForLoad(MessageCenterSessionKey key);
    [[nodiscard]] QCoro::Task<MessageCenterSummary> runRefresh(
        MessageCenterSessionKey key, bool hadValue, std::shared_ptr<RunningRefresh> running);
    void correct(const std::function<std::optional<MessageCenterSummary>(const MessageCenterSummary &)> &change);

    KeySource m_currentKey;
    RepositorySource m_repository;
    std::optional<MessageCenterSessionKey> m_loadedKey;
    std::shared_ptr<RunningRefresh> m_running;
};
