#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/creator/creator_detail_view_state.h"
#include "viewmodels/creator/creator_homepage_preview_draft.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ChatProfileFriendBarViewModel;
class CreatorDetailViewModel;
class ProviderContainer;
class RouteNavigator;
class UserRelationshipViewModel;

struct CreatorDetailPageArgs final {
    qint64 creatorId = 0;
    // The creator's user id as the opener knows it (a chat profile); none when absent or not a number.
    std::optional<qint64> chatUserId;
};

// What the creator page draws now.
struct CreatorDetailPageSnapshot final {
    enum class Body { loading, error, content };

    Body body = Body::loading;
    // The state as shown: the signed-in creator's own summary carries the current nickname and avatar.
    std::optional<CreatorDetailViewState> shown;
    bool isOwner = false;
    // The add-friend bar and the relationship menu are offered for this user.
    bool friendActions = false;
    std::optional<qint64> chatUserId;
    bool canShare = false;
    bool joiningCommunity = false;
};

// The logic of the creator page: which body it shows, the owner and friend-action rules, and every action of
// the page (follow, join or enter the community, refresh, opening posts, contact links and the direct chat).
// Toasts and pages go through the hooks; every step after a wait runs only while the page and the session it
// started in are still current. Joining the community and opening a post are keyed actions of the screen base,
// each one at a time.
class CreatorDetailPageState final : public ScreenStateHolder<CreatorDetailPageSnapshot> {
    Q_OBJECT

public:
    struct Hooks {
        std::function<RouteNavigator *()> navigator;
        std::function<void(const QString &message)> toast;
        // Opens the share sheet of this creator; completes when it closed.
        std::function<QCoro::Task<void>()> share;
    };

    CreatorDetailPageState(
        ProviderContainer &container, CreatorDetailPageArgs args, Hooks hooks = {}, QObject *parent = nullptr);
    ~CreatorDetailPageState() override;

    // The page that draws the holder hands in its toasts, navigation and share sheet once it stands.
    void setHooks(Hooks hooks);

    [[nodiscard]] const CreatorDetailPageSnapshot &snapshot() const { return state(); }
    [[nodiscard]] const CreatorDetailPageArgs &args() const { return m_args; }
    [[nodiscard]] CreatorDetailViewModel *viewModel() const { return m_viewModel.get(); }
    // A homepage preview: the unsaved settings are laid over the shown state; the page then offers no friend
    // actions and does not read again when the viewer comes back from a post.
    void setPreviewDraft(std::optional<CreatorHomepagePreviewDraft> draft);
    [[nodiscard]] const std::optional<CreatorHomepagePreviewDraft> &previewDraft() const { return m_previewDraft; }
    // The holders of the friend actions with the creator's chat user userId: the relationship menu and the
    // friend bar, which expects this creator behind the user.
    [[nodiscard]] std::shared_ptr<UserRelationshipViewModel> makeRelationship(qint64 userId) const;
    [[nodiscard]] std::shared_ptr<ChatProfileFriendBarViewModel> makeFriendBar(qint64 userId) const;

    [[nodiscard]] QCoro::Task<void> toggleFollow();
    // Join and open, or open, the entry community.
    [[nodiscard]] QCoro::Task<void> communityPressed();
    [[nodiscard]] QCoro::Task<void> refresh();
    // Opens the post and reads the page again when the viewer comes back.
    [[nodiscard]] QCoro::Task<void> openPost(qint64 postId);
    // Only an absolute http or https address with a host leaves the app.
    void openContact(const QString &text);
    void openCommunity(qint64 communityId);
    void publishInCommunity(qint64 communityId);
    void sendMessage();
    void editHomepage();
    [[nodiscard]] QCoro::Task<void> share();
    void loadMorePosts();
    void loadMoreCommunityPosts();
    // Near the end of a tab's list: pages on unless that list's last next page failed.
    void nearEnd(int tab);

protected:
    // A failed action without a handler of its own: its toast.
    void showActionError(const QString &message) override;

private:
    void update();
    void push(const QString &location);
    [[nodiscard]] bool sessionIsCurrent(const SessionIdentity &session) const;

    ProviderContainer &m_container;
    CreatorDetailPageArgs m_args;
    Hooks m_hooks;
    std::shared_ptr<CreatorDetailViewModel> m_viewModel;
    bool m_joiningCommunity = false;
    // The page's own reload after joining keeps the content on screen.
    bool m_joinReload = false;
    std::optional<SessionIdentity> m_postReturnSession;
    std::optional<CreatorHomepagePreviewDraft> m_previewDraft;
};
