#include "viewmodels/post/post_list_actions.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/post/post_interaction_providers.h"
#include "utils/action_guard.h"

#include <QPointer>

#include <cmath>

struct PostListActions::Guards final {
    Guards(std::chrono::milliseconds interval, const ActionGuard::TimeSource &now)
        : comment(interval, now)
        , share(interval, now)
    {
    }

    ActionGuard comment;
    ActionGuard share;
};

PostListActions::PostListActions(ProviderContainer &container, PostListActionsHost host, QObject *parent)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        ActionGuard::kDefaultInterval, {}, parent)
    , m_container(container)
    , m_host(std::move(host))
{
    m_container.listen(
        this, postInteractionCoordinatorProvider,
        [this](const PostInteractionState &interactions) {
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

QString PostListActions::countText(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    const double tens = double(count) / 10000.0;
    if (count < 100000)
        return QString::number(tens, 'f', 1) + QStringLiteral("万");
    return QString::number(std::llround(tens)) + QStringLiteral("万");
}

std::shared_ptr<PostListActions::Guards> PostListActions::guardsOf(qint64 postId)
{
    std::shared_ptr<Guards> &guards = m_guards[postId];
    if (!guards)
        guards = std::make_shared<Guards>(kGuardInterval, m_guardTime);
    return guards;
}

void PostListActions::showActionError(const QString &message)
{
    if (m_host.toast)
        m_host.toast(message, true);
}

QCoro::Task<void> PostListActions::toggleLike(FeedPost post)
{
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
    // The guards outlive a list that closes while its sheet is open.
    const std::shared_ptr<Guards> guards = guardsOf(postId);
    auto show = m_host.showComments;
    auto running = guards->comment.run([show, postId]() -> QCoro::Task<void> {
        if (show) {
            auto showing = show(postId);
            co_await std::move(showing);
        }
    });
    co_await std::move(running);
}

QCoro::Task<void> PostListActions::share(qint64 postId)
{
    const std::shared_ptr<Guards> guards = guardsOf(postId);
    const QPointer<PostListActions> self(this);
    auto running = guards->share.run([self, postId]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        if (!self->canShare()) {
            if (self->m_host.toast)
                self->m_host.toast(kShareUnsupportedText, false);
            co_return;
        }
        if (auto show = self->m_host.showShare) {
            auto showing = show(postId);
            co_await std::move(showing);
        }
    });
    co_await std::move(running);
}
