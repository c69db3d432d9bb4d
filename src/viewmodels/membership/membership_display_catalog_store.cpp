/*
 * Reads the membership display prices through an injected load function and keeps the last good
 * catalog beside the last error. refresh() publishes the loading flag and starts read(), which
 * settles the state and then completes the future its callers share. message() and matchesPrice()
 * derive their answers from that state. The provider near the end binds each store to a session
 * identity, network client and repository, and disposes the store when it is replaced.
 */
#include "viewmodels/membership/membership_display_catalog_store.h"

#include "api/client/network_client_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <QPointer>

MembershipDisplayCatalogStore::MembershipDisplayCatalogStore(Load load, std::function<bool()> isCurrent)
    : m_load(std::move(load))
    , m_isCurrent(std::move(isCurrent))
{
}

// Releases callers still waiting on refresh() when the store goes away in the middle of a read.
MembershipDisplayCatalogStore::~MembershipDisplayCatalogStore()
{
    if (m_inFlight)
        m_inFlight->complete();
}

bool MembershipDisplayCatalogStore::isCurrent() const
{
    // Without an m_isCurrent function the store stays current until dispose() is called.
    return !m_disposed && (!m_isCurrent || m_isCurrent());
}

void MembershipDisplayCatalogStore::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> MembershipDisplayCatalogStore::refresh()
{
    if (!isCurrent()) {
        Completer<void> done;
        done.complete();
        return done.future();
    }
    if (m_inFlight)
        return m_inFlight->future();
    Completer<void> done;
    // Set before the loading state is published, so a listener that calls refresh() in response
    // joins this read instead of starting a second one.
    m_inFlight = done;
    MembershipDisplayCatalogState next = state();
    next.loading = true;
    setState(std::move(next));
    fireAndForget(read(done));
    return done.future();
}

QCoro::Task<void> MembershipDisplayCatalogStore::read(Completer<void> done)
{
    const QPointer<MembershipDisplayCatalogStore> self(this);
    std::optional<MembershipDisplayCatalog> loaded;
    std::shared_ptr<const ApiException> failure;
    try {
        // The copy lives in the coroutine frame, so the function outlasts the store if that is
        // destroyed during the await.
        const auto load = m_load;
        auto loading = load();
        loaded = co_await std::move(loading);
    } catch (const ApiException &error) {
        failure = std::make_shared<const ApiException>(error);
    } catch (...) {
        failure = std::make_shared<const ApiException>(
            ApiExceptionType::unknown, QStringLiteral("会员价格读取失败，请重新获取"));
    }
    // The store may have been destroyed while the load was awaited. From here only the completer,
    // held by the coroutine itself, may be used.
    if (!self) {
        done.complete();
        co_return;
    }
    // Cleared before setState(), because matchesPrice() refuses prices while a read is in flight
    // and refresh() would join the finished one.
    m_inFlight.reset();
    if (isCurrent()) {
        MembershipDisplayCatalogState next = state();
        next.loading = false;
        if (loaded) {
            next.catalog = std::move(loaded);
            next.error.reset();
        } else {
            // Only the error is replaced; the catalog copied from the old state stays, and
            // message() words the failure accordingly.
            next.error = std::move(failure);
        }
        setState(std::move(next));
    }
    done.complete();
}

// The order of the tests decides the text. Status 401 with code 40101 reports an expired login,
// while 401 with no code and another type says only that the login cannot be confirmed for now.
std::optional<QString> MembershipDisplayCatalogStore::failureReason(const ApiException &error)
{
    const ApiExceptionType type = error.type();
    // A missing code or status becomes 0, which matches none of the tests below.
    const qint64 code = error.code().value_or(0);
    const int status = error.statusCode().value_or(0);
    if (type == ApiExceptionType::unauthorized || code == 40101 || code == 40102)
        return QStringLiteral("登录状态已失效，请重新登录");
    if (status == 401)
        return QStringLiteral("登录状态暂时无法确认，请稍后重试");
    if (status == 404)
        return QStringLiteral("价格服务接口暂不可用");
    // Comes before the switch on purpose of precedence: an invalidResponse with status 503 is
    // reported as an unavailable service, not as a malformed response.
    if (type == ApiExceptionType::server || status >= 500 || code == 50001 || code == 50304)
        return QStringLiteral("价格服务暂不可用");
    switch (type) {
    case ApiExceptionType::invalidResponse:
        return QStringLiteral("价格响应格式异常");
    case ApiExceptionType::connection:
        return QStringLiteral("网络连接失败，请检查网络设置");
    case ApiExceptionType::timeout:
        return QStringLiteral("网络请求超时");
    case ApiExceptionType::badCertificate:
        return QStringLiteral("网络连接安全校验失败");
    default:
        return std::nullopt;
    }
}

// Missing prices are mentioned only when there is no error. With a held catalog and a 404, the
// text says the refresh failed and older prices are shown, followed by "；" and the reason.
std::optional<QString> MembershipDisplayCatalogStore::message() const
{
    const MembershipDisplayCatalogState &held = state();
    if (!held.error) {
        if (held.catalog && held.catalog->hasMissingPrices())
            return QStringLiteral("部分会员周期价格暂不可用，请重新获取");
        return std::nullopt;
    }
    const QString base = held.catalog ? QStringLiteral("会员价格刷新失败，当前显示上次获取的价格，请重新获取")
                                      : QStringLiteral("会员价格读取失败，请重新获取");
    if (const std::optional<QString> reason = failureReason(*held.error))
        return base + QStringLiteral("；") + *reason;
    return base;
}

bool MembershipDisplayCatalogStore::matchesPrice(
    const QString &code, const QString &revision, const std::optional<MembershipMoney> &price) const
{
    const MembershipDisplayCatalogState &held = state();
    // A price can still be on screen and yet not match: a running read, a failed last read or
    // another catalog revision each rule it out.
    if (!isCurrent() || m_inFlight || held.error || !held.catalog || held.catalog->catalogRevision != revision || !price)
        return false;
    const std::optional<MembershipMoney> shown = held.catalog->priceFor(code);
    return shown && shown->minorUnits == price->minorUnits && shown->currency == price->currency;
}

// Splits minor units by 100 and pads the remainder to two digits: 1205 gives 12 and 5, shown as
// "12.05".
QString MembershipDisplayCatalogStore::priceText(const MembershipMoney &price)
{
    return QStringLiteral("%1 %2.%3")
        .arg(price.currency)
        .arg(price.minorUnits / 100)
        .arg(price.minorUnits % 100, 2, 10, QLatin1Char('0'));
}

const NotifierProvider<MembershipDisplayCatalogStore> membershipDisplayCatalogStoreProvider(
    "membershipDisplayCatalogStoreProvider", [](Ref &ref) {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const std::shared_ptr<MembershipDisplayCatalogRepository> repository
            = ref.watch(membershipDisplayCatalogRepositoryProvider);
        const std::function<bool(ProviderContainer &)> sameClient = watchNetworkClientIdentity(ref);
        const Ref self = ref;
        // Evaluated at each call against the container's present values. mounted() is tested
        // first, so the container is not asked for once the provider element is gone.
        auto isCurrent = [self, identity, sameClient] {
            if (!self.mounted())
                return false;
            ProviderContainer &container = self.container();
            return container.read(sessionIdentityProvider) == identity && sameClient(container);
        };
        auto load = [repository] { return repository->load(); };
        auto store = std::make_shared<MembershipDisplayCatalogStore>(std::move(load), std::move(isCurrent));
        // The weak pointer keeps the dispose hook from extending the store's life.
        ref.onDispose([weak = std::weak_ptr<MembershipDisplayCatalogStore>(store)] {
            if (const auto gone = weak.lock())
                gone->dispose();
        });
        return store;
    });

// Always yields an empty map; watching the identity only makes it run again when the session
// changes.
const AsyncProvider<QHash<QString, QString>> appleDisplayProductsProvider(
    "appleDisplayProductsProvider", [](Ref ref) -> QCoro::Task<QHash<QString, QString>> {
        (void)ref.watch(sessionIdentityProvider);
        co_return QHash<QString, QString> {};
    });
