/*
 * Runs tables of arranged contexts through the restore section and compares what it answers. Each
 * case gets a fresh fixture, a section built over that fixture's context and, where the section
 * calls out, stub links that record the call. The answers rest on three shared places: the
 * context's own error fields, the engine store behind the coordinator, and the live session. State
 * put into the store's working part is followed by a publish before the section is asked. The last
 * two tests also count publishes, so a skipped or refused action shows up as zero.
 */
#include "viewmodels/membership/membership_purchase_controller_sections_fixture.h"

#include "support/run_task.h"
#include "viewmodels/membership/membership_purchase_controller_restore.h"

#include <tuple>

#include <gtest/gtest.h>

// The restore section of the purchase controller over the context alone: the read error and recovery text it
// shows, the re-read that clears an account check, and the gate of a restore.
namespace {

using namespace purchasesectionstest;

// Taken together the cases fix one order of precedence: account check, restore query, the record's
// order, catalog, membership. Most cases also leave a lower-ranked error in place, so a changed
// order shows a different text instead of none.
TEST(MembershipPurchaseControllerRestoreSectionTest, TheReadErrorShownIsTheFirstThatApplies)
{
    // An empty message stands for two expectations at once: no text and a null error pointer.
    struct Case {
        const char *name;
        std::function<void(ControllerSectionsFixture &)> arrange;
        std::optional<QString> message;
    };
    // Fails the membership and catalog reads together. Cases that add a higher-ranked error on top
    // of it prove the ranking and not just the text.
    const auto everyRead = [](ControllerSectionsFixture &f) {
        f.context.membershipError = sectionsFailure("会员状态读取失败");
        f.context.catalogError = sectionsFailure("商品读取失败");
    };
    const Case cases[] = {
        { "nothing failed", [](ControllerSectionsFixture &f) { f.holdRestore("restore_registered"); }, std::nullopt },
        { "the membership read",
            [](ControllerSectionsFixture &f) { f.context.membershipError = sectionsFailure("会员状态读取失败"); },
            QStringLiteral("会员状态读取失败") },
        { "the catalog before the membership", everyRead, QStringLiteral("商品读取失败") },
        { "the record's order before the catalog",
            [&](ControllerSectionsFixture &f) {
                // Three errors are present here. The order's text wins because orderReadId equals
                // the order id of the held record, o-1.
                everyRead(f);
                f.holdRecord("ready_to_launch", QStringLiteral("o-1"));
                f.context.coordinator->store().working().orderReadId = QStringLiteral("o-1");
                f.context.coordinator->store().working().orderReadError = sectionsFailure("订单读取失败");
                // holdRecord has already published once, but the order fields were written to the
                // working state after that, so they need a publish of their own.
                f.context.coordinator->store().publish();
            },
            QStringLiteral("订单读取失败") },
        { "another order's read is not the record's",
            [&](ControllerSectionsFixture &f) {
                everyRead(f);
                f.holdRecord("ready_to_launch", QStringLiteral("o-1"));
                // The record holds o-1 while the failed read was for o-2. The order error is
                // passed over and the next in rank, the catalog's, is shown.
                f.context.coordinator->store().working().orderReadId = QStringLiteral("o-2");
                f.context.coordinator->store().working().orderReadError = sectionsFailure("订单读取失败");
                f.context.coordinator->store().publish();
            },
            QStringLiteral("商品读取失败") },
        { "the query before every read",
            [&](ControllerSectionsFixture &f) {
                everyRead(f);
                f.holdRestore("restore_registered");
                // The query error sits in the engine's store, while the membership and catalog
                // errors sit in the context. The section has to rank across both places.
                f.context.coordinator->store().working().queryError = sectionsFailure("原恢复查询失败");
                f.context.coordinator->store().publish();
            },
            QStringLiteral("原恢复查询失败") },
        { "the account check of this restore before the query",
            [&](ControllerSectionsFixture &f) {
                f.holdRestore("restore_registered");
                f.context.coordinator->store().working().queryError = sectionsFailure("原恢复查询失败");
                f.context.coordinator->store().publish();
                f.context.restoreAccessError = sectionsFailure("账号核验失败");
                // Matches the operation id that holdRecord gives its record, which is what ties
                // the account check to this restore.
                f.context.restoreAccessOperationId = QStringLiteral("op-1");
            },
            QStringLiteral("账号核验失败") },
        { "the account check of an earlier restore is not this one's",
            [&](ControllerSectionsFixture &f) {
                f.holdRestore("restore_registered");
                f.context.restoreAccessError = sectionsFailure("账号核验失败");
                // The record's operation is op-1, so a check made for op-0 does not count. Nothing
                // else failed, so the answer is empty and not a lower-ranked text.
                f.context.restoreAccessOperationId = QStringLiteral("op-0");
            },
            std::nullopt },
        { "another session shows none",
            [&](ControllerSectionsFixture &f) {
                everyRead(f);
                // The context's scope stays that of the first user while the live session becomes
                // u2. Both read errors are still stored, yet neither may be shown to the other
                // account.
                f.liveSession.identity.userId = QStringLiteral("u2");
            },
            std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        MembershipPurchaseControllerRestore restore(f.context, nullptr);
        // Arranged after the section was built, so the section must look at the context when asked
        // and may not keep what it saw at construction.
        c.arrange(f);
        EXPECT_EQ(restore.restoreReadErrorMessage(), c.message);
        EXPECT_EQ(restore.restoreReadError() != nullptr, c.message.has_value());
    }
}

// A denied read outranks a failed catalog, a failed catalog outranks the store's message for a
// pending restore, and a terminal record gets a fixed text once the phase is stopped. While a
// terminal restore is still in awaitingVerification there is no text at all.
TEST(MembershipPurchaseControllerRestoreSectionTest, TheRecoveryTextFollowsTheHeldRestore)
{
    struct Case {
        const char *name;
        const char *stage;
        PurchaseFlowPhase phase;
        // Empty for the terminal cases, where the stage and the phase decide the text without a
        // reason.
        std::optional<RestoreRecoveryReason> reason;
        bool catalogFailed;
        std::optional<QString> message;
    };
    const Case cases[] = {
        { "a denied read", "restore_registered", PurchaseFlowPhase::idle, RestoreRecoveryReason::permissionDenied, true,
            QStringLiteral("当前账号无法读取原购买记录，请重新核对账号与访问权限") },
        { "a pending restore without its catalog", "restore_registered", PurchaseFlowPhase::idle,
            RestoreRecoveryReason::operationUnknown, true, QStringLiteral("商品读取失败") },
        { "a pending restore", "restore_registered", PurchaseFlowPhase::idle, RestoreRecoveryReason::operationUnknown,
            false, QStringLiteral("恢复结果待核对") },
        { "a restore that ended without a result", "terminal", PurchaseFlowPhase::stopped, std::nullopt, false,
            QStringLiteral("恢复请求已被拒绝，请查看最新条件") },
        { "a restore that ended, still stopping", "terminal", PurchaseFlowPhase::awaitingVerification, std::nullopt,
            false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        f.holdRestore(c.stage);
        PurchaseStore &held = f.context.coordinator->store();
        // holdRestore sets only the record and the journal fact, so the phase, reason and message
        // are written afterwards and published together.
        held.working().phase = c.phase;
        held.working().restoreRecoveryReason = c.reason;
        // The same message is held in every case. Where another text or none is expected, the case
        // also shows that the stored message was not simply passed on.
        held.working().message = QStringLiteral("恢复结果待核对");
        held.publish();
        if (c.catalogFailed)
            f.context.catalogError = sectionsFailure("商品读取失败");
        MembershipPurchaseControllerRestore restore(f.context, nullptr);
        EXPECT_EQ(restore.restoreRecoveryMessage(), c.message);
    }
}

// The account check is dropped only after the re-read ran and left no read error behind. With
// restoreAccessRecovering set the re-read is not even started, so the check stays.
TEST(MembershipPurchaseControllerRestoreSectionTest, AReadOfTheRestoreClearsTheAccountCheckOnlyWhenEverythingWasRead)
{
    struct Case {
        const char *name;
        bool recovering;
        bool readFails;
        // Tells whether the query link was called, and the next flag whether the check's error and
        // its operation id were both reset. A failing read has the first without the second.
        bool asked;
        bool cleared;
    };
    const Case cases[] = {
        { "everything read", false, false, true, true },
        { "a read still failing", false, true, true, false },
        { "while the account is checked again", true, false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        f.holdRestore("restore_registered");
        MembershipPurchaseControllerRestore restore(f.context, nullptr);
        // Stays empty when the link is not called, which keeps "not asked" apart from "asked with
        // every flag false".
        std::optional<std::tuple<bool, bool, bool, bool>> arguments;
        MembershipPurchaseControllerRestore::Links links;
        links.queryOriginalWith = [&f, &c, &arguments](bool checkAuthority, std::function<bool()> isCurrent,
                                      bool readCatalog, bool readOnlyOriginal) -> QCoro::Task<void> {
            // The callback is reduced to whether one was passed, because std::function objects
            // cannot be compared with each other.
            arguments = std::tuple(checkAuthority, bool(isCurrent), readCatalog, readOnlyOriginal);
            // The failure appears during the re-read, not before it, so the section has to look at
            // the errors again after awaiting the link.
            if (c.readFails)
                f.context.catalogError = sectionsFailure("商品读取失败");
            co_return;
        };
        restore.setLinks(std::move(links));
        f.context.restoreAccessRecovering = c.recovering;
        f.context.restoreAccessError = sectionsFailure("账号核验失败");
        f.context.restoreAccessOperationId = QStringLiteral("op-1");

        testsupport::runTask(restore.refreshRestoreStatus());
        EXPECT_EQ(arguments.has_value(), c.asked);
        // The expected call checks no authority, passes no currency callback, reads the catalog
        // and is not limited to the original.
        if (arguments)
            EXPECT_EQ(*arguments, std::tuple(false, false, true, false)) << "the catalog too, for the whole restore";
        EXPECT_EQ(f.context.restoreAccessError == nullptr, c.cleared);
        EXPECT_EQ(f.context.restoreAccessOperationId.has_value(), !c.cleared);
        // Clearing the check is the one change published through the context here. A re-read that
        // leaves the check standing adds no publish.
        EXPECT_EQ(f.published, c.cleared ? 1 : 0);
    }
}

// Starts from a state in which the gate is open and spoils one condition per case, so a closed
// gate can be put down to that condition.
TEST(MembershipPurchaseControllerRestoreSectionTest, ARestoreOpensOnlyOnTheIosClientWithEverythingReady)
{
    struct Case {
        const char *name;
        std::function<void(ControllerSectionsFixture &)> arrange;
        bool open;
    };
    // Adds what the fixture leaves out: the iOS platform, a catalog with restore enabled and the
    // journal fact. Being signed in under a matching session already comes from the fixture's
    // constructor.
    const auto ready = [](ControllerSectionsFixture &f) {
        f.context.platform = MembershipPlatform::ios;
        Json catalog = sectionsCatalog();
        catalog["restore_enabled"] = true;
        f.context.catalog = PurchaseCatalog::decode(catalog);
        f.context.coordinator->store().facts().journalRead = true;
    };
    const Case cases[] = {
        { "everything ready", ready, true },
        { "this desktop", [&](ControllerSectionsFixture &f) { ready(f); f.context.platform = MembershipPlatform::windows; },
            false },
        { "signed out", [&](ControllerSectionsFixture &f) { ready(f); f.context.signedIn = false; }, false },
        { "the journal not read yet",
            [&](ControllerSectionsFixture &f) {
                ready(f);
                f.context.coordinator->store().facts().journalRead = false;
            },
            false },
        { "an action runs", [&](ControllerSectionsFixture &f) { ready(f); f.context.actionRunning = true; }, false },
        { "restore switched off",
            [&](ControllerSectionsFixture &f) {
                ready(f);
                // sectionsCatalog has restore_enabled false, so decoding it unchanged replaces the
                // enabled catalog with a disabled one.
                f.context.catalog = PurchaseCatalog::decode(sectionsCatalog());
            },
            false },
        { "a purchase unresolved",
            [&](ControllerSectionsFixture &f) {
                ready(f);
                // This also sets journalRead to true, so the gate can close only because of the
                // held record, not because of an unread journal.
                f.holdRecord("intent_creating", std::nullopt);
            },
            false },
        { "another session",
            [&](ControllerSectionsFixture &f) {
                ready(f);
                f.liveSession.identity.userId = QStringLiteral("u2");
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's default channel is the disabled one, with which even the ready case would
        // be closed.
        ControllerSectionsFixture f(std::make_shared<paymenttest::LaunchingPurchaseChannel>());
        MembershipPurchaseControllerRestore restore(f.context, nullptr);
        MembershipPurchaseControllerRestore::Links links;
        links.refreshWith = [&f](bool, bool, bool) -> QCoro::Task<void> {
            // Leaves a trace if a closed restore went on to a refresh. The open case does not call
            // restore, so nothing is recorded there.
            f.asked << QStringLiteral("refresh");
            co_return;
        };
        restore.setLinks(std::move(links));
        c.arrange(f);
        EXPECT_EQ(restore.canRestore(), c.open);
        if (!c.open) {
            // A closed restore sends nothing and publishes nothing.
            testsupport::runTask(restore.restore());
            EXPECT_TRUE(f.asked.isEmpty());
            EXPECT_EQ(f.published, 0);
        }
    }
    // The same gate over a channel that cannot restore.
    ControllerSectionsFixture f;
    // The fixture here was built with its default disabled channel. Everything else is ready,
    // which leaves the channel as the only reason for the refusal.
    ready(f);
    EXPECT_FALSE(MembershipPurchaseControllerRestore(f.context, nullptr).canRestore());
}

} // namespace
