#pragma once

#include "utils/json.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class GroupGovernanceRepository;
class PagedStore;
class ProviderContainer;

// One management notice as the server sent it (read by key), with the text form of its "id".
struct GroupManagementNotice final {
    QString id;
    Json notice;

    [[nodiscard]] bool isRead() const;

    friend bool operator==(const GroupManagementNotice &, const GroupManagementNotice &) = default;
};

struct GroupManagementNoticesState final {
    QList<GroupManagementNotice> items; // in the order the server sent them
    bool loading = true;
    bool failed = false;
    bool hasMore = false;
    // A mark-read request runs: every "标为已读" is disabled.
    bool marking = false;

    friend bool operator==(const GroupManagementNoticesState &, const GroupManagementNoticesState &) = default;
};

// The user's notices about management changes in their groups (ownership transferred, administrators appointed
// or dismissed), paged by cursor on a PagedStore, each marked read on its own. A notice marked here stays read
// through reloads of the same session; a new session forgets that and loads from the first page.
class GroupManagementNoticesViewModel final : public ScreenStateHolder<GroupManagementNoticesState> {
    Q_OBJECT

public:
    static inline const QString kMarkFailedText = QStringLiteral("标记已读失败，请重试");

    struct Dependencies {
        std::function<std::shared_ptr<GroupGovernanceRepository>()> repository;
        ScreenAction::IdentityReader identity;
        // The message center's counts follow a notice marked read.
        std::function<void()> refreshSummary;
        std::function<void(QString message)> errorToast;
        // The local time a mark is recorded with.
        std::function<QDateTime()> now;
    };

    // The dependencies the container gives (the repository, the session, the summary).
    static Dependencies dependenciesFrom(ProviderContainer &container);

    explicit GroupManagementNoticesViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~GroupManagementNoticesViewModel() override;

    void setToastSink(std::function<void(QString message)> toast) { m_deps.errorToast = std::move(toast); }
    // The first page, once.
    void start();
    // From the first page again (the refresh tick).
    void reload();
    // Forgets the marks of the earlier session and loads for the current one.
    void sessionChanged();
    // The next page, or the failed one again.
    void loadMore();
    [[nodiscard]] QCoro::Task<void> markRead(QString id);

    [[nodiscard]] PagedStore &store() const { return *m_store; }

protected:
    void showActionError(const QString &message) override;

private:
    void publish();
    [[nodiscard]] QCoro::Task<void> runMark(QString id, quint64 generation);

    Dependencies m_deps;
    PagedStore *m_store = nullptr;
    // Read times recorded after a successful mark, by notice id; shared with the store's loader.
    std::shared_ptr<QHash<QString, QString>> m_localReadTimes = std::make_shared<QHash<QString, QString>>();
    quint64 m_markGeneration = 0;
    bool m_marking = false;
};

Q_DECLARE_METATYPE(GroupManagementNotice)
