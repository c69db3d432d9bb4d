#pragma once

#include "api/notification/notification_records.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/message_center_session_key.h"
#include "viewmodels/messages/notification_list_paging.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NotificationRepository;
class PagedStore;
class ProviderContainer;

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
// session it was asked for, without repeating an id. The pages are a PagedStore's; the state is worked out from
// it on every change.
class OfficialAnnouncementsViewModel final : public ScreenStateHolder<OfficialAnnouncementsState> {
    Q_OBJECT

public:
    static inline const QString kLoadMoreFailedText = QStringLiteral("加载失败，请稍后重试");

    struct Dependencies {
        std::function<std::shared_ptr<NotificationRepository>()> repository;
        std::function<MessageCenterSessionKey()> sessionKey;
        std::function<void(QString message)> errorToast;
    };

    // The dependencies the container gives (the repository and the session key).
    static Dependencies dependenciesFrom(ProviderContainer &container);

    explicit OfficialAnnouncementsViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~OfficialAnnouncementsViewModel() override;

    // Loads the first page (again); the list shown meanwhile stays, a failure shows the failed first page.
    [[nodiscard]] QCoro::Task<void> reloadFirstPage();
    [[nodiscard]] QCoro::Task<void> loadMore();
    void setErrorToast(std::function<void(QString message)> toast) { m_deps.errorToast = std::move(toast); }

protected:
    // A further page that failed: a toast, the footer stays for another try.
    void showActionError(const QString &message) override;

private:
    void publish();

    Dependencies m_deps;
    PagedStore *m_store = nullptr;
    NotificationListPaging m_paging;
};
