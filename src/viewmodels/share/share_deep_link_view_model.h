#pragma once

#include "platform/session/session_state.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class PendingShareLink;
class ProviderContainer;
class ShareRepository;

// The empty marker a share link hands to the target screen it opens.
struct ShareDeepLinkRouteContext final {
    friend bool operator==(const ShareDeepLinkRouteContext &, const ShareDeepLinkRouteContext &) = default;
};
Q_DECLARE_METATYPE(ShareDeepLinkRouteContext)

// What the share link's screen shows: whether a resolution failed (set by a failed resolution; a retry keeps it
// shown until it fails again or leaves the page).
struct ShareDeepLinkState final {
    bool failed = false;

    friend bool operator==(const ShareDeepLinkState &, const ShareDeepLinkState &) = default;
};

// Resolves the token of a share link ("/s/<token>") and replaces the link's screen with its target's. Signed
// out, it remembers the token for after sign-in and goes to "/login". Every failure looks the same.
class ShareDeepLinkViewModel final : public ScreenStateHolder<ShareDeepLinkState> {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<ShareRepository> repository;
        std::function<SessionState()> session;
        std::shared_ptr<PendingShareLink> pendingShareLink;
        // A go (replaces the stack) and a replace of the current route.
        std::function<void(const QString &location)> go;
        std::function<void(const QString &location, const QVariant &extra)> replace;

        // The repository and the session of the container; the route fills in the rest.
        [[nodiscard]] static Dependencies fromContainer(ProviderContainer &container);
    };

    ShareDeepLinkViewModel(QString shareToken, Dependencies dependencies, QObject *parent = nullptr);

    [[nodiscard]] const QString &shareToken() const { return m_shareToken; }
    [[nodiscard]] bool failed() const { return state().failed; }

    // One resolution; each call starts another, also while one runs: the first that succeeds leaves.
    QCoro::Task<void> resolve();

    // The target's screen, or a format error "unsupported share target".
    [[nodiscard]] static QString targetPath(const QString &type, qint64 id);

protected:
    // Every failure shows the same text: the page's "内容暂不可用".
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> resolveBody(ScreenAction &action);

    QString m_shareToken;
    Dependencies m_deps;
};
