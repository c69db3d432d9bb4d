#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class CommunityModerationRepository;
class PagedStore;
class ProviderContainer;

struct CommunityReportTasksState final {
    int tab = 0;
    // The message of the last failed load, shown above the list with "重试".
    std::optional<QString> error;
    // A refusal (403 or 404) withdrew the tasks: none are shown until the next first-page load.
    bool emptied = false;
    // The session identity moved on since the page opened: the page says so and shows nothing else.
    bool sessionChanged = false;
    // Raised whenever the list's store is replaced (another tab, a first-page load).
    quint64 storeGeneration = 0;

    friend bool operator==(const CommunityReportTasksState &, const CommunityReportTasksState &) = default;
};

// "社区举报待办": a community's report tasks in three tabs by state. Every first-page load starts from an empty
// list of its own (a new store), so a tab never shows another tab's tasks and a failed first load shows only its
// message; a task repeated by a later page keeps its first place with its newest content. A refusal (403 or 404)
// empties the list, whichever page it answered.
class CommunityReportTasksViewModel final : public ScreenStateHolder<CommunityReportTasksState> {
    Q_OBJECT

public:
    struct Tab {
        QString label;
        QString status; // the "status" the list sends
    };
    static inline const QString kLoadFailed = QStringLiteral("待办加载失败，请重试");
    static inline const QString kSessionChanged = QStringLiteral("登录状态已变更，请重新进入");
    static inline const QString kEmpty = QStringLiteral("暂无举报待办");

    [[nodiscard]] static const QList<Tab> &tabs();

    // The container must outlive the holder.
    CommunityReportTasksViewModel(ProviderContainer &container, qint64 communityId);
    ~CommunityReportTasksViewModel() override;

    [[nodiscard]] qint64 communityId() const { return m_communityId; }
    // The store of the list shown now; replaced with storeGeneration.
    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }

    // Selects a tab and loads its first page; the selected tab, or any tab after a session change, does nothing.
    void selectTab(int tab);
    // Loads the first page of the selected tab again, from an empty list (pull to refresh, back from a task).
    void reload();
    // "重试": the failed next page again while tasks are shown, else the first page.
    void retry();
    // The identity now: another one than the page's turns the page into the notice.
    void sessionIdentityChanged(const SessionIdentity &identity);
    // The user-facing text of a failed load.
    [[nodiscard]] static QString failureText(const std::exception_ptr &error);

protected:
    void showActionError(const QString &) override {}

private:
    void replaceStore();
    void onStoreChanged();

    ProviderContainer &m_container;
    const qint64 m_communityId;
    const SessionIdentity m_session;
    std::shared_ptr<CommunityModerationRepository> m_repository;
    std::shared_ptr<PagedStore> m_store;
};
