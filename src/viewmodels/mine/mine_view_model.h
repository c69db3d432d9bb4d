#pragma once

#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_profile.h"
#include "async/completer.h"
#include "platform/session/session_identity.h"
#include "providers/async_value.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "providers/state_holder.h"
#include "viewmodels/mine/mine_refresh_status_controller.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class MineRepository;
class ProviderContainer;

// The signed-in user's own profile for the whole app: loaded once per session identity (one retry of a transient
// first failure), refreshed in the foreground or background, saved by the profile editor and patched by the
// CoBo ID, creator application and account binding screens. Every accepted profile goes into the current-user
// record. Ordering rests on a load token (the last started request wins), a revision raised by every published
// save (an older refresh or save becomes stale) and the session identity captured at the start of each operation.
// One holder lives as long as the provider container; each build of its provider calls build() again.
class MineViewModel final : public StateHolder<AsyncValue<MineProfile>> {
    Q_OBJECT

public:
    // What one build of the provider works with.
    struct Build {
        SessionIdentity key;
        std::shared_ptr<MineRepository> repository;
        std::shared_ptr<MineAccountRepository> accountRepository;
    };

    explicit MineViewModel(ProviderContainer &container, QObject *parent = nullptr);

    // Starts loading for the build's identity; the state stays loading while that identity may not load.
    void build(Build build);
    // The build's configuration is over: results of its work are no longer applied.
    void dispose() { m_disposed = true; }
    // The outcome of the latest build (a build overtaken by a refresh or save answers with that newer result).
    [[nodiscard]] QCoro::Task<MineProfile> future() const;

    // Never fails: a failure keeps a shown profile (and says so in the foreground) or becomes the error state.
    [[nodiscard]] QCoro::Task<void> refresh(bool background = false);
    // Saves the editable values and shows the server's profile; a failure is rethrown with the shown profile kept.
    [[nodiscard]] QCoro::Task<void> updateProfileDetails(MineProfileUpdate update);
    void applyCoboId(const QString &coboId, qint64 profileVersion, const SessionIdentity &key);
    void applyCreatorApplication(const MineCreatorApplication &application);
    void applyConfirmedProviderBinding(const QString &provider, const SessionIdentity &key);

    static constexpr const char16_t *kLoadSessionEnded = u"资料加载会话已结束";
    static constexpr const char16_t *kRequestSuperseded = u"资料请求已被替代";
    static constexpr const char16_t *kProfileAccountMismatch = u"个人资料账号不匹配，请重新加载";

private:
    [[nodiscard]] SessionIdentity currentKey() const;
    [[nodiscard]] bool isCurrent(const SessionIdentity &key) const;
    [[nodiscard]] bool canLoad(const SessionIdentity &key) const;
    void requireLoadSession(const SessionIdentity &key) const;
    void requireCurrentRequest(const SessionIdentity &key, quint64 token) const;
    [[nodiscard]] std::optional<MineProfile> shownProfile() const { return state().maybeValue(); }

    [[nodiscard]] QCoro::Task<void> runBuild(
        quint64 generation, SessionIdentity key, quint64 token, Completer<MineProfile> done);
    [[nodiscard]] QCoro::Task<MineProfile> fetchInitialProfile(SessionIdentity key, quint64 token);
    [[nodiscard]] QCoro::Task<MineProfile> fetchDisplayProfile();

    [[nodiscard]] MineProfile withConfirmedProviderBindings(MineProfile profile, const SessionIdentity &key) const;
    void resetConfirmedBindingsForSession(const SessionIdentity &key);
    [[nodiscard]] MineProfile preferNewerProfile(MineProfile profile) const;
    // False when the profile belongs to another account than the key's, and so was not published.
    bool publishSavedProfile(const MineProfile &profile, const SessionIdentity &key);
    void cacheCurrentUser(const MineProfile &profile) const;
    quint64 replaceLoadToken() { return ++m_loadToken; }

    [[nodiscard]] bool refreshStatusIsRefreshing() const;
    void refreshStatusSucceed() const;
    void refreshStatusFinish() const;

    ProviderContainer *m_container;
    std::shared_ptr<MineRepository> m_repository;
    std::shared_ptr<MineAccountRepository> m_accountRepository;
    quint64 m_loadToken = 0;
    quint64 m_buildGeneration = 0;
    std::optional<SessionIdentity> m_lastBuildKey;
    // The last refresh in flight or the last saved profile, and the identity it belongs to.
    std::optional<Completer<MineProfile>> m_pending;
    std::optional<SessionIdentity> m_pendingKey;
    quint64 m_revision = 0;
    // Sign-in providers bound on this device during m_bindingsKey, in the order they were confirmed.
    QStringList m_confirmedBindings;
    std::optional<SessionIdentity> m_bindingsKey;
    bool m_disposed = false;
    Completer<MineProfile> m_buildDone;
};

class Clock;

// The session identity the own profile belongs to: the session identity provider itself.
extern const Provider<SessionIdentity> &mineSessionKeyProvider;
// The system clock; tests move the retry wait with a fake one.
extern const Provider<Clock *> mineClockProvider;
// Kept alive. Builds again when the session identity, the authenticated flag, the next step, the termination
// barrier or a repository provider changes; the holder stays the same, and its state stays loading while the user
// is signed out, onboarding or a session ends. `read(mineViewModelProvider.notifier())` is the holder.
extern const NotifierProvider<MineViewModel> mineViewModelProvider;
// Kept alive; a new controller, not refreshing, for every session identity.
extern const NotifierProvider<MineRefreshStatusController> mineRefreshStatusProvider;
