#include "viewmodels/share/share_deep_link_view_model.h"

#include "api/share/share_repository.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_identity.h"
#include "stores/navigation/pending_share_link.h"
#include "utils/json_format_error.h"

#include <QPointer>

ShareDeepLinkViewModel::ShareDeepLinkViewModel(QString shareToken, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_shareToken(std::move(shareToken))
    , m_deps(std::move(dependencies))
{
}

QString ShareDeepLinkViewModel::targetPath(const QString &type, qint64 id)
{
    if (type == QLatin1String("post"))
        return AppRoutes::postDetailPath(id);
    if (type == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(id);
    if (type == QLatin1String("community"))
        return AppRoutes::communityDetailPath(id);
    throw JsonFormatError("unsupported share target");
}

QCoro::Task<void> ShareDeepLinkViewModel::resolve()
{
    const SessionState session = m_deps.session();
    if (!session.isAuthenticated()) {
        m_deps.pendingShareLink->set(m_shareToken);
        m_deps.go(QStringLiteral("/login"));
        co_return;
    }
    m_deps.pendingShareLink->clear(m_shareToken);
    const SessionIdentity identity = SessionIdentity::of(session);
    const QPointer<ShareDeepLinkViewModel> self(this);
    // The page goes with its router when the session identity changes; an answer for another identity is dropped.
    const auto current = [self, identity] { return self && SessionIdentity::of(self->m_deps.session()) == identity; };
    const std::shared_ptr<ShareRepository> repository = m_deps.repository;
    QString path;
    try {
        auto resolving = repository->resolveTarget(m_shareToken);
        const ShareTarget target = co_await std::move(resolving);
        if (!current())
            co_return;
        path = targetPath(target.type, target.id);
    } catch (...) {
        if (!current())
            co_return;
        m_failed = true;
        Q_EMIT failedChanged();
        co_return;
    }
    m_deps.replace(path, QVariant::fromValue(ShareDeepLinkRouteContext {}));
}
