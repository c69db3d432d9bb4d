/*
 * Turns the token of a share link into a screen. With no one signed in, the token is set aside and
 * the app goes to sign-in; otherwise the token is resolved to a type and an id, these to a path,
 * and the link's screen is replaced by it. An unsupported type throws inside the same action as
 * the request, so both kinds of failure end in the one failed state.
 */
#include "viewmodels/share/share_deep_link_view_model.h"

#include "api/share/share_repository.h"
#include "api/share/share_repository_providers.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/navigation/pending_share_link.h"
#include "utils/json_format_error.h"

#include <chrono>

ShareDeepLinkViewModel::Dependencies ShareDeepLinkViewModel::Dependencies::fromContainer(ProviderContainer &container)
{
    // The closure keeps this pointer, so the container must outlive the dependencies. The members
    // not set here must be filled in before resolve(), which uses them unchecked.
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = providers->read(shareRepositoryProvider);
    deps.session = [providers] { return providers->read(sessionStoreProvider); };
    return deps;
}

ShareDeepLinkViewModel::ShareDeepLinkViewModel(QString shareToken, Dependencies dependencies, QObject *parent)
    // The page goes with its router when the session identity changes; an answer for another identity is dropped.
    : ScreenStateHolder(ShareDeepLinkState {},
        [session = dependencies.session] { return SessionIdentity::of(session()); }, std::chrono::milliseconds(0), {},
        parent)
    , m_shareToken(std::move(shareToken))
    , m_deps(std::move(dependencies))
{
}

QString ShareDeepLinkViewModel::targetPath(const QString &type, qint64 id)
{
    // The match is exact and case-sensitive: "post" with 12 gives the post path of 12, while
    // "Post" throws.
    if (type == QLatin1String("post"))
        return AppRoutes::postDetailPath(id);
    if (type == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(id);
    if (type == QLatin1String("community"))
        return AppRoutes::communityDetailPath(id);
    throw JsonFormatError("unsupported share target");
}

void ShareDeepLinkViewModel::showActionError(const QString &)
{
    setState(ShareDeepLinkState { true });
}

QCoro::Task<void> ShareDeepLinkViewModel::resolve()
{
    const SessionState session = m_deps.session();
    if (!session.isAuthenticated()) {
        // Stored before the move, because go replaces the stack this screen is on.
        m_deps.pendingShareLink->set(m_shareToken);
        m_deps.go(QStringLiteral("/login"));
        co_return;
    }
    m_deps.pendingShareLink->clear(m_shareToken);
    // Each call resolves on its own, also while another runs: the first that succeeds leaves.
    auto running = runSideAction([this](ScreenAction &action) { return resolveBody(action); });
    (void)co_await std::move(running);
}

QCoro::Task<void> ShareDeepLinkViewModel::resolveBody(ScreenAction &action)
{
    const std::shared_ptr<ShareRepository> repository = m_deps.repository;
    auto resolving = repository->resolveTarget(m_shareToken);
    const ShareTarget target = co_await action.wait(std::move(resolving));
    // Worked out before replace, so an unsupported type leaves this screen in place.
    const QString path = targetPath(target.type, target.id);
    m_deps.replace(path, QVariant::fromValue(ShareDeepLinkRouteContext {}));
}
