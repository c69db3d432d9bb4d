/*
 * Checks how permission requests are answered, shared between callers and tied to the host that
 * presents them. A requester takes one function that reads a status and one that asks; requests
 * for a permission already being asked join the running one. The host registers itself with the
 * requester as presenter and closes its open lease when the session changes or the host goes away.
 * The startup test then runs the per-page steps through a provider container.
 */
#include "pages/shell/mobile_permission_host.h"
#include "services/permissions/app_startup_permission_requester.h"
#include "services/permissions/mobile_permission_requester.h"
#include "services/permissions/notification_permission.h"

#include "async/completer.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <QLabel>
#include <QObject>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(MobilePermissionRequesterTest, DesktopAnswersGrantedAtOnceWithoutAsking)
{
    ProviderContainer container;
    // The reference stays valid because the container that keeps the requester outlives it in this
    // test.
    MobilePermissionRequester &shared = *container.read(mobilePermissionRequesterProvider);
    EXPECT_EQ(&shared, container.read(mobilePermissionRequesterProvider).get());
    // A second container builds its own requester, so asked and in-flight records are not shared
    // between containers.
    EXPECT_NE(&shared, ProviderContainer().read(mobilePermissionRequesterProvider).get());
    auto request = shared.request(MobilePermissionKind::camera);
    EXPECT_TRUE(request.isReady()); // nothing to wait for
    EXPECT_EQ(testsupport::runTask(std::move(request), 1s), MobilePermissionStatus::granted);
    EXPECT_EQ(testsupport::runTask(shared.status(MobilePermissionKind::notification), 1s),
        MobilePermissionStatus::granted);
    // Granted comes back without the ask being recorded, so an answer alone does not mean that the
    // user was prompted.
    EXPECT_FALSE(shared.wasAsked(MobilePermissionKind::camera));
    EXPECT_FALSE(shared.isInFlight(MobilePermissionKind::camera));
}

TEST(MobilePermissionRequesterTest, ConcurrentRequestsShareOnePerPermission)
{
    int reads = 0;
    std::map<MobilePermissionKind, int> asks;
    // One gate holds the asks of both permissions open, so all three requests overlap until it
    // completes.
    auto gate = std::make_shared<Completer<MobilePermissionStatus>>();
    // The status reader keeps answering denied, even after the gate grants. That makes each new
    // run go on to ask.
    MobilePermissionRequester requester(
        [&](MobilePermissionKind) -> QCoro::Task<MobilePermissionStatus> {
            ++reads;
            co_return MobilePermissionStatus::denied;
        },
        [&, gate](MobilePermissionKind kind) -> QCoro::Task<MobilePermissionStatus> {
            ++asks[kind];
            co_return co_await gate->future();
        });

    auto first = requester.request(MobilePermissionKind::camera);
    auto second = requester.request(MobilePermissionKind::camera);
    auto other = requester.request(MobilePermissionKind::notification);
    EXPECT_TRUE(requester.isInFlight(MobilePermissionKind::camera));
    // The second camera request joined the first: three requests lead to two status reads and to
    // one ask for each permission.
    EXPECT_EQ(asks[MobilePermissionKind::camera], 1);
    EXPECT_EQ(asks[MobilePermissionKind::notification], 1);
    EXPECT_EQ(reads, 2);

    gate->complete(MobilePermissionStatus::granted);
    EXPECT_EQ(testsupport::runTask(std::move(first), 1s), MobilePermissionStatus::granted);
    EXPECT_EQ(testsupport::runTask(std::move(second), 1s), MobilePermissionStatus::granted);
    EXPECT_EQ(testsupport::runTask(std::move(other), 1s), MobilePermissionStatus::granted);
    EXPECT_TRUE(requester.wasAsked(MobilePermissionKind::camera));
    EXPECT_FALSE(requester.isInFlight(MobilePermissionKind::camera));

    // The run ended: the next request starts afresh.
    auto again = requester.request(MobilePermissionKind::camera);
    // The status still reads denied and the earlier run is over, so camera is asked a second time.
    // The gate is already complete, so this ask ends without a wait.
    EXPECT_EQ(asks[MobilePermissionKind::camera], 2);
    EXPECT_EQ(testsupport::runTask(std::move(again), 1s), MobilePermissionStatus::granted);
}

TEST(MobilePermissionHostTest, RegistersAsPresenterAndClosesLeaseOnceOnSessionChange)
{
    // Declared before the hosts so that it outlives them, since a host still reaches its requester
    // while being destroyed.
    MobilePermissionRequester requester;
    QObject navigator;
    auto *page = new QLabel(QStringLiteral("页面"));
    auto host = std::make_unique<MobilePermissionHost>(
        page, &navigator, MobilePermissionHostSession { 1, QStringLiteral("u1"), true }, requester);
    EXPECT_EQ(requester.presenter(), host.get());
    EXPECT_EQ(host->child(), page);

    int closes = 0;
    // The callback is the only way to see a lease close, so the counter shows both that it closes
    // and that it does so once.
    host->openLease([&] { ++closes; });
    host->update(&navigator, { 1, QStringLiteral("u1"), true }); // same session: nothing closes
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(host->hasOpenLease());

    // The account is still u1; the changed number alone marks a new session and closes the lease.
    host->update(&navigator, { 2, QStringLiteral("u1"), true }); // signed out and in again
    EXPECT_EQ(closes, 1);
    host->update(&navigator, { 3, QStringLiteral("u2"), true }); // no lease: nothing happens
    EXPECT_EQ(closes, 1);

    host->openLease([&] { ++closes; });
    // Number and account stay the same here, so the flag turning false is enough to close the
    // lease.
    host->update(&navigator, { 3, QStringLiteral("u2"), false }); // barrier raised
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(host->hasOpenLease());

    // A newer host takes over; the old one leaving does not clear it.
    auto newer = std::make_unique<MobilePermissionHost>(
        nullptr, &navigator, MobilePermissionHostSession { 3, QStringLiteral("u2"), true }, requester);
    host->openLease([&] { ++closes; });
    // Destroying the old host closes its own lease, which brings the count to 3, but it gives up
    // the presenter slot only if it still holds it. Without that check the newer host would be
    // cleared here.
    host.reset();
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(requester.presenter(), newer.get());
    newer.reset();
    EXPECT_EQ(requester.presenter(), nullptr);
}

TEST(StartupPermissionsTest, CompleteAtOnceAndRevisionCountsHomePages)
{
    ProviderContainer container;
    const auto startup = container.read(appStartupPermissionRequesterProvider);
    // Both reads must give the same requester, since each home page fetches it from the container
    // anew.
    ASSERT_TRUE(startup);
    EXPECT_EQ(startup, container.read(appStartupPermissionRequesterProvider));
    EXPECT_EQ(container.read(notificationPermissionRevisionProvider), 0);
    // What each home page does after its first frame.
    for (int page = 1; page <= 2; ++page) {
        testsupport::runTask(startup->requestStartupPermissions(), 1s);
        container.read(notificationPermissionRevisionProvider.notifier())->increment();
        // The revision starts at 0 and rises by one for each page, so it equals the page number
        // after each round.
        EXPECT_EQ(container.read(notificationPermissionRevisionProvider), page);
    }
}

} // namespace
