#pragma once

#include "api/community/community_summary.h"
#include "api/creator/creator_summary.h"
#include "api/feed/feed_post.h"
#include "api/search/search_scope.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CommunityRepository;
class CreatorRepository;
class PagedStore;
class ProviderContainer;
class SearchResultsRepository;

// One row of a results tab: a section header of the combined tab, a creator, a post or a community.
struct SearchResultRow final {
    enum class Kind { CreatorsHeader, Creator, ContentsHeader, Content, Community };
    Kind kind = Kind::Content;
    CreatorSummary creator;
    FeedPost post;
    CommunitySummary community;

    // Unique within a tab: a repeated id keeps its first place and takes its latest content.
    [[nodiscard]] QString key() const;
};

struct SearchResultsTabState final {
    QString keyword; // trimmed
    SearchScope scope = SearchScope::All;
    // Communities whose join runs.
    QSet<qint64> joining;
    // The last snack bar text, told apart from the one before by its serial.
    QString snack;
    quint64 snackSerial = 0;

    friend bool operator==(const SearchResultsTabState &, const SearchResultsTabState &) = default;
};

// One tab of the results page: the results of its scope for the keyword, paged by the cursor of the page the
// scope shows (the contents for the combined tab, whose creators stay those of the first answer), and follow
// and join in place. Follows and joins change only this tab's rows. A new keyword drops the rows and loads
// afresh; answers of the old keyword are never applied.
class SearchResultsTabViewModel final : public ScreenStateHolder<SearchResultsTabState> {
    Q_OBJECT

public:
    static inline const QString kFollowFailed = QStringLiteral("关注操作失败");
    static inline const QString kJoinFailed = QStringLiteral("加入社区失败");

    // The container must outlive the holder.
    SearchResultsTabViewModel(ProviderContainer &container, QString keyword, SearchScope scope);
    ~SearchResultsTabViewModel() override;

    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }
    // Takes another keyword: a new store (storeReplaced) that loads at once.
    void setKeyword(const QString &keyword);
    // Loads the first page again, keeping the rows meanwhile.
    [[nodiscard]] QCoro::Task<void> reload();
    // Follows or unfollows the creator of this tab's rows; a second tap within 500 ms or while one runs is skipped.
    [[nodiscard]] QCoro::Task<void> toggleFollow(qint64 creatorId);
    // Joins the community; nothing when joined already or while its join runs.
    [[nodiscard]] QCoro::Task<void> join(qint64 communityId);

Q_SIGNALS:
    void storeReplaced();

protected:
    void showActionError(const QString &message) override;

private:
    void makeStore();
    [[nodiscard]] const SearchResultRow *rowOf(SearchResultRow::Kind kind, qint64 id) const;
    void snack(const QString &text);

    std::shared_ptr<SearchResultsRepository> m_results;
    std::shared_ptr<CreatorRepository> m_creators;
    std::shared_ptr<CommunityRepository> m_communities;
    SessionIdentity m_session;
    std::shared_ptr<PagedStore> m_store;
};
