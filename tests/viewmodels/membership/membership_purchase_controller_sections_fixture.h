/*
 * Builds a purchase controller context without the controller, so that one section can be tested
 * over it. The fixture wires a coordinator, a repository and the availability answers into the
 * context and replaces publishing by a counter. Tests change the context, the live session or the
 * engine's store, call a section, and then read the context, the counter and the list of recorded
 * link names. The JSON builders give a catalog and an order that tests adjust field by field, and
 * the shipped terms match the catalog's legal versions.
 */
#pragma once

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_coordinator.h"
#include "services/payment/purchase_coordinator_fixture.h"
#include "services/payment/purchase_store.h"
#include "support/fake_clock.h"
#include "support/qtimer_range_clock.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_context.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// A section of the purchase controller on its own, over a context of one session and the purchase engine's store:
// what it writes into the context, and whether it publishes.
namespace purchasesectionstest {

// Sales and restore are off and the single plan is not sellable, so a test has to switch on what
// it needs. The legal versions t-3 and p-2 are the ones kSectionsShippedTerms repeats.
inline Json sectionsCatalog()
{
    return Json { { "catalog_revision", "cat-1" }, { "benefits_version", "b1" }, { "sales_enabled", false },
        { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false }, { "support_enabled", true },
        { "trial_enabled", false },
        { "plans", Json::array({ Json { { "code", "membership_month" }, { "months", 1 }, { "sellable", false } } }) },
        { "legal_versions", Json { { "terms", "t-3" }, { "privacy", "p-2" } } } };
}

// The context as the controller builds it, with only the availability answers beside it; publishing counts.
struct ControllerSectionsFixture : paymenttest::PurchaseJournalFixture {
    // Declared before the clock that is built on it, since members are initialised in order of
    // declaration.
    testsupport::FakeClock fakeClock;
    testsupport::QTimerRangeClock clock { fakeClock };
    std::shared_ptr<MembershipPurchaseRepository> repository
        = std::make_shared<NetworkMembershipPurchaseRepository>(client());
    // Declared after the clock the coordinator uses and before the availability answers built over
    // it, so destruction runs in the safe reverse order of use.
    MembershipPurchaseControllerContext context;
    std::unique_ptr<MembershipPurchaseControllerAvailability> availability;
    // Counts calls of the context's publishChange; it does not count publishes of the engine's
    // store.
    int published = 0;

    explicit ControllerSectionsFixture(
        std::shared_ptr<const PurchaseChannelAdapter> channel = std::make_shared<DisabledPurchaseChannelAdapter>())
    {
        // Reads liveSession on each call. Changing that member later acts as a switch of account,
        // while context.scope keeps the session it was built with.
        const auto currentScope = [this] { return liveSession; };
        // Operations started through this coordinator get the fixed id op-new, which tells them
        // apart from the op-1 that holdRecord stores.
        PurchaseCoordinator::Dependencies coordinated { std::move(channel), journal,
            repository, scope, session, currentScope, [] { return QStringLiteral("op-new"); }, [] { return false; } };
        context.coordinator = std::make_unique<PurchaseCoordinator>(std::move(coordinated), clock);
        context.clock = &clock;
        context.repository = repository;
        context.signedIn = true;
        context.scope = session;
        context.currentScope = currentScope;
        context.publishChange = [this] { ++published; };
        availability = std::make_unique<MembershipPurchaseControllerAvailability>(context);
        // A plain pointer; the fixture's unique_ptr keeps the ownership, so availability must not
        // be replaced without setting this again.
        context.availabilityAnswers = availability.get();
    }

    // The destructor body runs before any member is destroyed, so requests are ended while the
    // context and repository still exist.
    ~ControllerSectionsFixture() { endRequests(); }

    void readCatalog(MembershipTextMap readable)
    {
        // Leaves catalogCurrent alone. A test for a stale catalog sets that flag itself after this
        // call.
        context.catalog = PurchaseCatalog::decode(sectionsCatalog());
        context.readableLegalVersions = std::move(readable);
    }

    // The engine's store holds and publishes the record (of operation "op-1"), as after the session's journal read.
    void holdRecord(const char *stage, std::optional<QString> orderId, Json payload = Json::object())
    {
        PurchaseStore &held = context.coordinator->store();
        // An id of op-1 is fixed here, and tests compare other operation ids against it. The scope
        // is the fixture's, so the record belongs to the fixture's own session.
        held.working().record = PurchaseJournalRecord { scope, PurchaseCommand(QStringLiteral("op-1"), std::move(payload)),
            QString::fromLatin1(stage), std::move(orderId), std::nullopt, {}, {}, {}, {}, {} };
        held.facts().journalRead = true;
        held.publish();
    }
    // A restore is the same record without an order id, told apart by the kind in its payload.
    void holdRestore(const char *stage) { holdRecord(stage, std::nullopt, Json { { "kind", "restore_apple" } }); }

    // A link that records its name, then does nothing.
    std::function<QCoro::Task<void>()> recording(const char *name)
    {
        // Keeps the pointer and not a copy of the text, so the name must outlive the link; a
        // string literal does.
        return [this, name]() -> QCoro::Task<void> {
            asked << QString::fromLatin1(name);
            co_return;
        };
    }

    QStringList asked;
};

// An order of the engine's shape; a verified one with its amount.
inline Json sectionsOrder(const char *verification = "unverified", bool canReconcile = false)
{
    Json order { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "paid_purchase" }, { "verification", verification }, { "delivery", "not_started" },
        { "refund", "none" }, { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" },
        { "source_state", "none" }, { "stage", "ready_to_launch" }, { "can_continue", true },
        { "can_reconcile", canReconcile } };
    // Compared as a string_view because == on two char pointers would compare addresses. Only a
    // verified order carries an amount, here 1800 minor units, which is 18.00 CNY.
    if (std::string_view(verification) == "verified")
        order["amount"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
    return order;
}

// A refusal that brings its own text.
inline std::exception_ptr sectionsFailure(const char *message)
{
    // The pointer is made without throwing, so it can be stored straight into an error field of
    // the context.
    return std::make_exception_ptr(ApiException(ApiExceptionType::business, QString::fromUtf8(message), 40001));
}

// Has to stay equal to the legal versions in sectionsCatalog, or the agreement tests would see the
// terms as outdated.
inline const MembershipTextMap kSectionsShippedTerms { { QStringLiteral("terms"), QStringLiteral("t-3") },
    { QStringLiteral("privacy"), QStringLiteral("p-2") } };

} // namespace purchasesectionstest
