/*
 * Runs the like, comment and share actions for all rows of one post list. Two listeners copy the
 * interaction overlay and the share capability into the state the rows draw from; the handlers
 * change nothing in that state themselves. Each handler wraps its work in an action keyed by kind
 * and post id, so liking post 7 does not block sharing it or liking post 8.
 */
#include "viewmodels/post/post_list_actions.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/post/post_interaction_providers.h"

#include <QPointer>

#include <cmath>

PostListActions::PostListActions(ProviderContainer &container, PostListActionsHost host, QObject *parent)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        ActionGuard::kDefaultInterval, {}, parent)
    , m_container(container)
    , m_host(std::move(host))
{
    m_container.listen(
        this, postInteractionCoordinatorProvider,
        [this](const PostInteractionState &interactions) {
            // Each listener starts from the current state and replaces one field, so the other
            // listener's value survives.
            PostListActionsState next = state();
            next.interactions = interactions;
            setState(std::move(next));
        },
        true);
    m_container.listen(
        this, shareCapabilitiesProvider,
        [this](const ShareCapabilities &capabilities) {
            PostListActionsState next = state();
            next.canShare = capabilities.any();
            setState(std::move(next));
        },
        true);
}

PostListActions::~PostListActions() = default;

// For example 9999 stays "9999", 12345 gives "1.2万" and 125000 rounds to "13万". The branch is
// chosen before rounding, so 99999 still takes the one-decimal form and gives "10.0万".
QString PostListActions::countText(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    const double tens = double(count) / 10000.0;
    if (count < 100000)
        return QString::number(tens, 'f', 1) + QStringLiteral("万");
    return QString::number(std::llround(tens)) + QStringLiteral("万");
}

void PostListActions::showActionError(const QString &message)
{
    if (m_host.toast)
        m_host.toast(message, true);
}

QCoro::Task<void> PostListActions::toggleLike(FeedPost post)
{
    // The overlay also knows likes started on other screens, which this list's own action key
    // cannot see.
    if (isLikePending(post.id))
        co_return;
    auto running = runKeyedAction(QStringLiteral("like:%1").arg(post.id),
        [this, post](ScreenAction &action) -> QCoro::Task<void> {
            co_await action.wait(m_container.read(postInteractionCoordinatorProvider.notifier())->toggleLike(post));
        },
        kActionFailedText);
    (void)co_await std::move(running);
}

QCoro::Task<void> PostListActions::openComments(qint64 postId)
{
    // The host is copied: a list that closes while its sheet is open leaves the sheet's wait to itself.
    auto show = m_host.showComments;
    auto running = runKeyedAction(QStringLiteral("comments:%1").arg(postId), kGuardInterval,
        [show, postId](ScreenAction &) -> QCoro::Task<void> {
            if (show) {
                auto showing = show(postId);
                co_await std::move(showing);
            }
        });
    (void)co_await std::move(running);
}

QCoro::Task<void> PostListActions::share(qint64 postId)
{
    const QPointer<PostListActions> self(this);
    auto running = runKeyedAction(QStringLiteral("share:%1").arg(postId), kGuardInterval,
        [self, postId](ScreenAction &) -> QCoro::Task<void> {
            if (!self)
                co_return;
            // Checked inside the keyed action, so quick repeated taps do not stack up toasts
            // either.
            if (!self->canShare()) {
                if (self->m_host.toast)
                    self->m_host.toast(kShareUnsupportedText, false);
                co_return;
            }
            // Copied to a local, so the callback outlives the list while the sheet is open.
            if (auto show = self->m_host.showShare) {
                auto showing = show(postId);
                co_await std::move(showing);
            }
        });
    (void)co_await std::move(running);
}
