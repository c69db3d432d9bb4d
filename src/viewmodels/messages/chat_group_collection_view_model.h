#pragma once

#include "models/chat/chat_group_summary.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ChatGroupRepository;
class GroupSummaryCache;
class PagedCollection;
class ProviderContainer;
struct PagedItem;

// Which groups a collection lists; the name keys the cached copy.
enum class ChatGroupCollectionScope { joined, managed, recommended };

struct ChatGroupCollectionState final {
    // The recommended groups whose join runs.
    QSet<qint64> joining;

    friend bool operator==(const ChatGroupCollectionState &, const ChatGroupCollectionState &) = default;
};

// The holder behind a chat group collection (the groups tab's three lists, the mine page's joined groups): it
// makes the paged collection of the account and the list, fetches the active groups (skipping pages that hold
// none, at most 9 requests) or the recommendations, keeps the first page in the account's group summary cache,
// lays refreshed summaries and the user's remarks over the rows, filters by the search text and joins a
// recommended group, one join per group at a time.
class ChatGroupCollectionViewModel final : public ScreenStateHolder<ChatGroupCollectionState> {
    Q_OBJECT

public:
    static constexpr int kPageLimit = 50;
    static constexpr int kMaxExtraPages = 8;

    struct Dependencies {
        std::function<std::shared_ptr<ChatGroupRepository>()> repository;
        std::function<std::shared_ptr<GroupSummaryCache>()> cache;
        std::function<SessionIdentity()> sessionIdentity;
        std::function<bool()> authenticated;
        std::function<bool()> terminationRaised;
        std::function<QHash<QString, ChatGroupSummary>()> refreshes;
        // Removes the refreshed summary of that chat group id while the store still holds `expected`.
        std::function<void(const QString &imGroupId, const ChatGroupSummary &expected)> removeRefresh;
        std::function<QHash<QString, QString>()> remarks;
        std::function<QCoro::Task<void>()> refreshRemarks;
        // A foreground refresh of the groups tab.
        std::function<void()> requestGroupsTabRefresh;
    };

    static inline const QString kJoinRefused = QStringLiteral("暂时无法加入该群");
    static inline const QString kJoinFailed = QStringLiteral("操作失败，请稍后重试");
    static inline const QString kJoinPending = QStringLiteral("申请已提交");
    static inline const QString kJoinActive = QStringLiteral("已加入群聊");

    ChatGroupCollectionViewModel(ChatGroupCollectionScope scope, Dependencies dependencies, QObject *parent = nullptr);
    ~ChatGroupCollectionViewModel() override;

    // The dependencies read from the app's providers.
    [[nodiscard]] static Dependencies fromContainer(ProviderContainer &container);

    [[nodiscard]] static QString scopeName(ChatGroupCollectionScope scope);
    [[nodiscard]] ChatGroupCollectionScope scope() const { return m_scope; }
    [[nodiscard]] bool recommended() const { return m_scope == ChatGroupCollectionScope::recommended; }

    // The collection of the current account and this list; a new one (loading from scratch) after the session
    // identity changed. Starts it on first use.
    [[nodiscard]] std::shared_ptr<PagedCollection> collection();
    // Called when the session identity may have changed; true when the collection was replaced.
    bool syncSessionIdentity();

    // Fetches one page of the active groups as the list shows them (see the class comment).
    [[nodiscard]] QCoro::Task<CursorPage<ChatGroupSummary>> fetchActiveGroups(std::optional<QString> cursor);

    // The row's summary: the refreshed one of its chat group when there is one.
    [[nodiscard]] ChatGroupSummary shown(const ChatGroupSummary &item) const;
    // The user's remark of the row's group; none in the recommended list.
    [[nodiscard]] std::optional<QString> remarkOf(const ChatGroupSummary &shownItem) const;
    // The search over loaded rows: a remark or, else, the name containing the trimmed, lower-cased text.
    [[nodiscard]] bool matches(const ChatGroupSummary &item, const QString &query) const;
    [[nodiscard]] std::function<bool(const PagedItem &)> filterFor(const QString &query) const;

    // Joins a recommended group, unless its join runs or started less than 500 ms ago.
    [[nodiscard]] QCoro::Task<void> join(qint64 groupId);
    [[nodiscard]] QSet<qint64> joining() const { return state().joining; }

    [[nodiscard]] static QString imGroupIdOf(const ChatGroupSummary &summary);

Q_SIGNALS:
    // A toast for the user: success or error.
    void notice(const QString &message, bool success);
    void joiningChanged();
    void collectionReplaced();

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] std::shared_ptr<PagedCollection> makeCollection();
    [[nodiscard]] bool canCache(const SessionIdentity &builtFor) const;
    void setJoining(qint64 groupId, bool joining);

    ChatGroupCollectionScope m_scope;
    Dependencies m_dependencies;
    SessionIdentity m_identity;
    std::shared_ptr<PagedCollection> m_collection;
};
