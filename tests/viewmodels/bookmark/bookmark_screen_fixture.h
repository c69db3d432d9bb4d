/*
 * Gives bookmark tests a provider container signed in as user "1", with its network client pointed
 * at a local fake server. The group snapshot is served from a field read at each request, so a
 * test changes the field and then reloads to see the new state. Commands are answered through
 * succeedCommands and read back with commands().
 */
#pragma once

#include "api/bookmark/bookmark_snapshot_json.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/bookmark/bookmark_group_controller_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// The bookmark screens over a loopback server whose snapshot reply the test sets, and commands it records.
class BookmarkScreenFixture : public ::testing::Test {
protected:
    inline static const QString kScreenGroupsPath = QStringLiteral("/api/v1/me/bookmark-groups");
    inline static const QString kScreenCommandsPath = QStringLiteral("/api/v1/me/bookmark-groups/commands");

    NetworkClientFixture net;
    // Three groups g1 to g3 on the member quota, at revision 1. Set it before the first read or
    // follow it with a reload.
    Json groups = bookmarkSnapshotJson(3, true, 1);
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), kScreenGroupsPath,
            [this](const RecordedRequest &) { return FakeResponse::envelope(groups); });
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) });
    }

    void TearDown() override
    {
        // Pending callbacks run while the container still exists. The second drain runs what its
        // release has queued before the server is destroyed.
        drainEvents();
        container.reset();
        drainEvents();
    }

    std::shared_ptr<BookmarkGroupController> controller() const
    {
        return container->read(bookmarkGroupControllerProvider.notifier());
    }

    // Waits until the controller holds the snapshot of this revision.
    void settle(qint64 revision)
    {
        // Starts no reload itself. The controller is looked up on each poll, so one replaced by an
        // account change is followed.
        runUntil([this, revision] {
            const BookmarkGroupControllerState &s = controller()->state();
            return s.snapshot && s.snapshot->revision == revision && !s.loading;
        });
    }

    // Answers every command as succeeded with the next snapshot.
    void succeedCommands(const Json &next)
    {
        net.server.on(QStringLiteral("POST"), kScreenCommandsPath, [this, next](const RecordedRequest &request) {
            // Later snapshot reads must agree with the command's result, or a reload would undo
            // it.
            groups = next;
            return FakeResponse::envelope({ { "operation_id", (*request.json)["operation_id"] },
                { "kind", (*request.json)["kind"] }, { "state", "succeeded" }, { "result", next } });
        });
    }

    [[nodiscard]] QList<RecordedRequest> commands() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.path == kScreenCommandsPath)
                out.append(request);
        }
        return out;
    }
};

} // namespace testsupport
