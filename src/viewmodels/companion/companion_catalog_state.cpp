/*
 * Follows the companion status, the product list and the command runner in the container and folds
 * them into one view, which recompute rebuilds whole on each change. Where a reserve button leads
 * is derived from that view, so a product has no target until the status has been read and is
 * open. The reloads do not touch the view themselves: they invalidate a provider or publish a
 * stale change, and new values come in through the listeners set up in the constructor.
 */
#include "viewmodels/companion/companion_catalog_state.h"

#include "api/companion/companion_status_providers.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_providers.h"

#include <QPointer>
#include <QUrl>

namespace {

std::optional<QString> catalogRequoteId(std::optional<QString> id)
{
    // Only the test trims: " 7 " passes and keeps its spaces, while "  " becomes none.
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id;
}

} // namespace

CompanionCatalogState::CompanionCatalogState(ProviderContainer &container, std::optional<QString> requoteBookingId)
    : ScreenStateHolder(CompanionCatalogView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_requoteBookingId(catalogRequoteId(std::move(requoteBookingId)))
{
    m_status = m_container.listen(companionStatusProvider, [this](const AsyncValue<CompanionStatus> &) { recompute(); });
    m_products = m_container.listen(
        companionProductsProvider, [this](const AsyncValue<CompanionPage<CompanionProduct>> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    // Fills the view from what the providers hold now, so that the first state does not wait for a
    // change.
    recompute();
}

CompanionCatalogState::~CompanionCatalogState() = default;

void CompanionCatalogState::recompute()
{
    CompanionCatalogView view;
    view.status = m_container.read(companionStatusProvider);
    view.products = m_container.read(companionProductsProvider);
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // An error left from an earlier command is held back while a new one runs, so the view never
    // carries both.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

bool CompanionCatalogState::bookableWorkflow(const CompanionProduct &product)
{
    return product.workflow == QLatin1String("scheduled_service_v1");
}

QString CompanionCatalogState::reserveLabel(const CompanionProduct &product)
{
    return bookableWorkflow(product) ? QStringLiteral("去预约") : QStringLiteral("预约暂未开放");
}

QString CompanionCatalogState::reserveLocation(const QString &productId, const std::optional<QString> &requoteBookingId)
{
    QString location = AppRoutes::companionReservePath(productId);
    // The id "a&b" becomes "a%26b" and cannot start a second query parameter. Percent encoding
    // yields ASCII alone, so fromLatin1 loses nothing.
    if (requoteBookingId)
        location += QStringLiteral("?requote_booking_id=") + QString::fromLatin1(QUrl::toPercentEncoding(*requoteBookingId));
    return location;
}

std::optional<QString> CompanionCatalogState::reserveTarget(const CompanionProduct &product) const
{
    if (!state().salesOpen() || !bookableWorkflow(product))
        return std::nullopt;
    return reserveLocation(product.id, m_requoteBookingId);
}

void CompanionCatalogState::shown()
{
    m_container.invalidate(companionProductsProvider);
}

void CompanionCatalogState::reloadStatus()
{
    // Unlike the catalog, the status is not invalidated directly: the stale change goes out on the
    // bus under the status kind.
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kCompanionStatusKind);
}

void CompanionCatalogState::reloadCatalog()
{
    m_container.invalidate(companionProductsProvider);
}

QCoro::Task<void> CompanionCatalogState::refresh()
{
    QPointer<CompanionCatalogState> self(this);
    reloadStatus();
    reloadCatalog();
    try {
        // Taken after the invalidation, so that the wait is for the new load and not for an
        // earlier result. The status is not waited for.
        auto loading = m_container.future(companionProductsProvider);
        (void)co_await std::move(loading);
    } catch (...) {
        // The failure shows in the catalog's section.
    }
    if (!self)
        co_return;
}

void CompanionCatalogState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
