/*
 * Builds the companion stores, fills them with sample data and connects their routes. createSchema
 * must come first, because seed and registerRoutes use the stores it makes. Bookings are kept in
 * one CompanionStore and several smaller kinds of record in one CompanionRows, and both are passed
 * by reference to the stores built on them. Two helpers register routes that choose between two
 * stores by the booking or by the request. extendSampleLedger stands apart and works with objects
 * of its own.
 */
#include "api/companion/companion_module.h"

#include "api/companion/companion_account_resource.h"
#include "api/companion/companion_benefit_resource.h"
#include "api/companion/companion_benefit_store.h"
#include "api/companion/companion_booking_action_resource.h"
#include "api/companion/companion_booking_action_store.h"
#include "api/companion/companion_booking_resource.h"
#include "api/companion/companion_bookings_list_resource.h"
#include "api/companion/companion_calendar_resource.h"
#include "api/companion/companion_cancellation_resource.h"
#include "api/companion/companion_catalog_resource.h"
#include "api/companion/companion_change_resource.h"
#include "api/companion/companion_change_store.h"
#include "api/companion/companion_claim_resource.h"
#include "api/companion/companion_claim_store.h"
#include "api/companion/companion_direct_demand_resource.h"
#include "api/companion/companion_direct_demand_store.h"
#include "api/companion/companion_history_resource.h"
#include "api/companion/companion_invitation_resource.h"
#include "api/companion/companion_invitation_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_messages_resource.h"
#include "api/companion/companion_order_record_resource.h"
#include "api/companion/companion_replacement_resource.h"
#include "api/companion/companion_replacement_store.h"
#include "api/companion/companion_reserve_resource.h"
#include "api/companion/companion_reserve_store.h"
#include "api/companion/companion_rows.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_staff_resource.h"
#include "api/companion/companion_staff_store.h"
#include "api/companion/companion_store.h"
#include "api/companion/companion_wallet.h"
#include "api/companion/companion_wallet_resource.h"
#include "api/companion/companion_withdrawal_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_request.h"
#include "http/api_router.h"
#include "store/account_store.h"

// The constructor and destructor are defined here, where the included headers make the store types
// complete: destroying a store through a unique_ptr member needs its full type.
CompanionModule::CompanionModule() = default;
CompanionModule::~CompanionModule() = default;

void CompanionModule::createSchema(ServerContext &context)
{
    // A sample document that is not an object is replaced by an empty one, so the service states
    // below are built from an object in either case.
    m_world = sampleWorld::document(QString::fromLatin1(name()));
    if (!m_world.is_object())
        m_world = Json::object();
    // From here on the order follows the constructor arguments: the rows come before the wallet,
    // the wallet before benefits and withdrawals, the booking store before the staff, and the
    // staff before the claims. Moving a store above one it is built on would dereference an empty
    // pointer.
    m_store = std::make_unique<CompanionStore>(context.db);
    m_store->createSchema();
    m_rows = std::make_unique<CompanionRows>(context.db);
    m_rows->createSchema();
    m_states = std::make_unique<CompanionServiceStates>(context.db, m_world);
    m_states->createSchema();
    m_wallet = std::make_unique<CompanionWallet>(context.db, *m_rows);
    m_wallet->createSchema();
    // Benefits, invitations and withdrawals have no createSchema call of their own; they are built
    // on the rows and the wallet, whose tables are made above.
    m_benefits = std::make_unique<CompanionBenefitStore>(*m_rows, *m_wallet);
    m_invitations = std::make_unique<CompanionInvitationStore>(*m_rows, context.accounts);
    m_withdrawals = std::make_unique<CompanionWithdrawalStore>(*m_rows, *m_wallet);
    m_staff = std::make_unique<CompanionStaffStore>(context.db, context.accounts, *m_store);
    m_staff->createSchema();
    m_claims = std::make_unique<CompanionClaimStore>(context.db, context.accounts, *m_store, *m_staff);
    m_claims->createSchema();
    m_bookingActions = std::make_unique<CompanionBookingActionStore>(context.db, context.accounts, *m_store);
    m_bookingActions->createSchema();
    m_changes = std::make_unique<CompanionChangeStore>(context.db, *m_store);
    m_changes->createSchema();
    m_directDemands = std::make_unique<CompanionDirectDemandStore>(context.db, context.accounts, *m_store);
    m_directDemands->createSchema();
    m_reserve = std::make_unique<CompanionReserveStore>(context.db, *m_rows, *m_store, context.accounts);
    m_reserve->createSchema();
    m_replacements = std::make_unique<CompanionReplacementStore>(context.db, context.accounts, *m_store, *m_rows);
    m_replacements->createSchema();
}

void CompanionModule::seed(ServerContext &context, const Json &world)
{
    // One reading of the clock serves the whole method, so sample times relative to now agree
    // across the stores.
    const qint64 now = times::nowMs();
    m_store->seed(world, context.accounts, context.media, now);
    m_states->seed(world);
    m_wallet->seed(world, now);
    m_benefits->seed(world, now);
    m_invitations->seed(world, now);
    m_withdrawals->seed(world, now);
    CompanionCalendarResource::seed(*m_rows, now);
    CompanionHistoryResource::seed(*m_rows, now);
    // The staff and the claims read the same document; the staff go in first, as the claims store
    // is built on the staff store.
    const Json staffWorld = sampleWorld::document(QStringLiteral("companion_staff"));
    m_staff->seed(staffWorld, now);
    m_claims->seed(staffWorld, now);
    // The booking store takes samples in three calls here, each from a different document: the
    // module's own world, this one and the replacement one.
    m_store->seed(sampleWorld::document(QStringLiteral("companion_booking_detail")), context.accounts, context.media, now);
    m_bookingActions->seed(sampleWorld::document(QStringLiteral("companion_booking_actions")), now);
    m_changes->seed(sampleWorld::document(QStringLiteral("companion_change")), context.accounts, now);
    CompanionBookingsListResource::seed(context, *m_store, now);
    m_directDemands->seed(sampleWorld::document(QStringLiteral("companion_direct_demand")), now);
    m_reserve->seed(sampleWorld::document(QStringLiteral("companion_reserve")), now);
    CompanionMessagesResource::seed(*m_store, context.accounts, *m_rows, now);
    const Json replacementWorld = sampleWorld::document(QStringLiteral("companion_replacement"));
    // The replacement document feeds two stores: its bookings go in first, then the replacements
    // that are built on the booking store.
    m_store->seed(replacementWorld, context.accounts, context.media, now);
    m_replacements->seed(replacementWorld, now);
}

namespace {

// A booking's revision and requote: a free-form demand's go to the demand store, every other booking's to the
// reservation store, under one route each.
void registerBookingRewrites(ServerContext &context, const CompanionServiceStates &states, const CompanionStore &bookings,
    CompanionDirectDemandStore &demands, CompanionReserveStore &reservations)
{
    // An id that is not stored counts as no demand, so the reservation store receives it and has
    // to answer for it.
    const auto isDemand = [&bookings](const QString &id) {
        const std::optional<CompanionStore::StoredBooking> stored = bookings.storedBooking(id);
        return stored && stored->record.value("source_kind", std::string()) == "direct_demand_v1";
    };
    // One pass per route: the first registers revise, the second requote.
    for (const bool requote : {false, true}) {
        const QString path = requote ? QStringLiteral("/companion/bookings/:booking_id/requote")
                                     : QStringLiteral("/companion/bookings/:booking_id/revise");
        // isDemand and requote are captured by copy, because both are local and gone when the
        // handler runs. The copy of isDemand still refers to the booking store itself.
        context.router.addBoth("POST", path,
            [&context, &states, &demands, &reservations, isDemand, requote](ApiRequest &request) {
                states.require(request, requote ? CompanionNeed::Sales : CompanionNeed::On);
                const QString id = request.param(QStringLiteral("booking_id"));
                const qint64 user = request.userId();
                const Json body = request.json();
                return CompanionJson::written(context.db, [&] {
                    const qint64 now = times::nowMs();
                    Json written;
                    // A requote of a booking whose source_kind is "direct_demand_v1" goes to
                    // demands.requote; the same request for another booking goes to
                    // reservations.requote. The kind is looked up inside the transaction, together
                    // with the write that depends on it.
                    if (isDemand(id))
                        written = requote ? demands.requote(user, id, body, now) : demands.revise(user, id, body, now);
                    else
                        written = requote ? reservations.requote(user, id, body, now) : reservations.revise(user, id, body, now);
                    // The picture paths are made absolute here, once for all four cases above.
                    return CompanionJson::booking(context, written);
                });
            },
            CompanionJson::kWrite);
    }
}

// A booking's confirmation code: the handover code of a replacement offer, or a start or end code of the booking.
void registerConfirmationCodes(ServerContext &context, const CompanionServiceStates &states,
    CompanionBookingActionStore &actions, CompanionReplacementStore &offers)
{
    context.router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/confirmation-code"),
        [&context, &states, &actions, &offers](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QString bookingId = request.param(QStringLiteral("booking_id"));
            // Only the exact word "handover" picks the offers. Another action, or none, goes on to
            // the booking action store with the whole body, and judging it is left to that store.
            if (request.optionalText("action").value_or(QString()) == u"handover") {
                // A handover needs the version, which is read before the transaction begins; a
                // missing replacement_id reaches the store as empty text.
                const qint64 version = request.requireInteger("expected_version");
                const QString offerId = request.optionalText("replacement_id").value_or(QString());
                return CompanionJson::written(context.db,
                    [&] { return offers.handoverCode(request.userId(), bookingId, version, offerId, times::nowMs()); });
            }
            return CompanionJson::written(context.db,
                [&] { return actions.confirmationCode(request.userId(), bookingId, request.json(), times::nowMs()); });
        },
        CompanionJson::kWrite);
}

} // namespace

// Gives each resource the stores it needs by reference. Handlers go on using them after this call,
// so the module must live as long as its routes are served. The routes of a new resource belong
// above the last call.
void CompanionModule::registerRoutes(ServerContext &context)
{
    registerBookingRewrites(context, *m_states, *m_store, *m_directDemands, *m_reserve);
    registerConfirmationCodes(context, *m_states, *m_bookingActions, *m_replacements);
    CompanionAccountResource::registerRoutes(context, *m_states);
    CompanionCatalogResource::registerRoutes(context, *m_states, *m_store);
    CompanionBenefitResource::registerRoutes(context, *m_states, *m_wallet, *m_benefits);
    CompanionInvitationResource::registerRoutes(context, *m_states, *m_invitations);
    CompanionWalletResource::registerRoutes(context, *m_states, *m_withdrawals);
    CompanionCalendarResource::registerRoutes(context, *m_states, *m_rows);
    CompanionStaffResource::registerRoutes(context, *m_states, *m_staff);
    CompanionClaimResource::registerRoutes(context, *m_states, *m_claims);
    CompanionHistoryResource::registerRoutes(context, *m_states, *m_rows);
    CompanionBookingActionResource::registerRoutes(context, *m_states, *m_bookingActions);
    CompanionCancellationResource::registerRoutes(context, *m_states, *m_changes);
    CompanionChangeResource::registerRoutes(context, *m_states, *m_changes);
    CompanionBookingsListResource::registerRoutes(context, *m_states, *m_store, *m_staff);
    CompanionDirectDemandResource::registerRoutes(context, *m_states, *m_directDemands);
    CompanionReserveResource::registerRoutes(context, *m_states, *m_reserve);
    CompanionMessagesResource::registerRoutes(context, *m_states, *m_store, *m_rows);
    CompanionOrderRecordResource::registerRoutes(context, *m_states, *m_store);
    CompanionReplacementResource::registerRoutes(context, *m_states, *m_replacements);
    // Last: its refusals take every companion path the others leave.
    CompanionBookingResource::registerRoutes(context, *m_states, *m_store);
}

// Has the wallet extend the points ledger of the account with the phone kLedgerSamplePhone and
// returns the wallet's result, or 0 when there is no such account.
qint64 CompanionModule::extendSampleLedger(ServerContext &context, qint64 total)
{
    const std::optional<Account> account = context.accounts.byPhone(QString::fromLatin1(kLedgerSamplePhone));
    if (!account)
        return 0;
    // These are fresh objects on the same database, so the method does not need the members that
    // createSchema makes; the tables themselves must already exist.
    CompanionRows rows(context.db);
    CompanionWallet wallet(context.db, rows);
    return wallet.extendLedger(account->id, QStringLiteral("points"), total, times::nowMs());
}
