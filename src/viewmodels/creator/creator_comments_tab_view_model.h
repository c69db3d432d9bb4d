#pragma once

#include "api/mine/managed_comment.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CreatorCommentsViewModel;
class ProviderContainer;
struct SessionIdentity;

struct CreatorCommentsTabState final {
    // The signed-in user's numeric id, none when unknown.
    std::optional<qint64> ownUserId;
    // The moderation capability says new hides are open (loaded and true).
    bool hideOffered = false;

    friend bool operator==(const CreatorCommentsTabState &, const CreatorCommentsTabState &) = default;
};

// What one tab of the content management screen does besides its list: who the user is, whether other users'
// items may be hidden, and the two removals with what follows them (the post's screens read again, the toast).
// The list runs each removal as its one action; what follows one is told only while the account that asked for
// it is still signed in.
class CreatorCommentsTabViewModel final : public ScreenStateHolder<CreatorCommentsTabState> {
    Q_OBJECT

public:
    // The container and the list must outlive the holder.
    CreatorCommentsTabViewModel(ProviderContainer &container, std::shared_ptr<CreatorCommentsViewModel> list);
    ~CreatorCommentsTabViewModel() override;

    [[nodiscard]] const std::shared_ptr<CreatorCommentsViewModel> &list() const { return m_list; }
    // "帖子" or "评论".
    [[nodiscard]] QString noun() const;
    [[nodiscard]] bool isOwn(const ManagedComment &item) const;
    [[nodiscard]] bool removalOffered(const ManagedComment &item) const;

    // A toast to show: its text and whether it tells of a failure.
    struct Outcome final {
        QString text;
        bool failed = false;
    };
    // The author's own delete; the post's detail and comments read again whatever the result.
    [[nodiscard]] QCoro::Task<Outcome> deleteOwn(ManagedComment item);
    // Hides another user's item and hands it to the platform; on success the post's screens and the community's
    // posts read again.
    [[nodiscard]] QCoro::Task<Outcome> hide(ManagedComment item, QString reasonCode, std::optional<QString> note);

protected:
    // A removal's failure comes back as its outcome.
    void showActionError(const QString &) override { }

private:
    void readOwnUser();
    void publishCommentsChanged(qint64 postId);

    ProviderContainer &m_container;
    std::shared_ptr<CreatorCommentsViewModel> m_list;
};
