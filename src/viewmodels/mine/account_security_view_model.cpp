/*
 * Gathers what several shared providers hold into one state for the account and security page, and
 * starts the page's actions. A change in a listened provider runs readShared, which rebuilds the
 * state from all of them. Actions go to the notifiers behind those providers, so their effects
 * come back through the same listeners rather than by direct writes. Messages to the user travel
 * in the state as a toast text with a serial number.
 */
#include "viewmodels/mine/account_security_view_model.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "services/auth/third_party_auth_capabilities.h"
#include "services/auth/third_party_auth_providers.h"
#include "services/contacts/friend_contact_providers.h"
#include "stores/auth/session_termination_coordinator.h"
#include "viewmodels/mine/mine_account_providers.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QSet>

namespace {

// The key is compared with the profile's bound providers and with both capability lists, so it
// must match their spelling exactly.
struct OutsideSignInProvider {
    const char16_t *title;
    const char *key;
    bool mayBeUnavailable;
};

// The rows appear in this order.
constexpr OutsideSignInProvider kOutsideSignInProviders[] = {
    { u"微信", "weixin", true },
    { u"Apple ID", "apple", false },
    { u"抖音", "douyin", true },
};

} // namespace

QList<OutsideAccountRow> AccountSecurityState::outsideAccounts() const
{
    QList<OutsideAccountRow> rows;
    if (!outsideRowsShown)
        return rows;
    // Without "apple" among the sign-in providers (this build's empty set) nothing probes the installed
    // applications: availability is {"apple"} and no key can be bound here.
    const bool supports = loginProviders.contains(QStringLiteral("apple"));
    const QSet<QString> availability { QStringLiteral("apple") };
    // Without a loaded profile no row counts as bound.
    const QStringList bound = profile.hasValue() ? profile.maybeValue()->authProviders : QStringList();
    for (const OutsideSignInProvider &provider : kOutsideSignInProviders) {
        OutsideAccountRow row;
        row.title = QString::fromUtf16(provider.title);
        row.key = QString::fromLatin1(provider.key);
        row.bound = bound.contains(row.key);
        const bool binding = bindingProviders.contains(row.key);
        row.available = binding && (!supports || availability.contains(row.key));
        // With both capability lists empty, available and bindingUnavailable are both false. With
        // "apple" as login provider and "apple" and "weixin" as binding providers, the apple row
        // is available, while the weixin row is not in availability and becomes
        // bindingUnavailable.
        row.bindingUnavailable = provider.mayBeUnavailable && supports && !(binding && availability.contains(row.key));
        rows.append(row);
    }
    return rows;
}

QString AccountSecurityState::visibilityText() const
{
    // The value is tested first, so it wins over an error; the loading text is left for the case
    // with neither.
    if (visibility.hasValue())
        return PostVisibilities::label(*visibility.maybeValue());
    return visibility.hasError() ? QStringLiteral("读取失败") : QStringLiteral("加载中…");
}

AccountSecurityViewModel::AccountSecurityViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    // The generic lambda fits all four listeners although their value types differ; the delivered
    // value is ignored because readShared reads each provider itself.
    const auto update = [this](const auto &...) { readShared(); };
    m_container.listen(this, mineViewModelProvider, update);
    m_container.listen(this, postVisibilityViewModelProvider, update);
    m_container.listen(this, sessionTerminationCoordinatorProvider, update);
    m_container.listen(this, sessionTerminationBarrierProvider, update);
    // Fills the state at once instead of waiting for a first change.
    readShared();
}

AccountSecurityViewModel::~AccountSecurityViewModel() = default;

void AccountSecurityViewModel::readShared()
{
    // Starting from the current state keeps the toast and its serial, which no provider supplies.
    AccountSecurityState next = state();
    next.profile = m_container.read(mineViewModelProvider);
    next.visibility = m_container.read(postVisibilityViewModelProvider);
    next.terminating = m_container.read(sessionTerminationCoordinatorProvider).running;
    next.barrierRaised = m_container.read(sessionTerminationBarrierProvider);
    // The capabilities and the contact matching flag have no listener here; they are picked up
    // whenever one of the four listened providers changes.
    const ThirdPartyAuthCapabilities capabilities = m_container.read(thirdPartyAuthCapabilitiesProvider);
    next.outsideRowsShown = capabilities.providerRowsShown;
    next.loginProviders = capabilities.loginProviders;
    next.bindingProviders = capabilities.bindingProviders;
    next.contactDiscoveryShown = m_container.read(friendContactMatchingAvailableProvider);
    setState(std::move(next));
}

void AccountSecurityViewModel::showActionError(const QString &message)
{
    showToast(message);
}

void AccountSecurityViewModel::showToast(const QString &message)
{
    AccountSecurityState next = state();
    next.toast = message;
    // The serial takes part in the state's comparison, so showing the same text twice still gives
    // a different state.
    ++next.toastSerial;
    setState(std::move(next));
}

void AccountSecurityViewModel::retryProfile()
{
    // Nothing waits for the refresh; its outcome reaches the page through the listener on the same
    // provider.
    fireAndForget(m_container.read(mineViewModelProvider.notifier())->refresh());
}

void AccountSecurityViewModel::tapPhone()
{
    showToast(QString::fromUtf16(kPhoneRebindClosed));
}

void AccountSecurityViewModel::tapOutsideAccount(const OutsideAccountRow &row)
{
    if (state().barrierRaised || (!row.bound && row.bindingUnavailable))
        return;
    const QString alreadyBound = row.title + QStringLiteral("已绑定，暂不支持解绑或换绑");
    // This must come before the test of available: a row that is bindingUnavailable is never
    // available, so a bound one would otherwise get the text about managing it elsewhere.
    if (row.bound && row.bindingUnavailable)
        showToast(alreadyBound);
    else if (!row.available)
        showToast(row.key == QLatin1String("apple") ? QStringLiteral("Apple ID 绑定入口暂未开放")
                                                     : QStringLiteral("请在 Android 客户端中管理") + row.title + QStringLiteral("绑定"));
    else if (row.bound)
        showToast(alreadyBound);
    // An unbound, available row would start a binding; this build's empty capability set never offers one.
}

QCoro::Task<void> AccountSecurityViewModel::savePostVisibility(PostVisibility visibility)
{
    const std::optional<PostVisibility> current = state().visibility.maybeValue();
    // Also returns while no visibility has been read yet, as there is nothing to compare the
    // choice with.
    if (!current || *current == visibility)
        co_return;
    auto running = runAction(
        [this, visibility](ScreenAction &action) -> QCoro::Task<void> {
            const auto holder = m_container.read(postVisibilityViewModelProvider.notifier());
            // A failed save throws here, which skips the success toast and leaves the message to
            // runAction's failure text.
            co_await action.wait(holder->save(visibility));
            showToast(QString::fromUtf16(kVisibilitySaved));
        },
        QString::fromUtf16(kVisibilityFailed));
    (void)co_await std::move(running);
}

QCoro::Task<void> AccountSecurityViewModel::logout()
{
    const auto coordinator = m_container.read(sessionTerminationCoordinatorProvider.notifier());
    auto ending = coordinator->terminate();
    (void)co_await std::move(ending);
}

QCoro::Task<void> AccountSecurityViewModel::endCancelledSession()
{
    const auto coordinator = m_container.read(sessionTerminationCoordinatorProvider.notifier());
    SessionTerminationOptions options;
    // This option is the one difference from logout(), which calls terminate with its defaults.
    options.serverAlreadyConfirmed = true;
    auto ending = coordinator->terminate(options);
    (void)co_await std::move(ending);
}
