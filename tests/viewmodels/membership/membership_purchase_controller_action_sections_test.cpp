/*
 * Drives the section that buys, reconciles and clears messages without building a controller
 * around it. The table tests give each row a fresh ControllerSectionsFixture, so nothing a row
 * leaves in the context, the session or the fake server reaches the next. One test stubs the links
 * the purchase calls and logs them in f.asked, one answers order requests from the fake server,
 * and one writes straight into the coordinator's store. What is compared afterwards is shared
 * state: the messages, the operation ids and how often the context published.
 */
#include "viewmodels/membership/membership_purchase_controller_sections_fixture.h"

#include "support/run_task.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"

#include <gtest/gtest.h>

// The actions section of the purchase controller over the context alone: where a purchase stops and what it says,
// a reconcile of an order the engine does not hold, and when an action message goes.
namespace {

using namespace purchasesectionstest;

// The rows follow the order of the checks inside purchase(), and f.asked shows how far each got.
// The first three stop before any link is called, a refusing preflight stops after "prepare", and
// the last two get through "membership" as well.
TEST(MembershipPurchaseControllerActionsSectionTest, APurchaseStopsAtTheFirstStepThatRefusesAndSaysWhy)
{
    struct Case {
        const char *name;
        // Runs once the section is built and the old message is set, so it changes what purchase()
        // finds on entry.
        std::function<void(ControllerSectionsFixture &)> arrange;
        // The answer of the stubbed preflight link; false also makes the stub write its reason
        // into the context.
        bool prepared;
        // The answer of the callback given to purchase(). The row where it is false still logs
        // both links, so a changed view is refused only after the membership read.
        bool viewCurrent;
        // No value means a silent stop: the result carries no message.
        std::optional<QString> message;
        QStringList asked;
    };
    const QString desktop = QStringLiteral("当前平台仅展示会员信息，会员购买仅支持 iOS 客户端");
    const Case cases[] = {
        { "another session", [](ControllerSectionsFixture &f) { f.liveSession.identity.userId = QStringLiteral("u2"); },
            true, true, std::nullopt, {} },
        { "an action runs", [](ControllerSectionsFixture &f) { f.context.actionRunning = true; }, true, true,
            std::nullopt, {} },
        { "a refresh runs", [](ControllerSectionsFixture &f) { f.context.refreshing = true; }, true, true,
            std::nullopt, {} },
        { "the preflight refuses", [](ControllerSectionsFixture &) {}, false, true, QStringLiteral("请先同意会员服务协议"),
            { QStringLiteral("prepare") } },
        { "the confirmation changed meanwhile", [](ControllerSectionsFixture &) {}, true, false,
            QStringLiteral("展示价格已变化或尚未核实，请重新核对价格并确认"),
            { QStringLiteral("prepare"), QStringLiteral("membership") } },
        { "this desktop sells nothing", [](ControllerSectionsFixture &) {}, true, true, desktop,
            { QStringLiteral("prepare"), QStringLiteral("membership") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        MembershipPurchaseControllerActions actions(f.context, [] { return QStringLiteral("op-new"); });
        MembershipPurchaseControllerActions::Links links;
        // f and c are captured by reference, which holds because runTask() finishes the purchase
        // within the same iteration.
        links.prepareNewPurchase = [&f, &c]() -> QCoro::Task<bool> {
            f.asked << QStringLiteral("prepare");
            // The link returns only a bool, so the reason travels through context.purchaseMessage.
            // The row expects that same text in the result and in actionMessage.
            if (!c.prepared)
                f.context.purchaseMessage = QStringLiteral("请先同意会员服务协议");
            co_return c.prepared;
        };
        links.readPurchaseMembership = [&f]() -> QCoro::Task<bool> {
            f.asked << QStringLiteral("membership");
            co_return true;
        };
        actions.setLinks(std::move(links));
        // An old message has to be there first; with an empty one, a silent stop could not be told
        // from a stop that wrongly clears it.
        f.context.actionMessage = QStringLiteral("上一次的提示");
        c.arrange(f);
        const bool viewCurrent = c.viewCurrent;

        const MembershipPurchaseActionResult result
            = testsupport::runTask(actions.purchase([viewCurrent] { return viewCurrent; }));
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(f.asked, c.asked);
        // A stop that says why replaces the action message and publishes it; a silent stop leaves both.
        EXPECT_EQ(f.context.actionMessage, c.message ? c.message : std::optional(QStringLiteral("上一次的提示")));
        EXPECT_FALSE(f.context.actionOperationId);
        EXPECT_EQ(f.published, c.message ? 1 : 0);
        EXPECT_FALSE(f.context.purchaseOperationId) << "nothing was sent";
    }
}

// reconcileOrder() first GETs o-1 and POSTs the reconcile only if that read says the order can be
// reconciled. A failed read or a refusal ends it with a message and no POST.
TEST(MembershipPurchaseControllerActionsSectionTest, AReconcileOfAnOrderTheEngineDoesNotHoldReadsItFirst)
{
    struct Case {
        const char *name;
        // When set, the live session changes user after the section was built, and the action must
        // end before its first request.
        std::optional<QString> otherUser;
        // Replaces the answer to the GET. The 409 row shows that the server's own message is what
        // ends up in purchaseMessage.
        std::optional<testsupport::FakeResponse> readFailure;
        bool canReconcile;
        bool sent;
        std::optional<QString> message;
        int published;
    };
    const Case cases[] = {
        { "an order that cannot be reconciled", std::nullopt, std::nullopt, false, false,
            QStringLiteral("原单核验通道尚未接入，可继续刷新订单状态"), 2 },
        { "an order that can", std::nullopt, std::nullopt, true, true, std::nullopt, 2 },
        { "a read that fails", std::nullopt,
            testsupport::FakeResponse::json(409, Json { { "code", 40901 }, { "message", "订单状态已变化" } }), true, false,
            QStringLiteral("订单状态已变化"), 2 },
        { "another session", QStringLiteral("u2"), std::nullopt, true, false, std::nullopt, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        // The engine holds another order, so this one is read through the repository.
        f.holdRecord("intent_creating", QStringLiteral("o-9"));
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/o-1"),
            [&c](const testsupport::RecordedRequest &) {
                return c.readFailure ? *c.readFailure
                                     : testsupport::FakeResponse::envelope(sectionsOrder("unverified", c.canReconcile));
            });
        // Registered for each row, so a reconcile that should not be sent would still be answered
        // and show up in the POST count.
        f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/payment-orders/o-1/reconcile"),
            [](const testsupport::RecordedRequest &) {
                return testsupport::FakeResponse::envelope(sectionsOrder("verified", true));
            });
        MembershipPurchaseControllerActions actions(f.context, [] { return QStringLiteral("op-new"); });
        // Lets the rows tell a cleared message from an untouched one: a successful reconcile
        // removes it, while another session leaves it as it was.
        f.context.purchaseMessage = QStringLiteral("上一次的提示");
        if (c.otherUser)
            f.liveSession.identity.userId = *c.otherUser;

        testsupport::runTask(actions.reconcileOrder(QStringLiteral("o-1")));
        int posts = 0;
        for (const testsupport::RecordedRequest &r : f.server.requests()) {
            if (r.method == u"POST") {
                ++posts;
                // The key comes from the id generator passed to the section, not from the order or
                // from the record the engine holds.
                EXPECT_EQ(r.header("Idempotency-Key"), QByteArray("op-new"));
            }
        }
        EXPECT_EQ(posts, c.sent ? 1 : 0);
        // Any row of the same session sends at least the GET, so an empty request list must go
        // with the other user alone.
        EXPECT_EQ(f.server.requests().isEmpty(), bool(c.otherUser));
        EXPECT_EQ(f.context.purchaseMessage, c.otherUser ? std::optional(QStringLiteral("上一次的提示")) : c.message);
        EXPECT_FALSE(f.context.actionRunning);
        EXPECT_EQ(f.published, c.published) << "the start and the end";
    }
}

// Clearing needs the record and the phase to agree. A terminal record without an order clears in
// phase stopped but not in awaitingVerification, and a record with order o-1 stays uncleared in
// phase stopped because that order was never read.
TEST(MembershipPurchaseControllerActionsSectionTest, AnActionMessageGoesOnlyOnceItsOperationIsResolved)
{
    struct Case {
        const char *name;
        const char *stage;
        std::optional<QString> orderId;
        std::optional<const char *> verification; // the engine's order read, fresh
        PurchaseFlowPhase phase;
        bool cleared;
    };
    const Case cases[] = {
        { "still running", "intent_creating", std::nullopt, std::nullopt, PurchaseFlowPhase::creating, false },
        { "ended without an order", "terminal", std::nullopt, std::nullopt, PurchaseFlowPhase::stopped, true },
        { "ended without an order, not yet stopped", "terminal", std::nullopt, std::nullopt,
            PurchaseFlowPhase::awaitingVerification, false },
        { "its order verified", "ready_to_launch", QStringLiteral("o-1"), "verified", PurchaseFlowPhase::delivered, true },
        { "its order unverified", "ready_to_launch", QStringLiteral("o-1"), "unverified",
            PurchaseFlowPhase::awaitingVerification, false },
        { "its order not read", "ready_to_launch", QStringLiteral("o-1"), std::nullopt, PurchaseFlowPhase::stopped, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        f.holdRecord(c.stage, c.orderId);
        PurchaseStore &held = f.context.coordinator->store();
        // Set after holdRecord() and before publish(), so the row's own phase is the one published
        // with the record.
        held.working().phase = c.phase;
        if (c.verification) {
            held.working().order = MembershipPurchaseOrder::decode(sectionsOrder(*c.verification));
            held.working().orderFresh = true;
        }
        held.publish();
        MembershipPurchaseControllerActions actions(f.context, [] { return QStringLiteral("op-new"); });
        f.context.actionMessage = QStringLiteral("支付结果待确认");
        // Matches the operation of the held record; without that match no row could clear.
        f.context.actionOperationId = QStringLiteral("op-1");

        actions.clearResolvedPurchaseActionMessage();
        EXPECT_EQ(f.context.actionMessage.has_value(), !c.cleared);
        EXPECT_EQ(f.context.actionOperationId.has_value(), !c.cleared);
        // A message of another operation stays whatever this one's record says.
        f.context.actionMessage = QStringLiteral("支付结果待确认");
        f.context.actionOperationId = QStringLiteral("op-0");
        // The record is the same as in the first call, so in rows that just cleared, the differing
        // id op-0 is the sole reason the message stays.
        actions.clearResolvedPurchaseActionMessage();
        EXPECT_TRUE(f.context.actionMessage);
        // Covers both calls: clearing changes the context without publishing it, which leaves the
        // publish to the caller.
        EXPECT_EQ(f.published, 0);
    }
}

} // namespace
