#pragma once

#include "api/notification/notification_records.h"
#include "providers/state_holder.h"
#include "viewmodels/messages/message_center_session_key.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NotificationRepository;

struct OfficialAnnouncementsState final {
    enum class FirstPage { Loading, Failed, Loaded };

    FirstPage firstPage = FirstPage::Loading;
    QList<AnnouncementSummary> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool loadingMore = false;

    // A first page without items is empty even when the server reports further pages.
    [[nodiscard]] bool showsEmptyView() const { return firstPage == FirstPage::Loaded && items.isEmpty(); }
};

// The official announcements in cursor pages, with a "加载更多" footer; a further page is appended only for the
// session it was asked for, without repeating an id.
class OfficialAnnouncementsViewModel final : public StateHolder<OfficialAnnouncementsState> {
    Q_OBJECT

public:
    struct Dependencies {
        std::function<std::shared_ptr<NotificationRepository>()> repository;
        std::function<MessageCenterSessionKey()> sessionKey;
        std::function<void(QString message)> errorToast;
    };

    explicit OfficialAnnouncementsViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~OfficialAnnouncementsViewModel() override;

    [[nodiscard]] QCoro::Task<void> reloadFirstPage();
    [[nodiscard]] QCoro::Task<void> loadMore();
    void setErrorToast(std::function<void(QString message)> toast) { m_deps.errorToast = std::move(toast); }

private:
    Dependencies m_deps;
    quint64 m_firstPageTicket = 0;
};
