/*
 * Builds the companion stores, fills them with sample data and hands them to the route classes.
 * createSchema has to run first, because seed and registerRoutes dereference the stores it
 * creates. Stores are built from the ones they depend on, and the route handlers keep references
 * to them, so the module must live as long as the router. extendSampleLedger stands apart and uses
 * none of the members.
 */
#include "api/companion_module.h"

#include "api/companion_account_resource.h"
#include "api/companion_benefit_resource.h"
#include "api/companion_benefit_store.h"
#include "api/companion_booking_resource.h"
#include "api/companion_calendar_resource.h"
#include "api/companion_catalog_resource.h"
#include "api/companion_claim_resource.h"
#include "api/companion_claim_store.h"
#include "api/companion_history_resource.h"
#include "api/companion_invitation_resource.h"
#include "api/companion_invitation_store.h"
#include "api/companion_replacement_resource.h"
#include "api/companion_replacement_store.h"
#include "api/companion_rows.h"
#include "api/companion_service_states.h"
#include "api/companion_staff_resource.h"
#include "api/companion_staff_store.h"
#include "api/companion_store.h"
#include "api/companion_wallet.h"
#include "api/companion_wallet_resource.h"
#include "api/companion_withdrawal_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/account_store.h"

// Defined here, where the store headers are included: destroying a unique_ptr needs the complete
// type, and the module's header only declares it.
CompanionModule::CompanionModule() = default;
CompanionModule::~CompanionModule() = default;

void CompanionModule::createSchema(ServerContext &context)
{
    m_world = sampleWorld::document(QString::fromLatin1(name()));
    // A document that is not an object is replaced by an empty one before the states are built
    // from it, so lookups with a default keep working.
    if (!m_world.is_object())
        m_world = Json::object();
    m_store = std::make_unique<CompanionStore>(context.db);
    m_store->createSchema();
    m_rows = std::make_unique<CompanionRows>(context.db);
    m_rows->createSchema();
    m_states = std::make_unique<CompanionServiceStates>(context.db, m_world);
    m_states->createSchema();
    // The rows come before the wallet, and both before the benefits and withdrawals, which are
    // handed references to them. Moving a line up past its dependency would dereference an empty
    // pointer.
    m_wallet = std::make_unique<CompanionWallet>(context.db, *m_rows);
    m_wallet->createSchema();
    m_benefits = std::make_unique<CompanionBenefitStore>(*m_rows, *m_wallet);
    m_invitations = std::make_unique<CompanionInvitationStore>(*m_rows, context.accounts);
    m_withdrawals = std::make_unique<CompanionWithdrawalStore>(*m_rows, *m_wallet);
    m_staff = std::make_unique<CompanionStaffStore>(context.db, context.accounts, *m_store);
    m_staff->createSchema();
    m_claims = std::make_unique<CompanionClaimStore>(context.db, context.accounts, *m_store, *m_staff);
    m_claims->createSchema();
    m_replacements = std::make_unique<CompanionReplacementStore>(context.db, context.accounts, *m_store, *m_rows);
    m_replacements->createSchema();
}

void CompanionModule::seed(ServerContext &context, const Json &world)
{
    // One moment is shared by every store, so times placed relative to now agree across bookings,
    // holds and ledgers.
    const qint64 now = times::nowMs();
    m_store->seed(world, context.accounts, context.media, now);
    m_states->seed(world);
    m_wallet->seed(world, now);
    m_benefits->seed(world, now);
    m_invitations->seed(world, now);
    m_withdrawals->seed(world, now);
    CompanionCalendarResource::seed(*m_rows, now);
    CompanionHistoryResource::seed(*m_rows, now);
    const Json staffWorld = sampleWorld::document(QStringLiteral("companion_staff"));
    m_staff->seed(staffWorld, now);
    // Has to follow the seeding of the bookings: the claim store skips an id it cannot find, and
    // such a booking would be left without its hold_expires_at.
    m_claims->seed(staffWorld, now);
    const Json replacementWorld = sampleWorld::document(QStringLiteral("companion_replacement"));
    // The booking store is seeded a second time, now from the replacement document, before the
    // replacement store reads that same document.
    m_store->seed(replacementWorld, context.accounts, context.media, now);
    m_replacements->seed(replacementWorld, now);
}

void CompanionModule::registerRoutes(ServerContext &context)
{
    CompanionAccountResource::registerRoutes(context, *m_states);
    CompanionCatalogResource::registerRoutes(context, *m_states, *m_store);
    CompanionBenefitResource::registerRoutes(context, *m_states, *m_wallet, *m_benefits);
    CompanionInvitationResource::registerRoutes(context, *m_states, *m_invitations);
    CompanionWalletResource::registerRoutes(context, *m_states, *m_withdrawals);
    CompanionCalendarResource::registerRoutes(context, *m_states, *m_rows);
    CompanionStaffResource::registerRoutes(context, *m_states, *m_staff);
    CompanionClaimResource::registerRoutes(context, *m_states, *m_claims);
    CompanionHistoryResource::registerRoutes(context, *m_states, *m_rows);
    CompanionReplacementResource::registerRoutes(context, *m_states, *m_replacements);
    // Last: its refusals take every companion path the others leave.
    CompanionBookingResource::registerRoutes(context, *m_states, *m_store);
}

// Builds its own rows and wallet on the database, so it does not need the module's stores, though
// the tables must already exist. Returns 0 when the sample account is not there, otherwise what
// the wallet reports.
qint64 CompanionModule::extendSampleLedger(ServerContext &context, qint64 total)
{
    const std::optional<Account> account = context.accounts.byPhone(QString::fromLatin1(kLedgerSamplePhone));
    if (!account)
        return 0;
    CompanionRows rows(context.db);
    CompanionWallet wallet(context.db, rows);
    return wallet.extendLedger(account->id, QStringLiteral("points"), total, times::nowMs());
}
