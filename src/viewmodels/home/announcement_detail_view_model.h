#pragma once

#include "api/notification/notification_records.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/message_center_session_key.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class NotificationRepository;

struct AnnouncementDetailState final {
    enum class Status { Loading, Failed, Loaded };

    Status status = Status::Loading;
    std::optional<AnnouncementDetail> detail;
    // Whether a reload is under way while the earlier result stays on screen.
    bool reloading = false;
};

// One official announcement: its load, reloads that keep what was shown, and the one read mark of the screen.
// The read mark is sent at most once per screen, only for an available, unread announcement; after it succeeds,
// while the screen lives and the message-center session key is unchanged, the announcement badge drops by one and
// the counts refresh silently. A failed mark is swallowed.
class AnnouncementDetailViewModel final : public ScreenStateHolder<AnnouncementDetailState> {
    Q_OBJECT

public:
    struct Dependencies {
        std::function<std::shared_ptr<NotificationRepository>()> repository;
        std::function<MessageCenterSessionKey()> sessionKey;
        std::function<void()> decrementAnnouncementUnreadCount;
        std::function<void()> refreshSummary;

        // The notification repository and the message center's summary of the container.
        [[nodiscard]] static Dependencies fromContainer(ProviderContainer &container);
    };

    AnnouncementDetailViewModel(qint64 announcementId, Dependencies dependencies, QObject *parent = nullptr);
    ~AnnouncementDetailViewModel() override;

    [[nodiscard]] qint64 announcementId() const { return m_announcementId; }
    // Loads (first time) or reloads; the screen keeps its content until the new result arrives.
    [[nodiscard]] QCoro::Task<void> load();
    [[nodiscard]] bool readMarkHandled() const { return m_readMarkHandled; }

protected:
    // Nothing of the screen's one side action (the read mark) is shown: a failure leaves the badge as it was.
    void showActionError(const QString &) override {}

private:
    void markReadOnce(bool isRead);
    [[nodiscard]] QCoro::Task<void> sendReadMark();

    qint64 m_announcementId;
    Dependencies m_deps;
    bool m_readMarkHandled = false;
    quint64 m_loadTicket = 0;
};
