#pragma once

#include "api/profile/public_user_profile.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;
class PublicUserProfileRepository;

// What the public profile page shows: the profile (none while loading and after a failure), the switch to all
// posts, whether a further page exists and whether one loads. The posts themselves are the holder's paged store:
// the profile's first page, then each page appended.
struct PublicUserProfileViewState final {
    enum class Body { loading, error, content };

    Body body = Body::loading;
    std::optional<PublicUserProfile> profile;
    QString errorText;
    bool showAllPosts = false;
    bool loadingMore = false;
    bool hasMore = false;
    // Counts the loads that settled, so a view knows when the profile was read anew.
    quint64 revision = 0;
};

// The logic of another user's public profile at "/users/:user_id/profile". The first page of the posts comes
// with the profile; later pages only after the viewer asked for all posts. A refresh keeps the old content on
// screen until its answer is in, then shows the first page again; a failed page of posts says nothing and can
// be asked for again.
class PublicUserProfileViewModel final : public ScreenStateHolder<PublicUserProfileViewState> {
    Q_OBJECT

public:
    PublicUserProfileViewModel(std::shared_ptr<PublicUserProfileRepository> repository, qint64 userId,
        QObject *parent = nullptr);
    ~PublicUserProfileViewModel() override;
    // The holder of userId's profile read through the repository of container.
    [[nodiscard]] static std::shared_ptr<PublicUserProfileViewModel> forUser(ProviderContainer &container, qint64 userId);

    [[nodiscard]] qint64 userId() const { return m_userId; }
    [[nodiscard]] const std::shared_ptr<PagedStore> &posts() const { return m_posts; }

    // The first load; later calls load again like refresh().
    [[nodiscard]] QCoro::Task<void> load();
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> showAll();
    // Ignored without a profile, while a page loads or at the end of the posts.
    [[nodiscard]] QCoro::Task<void> loadMore();

    // Where a creator's profile goes instead: their creator page, naming this user when opened from a chat.
    [[nodiscard]] std::optional<QString> creatorLocation(bool fromChat) const;

protected:
    // Failed pages of posts are silent.
    void showActionError(const QString &message) override;

private:
    void settleFirstPage();

    std::shared_ptr<PublicUserProfileRepository> m_repository;
    const qint64 m_userId;
    // The profile of the last first page the store loaded.
    std::shared_ptr<std::optional<PublicUserProfile>> m_loaded;
    std::shared_ptr<PagedStore> m_posts;
    bool m_started = false;
};
