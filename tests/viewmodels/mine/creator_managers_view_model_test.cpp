/*
 * Checks how CreatorManagersViewModel turns two server lists, the incoming invitations and the
 * account's own managers, into rows for its paged stores, and how it guards the actions on them.
 * loaded() builds a view model, starts the store of each tab and waits for the lists; a test then
 * waits for store counts where it reads rows. Actions such as decide(), revoke() and exit() return
 * whether they succeeded, and the recorded requests show the order, the keys and the versions
 * sent.
 */
#include "viewmodels/mine/creator_managers_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kOwned = QStringLiteral("/api/v1/me/creator-managers");
const QString kIncoming = QStringLiteral("/api/v1/me/creator-manager-invitations");

Json delegation(qint64 id, const char *status, qint64 version = 3)
{
    // The default version of 3 returns in the If-Match header when an action is sent for this
    // delegation.
    return Json { { "id", id }, { "creator_id", 10004 }, { "creator_name", "山野阿青" }, { "manager_user_id", 20 + id },
        { "manager_nickname", "林小雨" }, { "status", status }, { "version", version } };
}

FakeResponse business(qint64 code, const char *message)
{
    // The refusal travels in the body's code while the HTTP status stays 200, so a client looking
    // at the status alone would take it for a success.
    return FakeResponse::json(200, Json { { "code", code }, { "message", message }, { "data", nullptr } });
}

class CreatorManagersViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.server.on(QStringLiteral("GET"), kIncoming,
            FakeResponse::envelope(Json { { "items", Json::array({ delegation(1, "pending"), delegation(2, "active") }) } }));
        // Two active managers and a pending one fill the quota of three: a pending invitation
        // takes up a place as well.
        f.server.on(QStringLiteral("GET"), kOwned,
            FakeResponse::envelope(Json { { "items", Json::array({ delegation(5, "active"), delegation(6, "active"),
                                                          delegation(7, "pending") }) },
                { "max_managers", 3 } }));
    }

    std::unique_ptr<CreatorManagersViewModel> loaded(bool managedOnly = false)
    {
        auto holder = std::make_unique<CreatorManagersViewModel>(container, managedOnly, std::chrono::milliseconds(0));
        // Stores do not start by themselves here. The managed-only view has a second tab, hence
        // the loop over tabCount().
        for (int tab = 0; tab < holder->tabCount(); ++tab)
            holder->store(tab)->start();
        runUntil([&] { return !holder->state().loading; });
        return holder;
    }

    static QList<CreatorManagerRow> rows(const CreatorManagersViewModel &holder, int tab = 0)
    {
        QList<CreatorManagerRow> shown;
        // Needs every item of the store to hold a CreatorManagerRow, as the result is dereferenced
        // directly.
        for (const PagedItem &item : holder.store(tab)->items())
            shown.append(*pagedValue<CreatorManagerRow>(item.value));
        return shown;
    }

    QStringList paths() const
    {
        QStringList sent;
        for (const RecordedRequest &request : f.server.requests())
            sent.append(request.method + u' ' + request.path);
        return sent;
    }

    // Declared before container, whose initializer already calls f.client().
    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
};

// The full view reads the incoming list, then the own one; a full quota says so and closes the invite button.
// The managed-only view never asks for the own list, and its tabs split the incoming list by status.
TEST_F(CreatorManagersViewModelTest, LoadsOneListAfterTheOtherAndShowsTheQuota)
{
    auto holder = loaded();
    runUntil([&] { return holder->store()->count() > 0; });
    // Equality of the whole list checks the order and also that nothing else was requested.
    EXPECT_EQ(paths(), (QStringList { QStringLiteral("GET ") + kIncoming, QStringLiteral("GET ") + kOwned }));
    const QList<CreatorManagerRow> shown = rows(*holder);
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown.at(1).kind, CreatorManagerRow::Kind::QuotaFull);
    EXPECT_EQ(shown.at(2).subtitle, QStringLiteral("已使用 3/3 个名额"));
    EXPECT_TRUE(shown.at(2).invite);
    EXPECT_FALSE(shown.at(2).inviteEnabled);

    // Drops the recorded requests but not the answers. The first view model's GET for the own list
    // would otherwise make the check below fail.
    f.server.clear();
    auto managed = loaded(true);
    runUntil([&] { return managed->store(0)->count() > 0 && managed->store(1)->count() > 0; });
    EXPECT_FALSE(paths().contains(QStringLiteral("GET ") + kOwned));
    const auto tiles = [&](int tab) {
        QList<qint64> ids;
        for (const CreatorManagerRow &row : rows(*managed, tab)) {
            // The stores hold rows other than delegations, such as the quota row, so only tiles
            // are compared.
            if (row.kind == CreatorManagerRow::Kind::Tile)
                ids.append(row.delegation.id);
        }
        return ids;
    };
    EXPECT_EQ(tiles(0), QList<qint64> { 2 }) << "管理中: the active delegation";
    EXPECT_EQ(tiles(1), QList<qint64> { 1 }) << "待接受: the pending one";
}

// An account that may not keep managers (40303) sees the notice and the incoming section only; any other
// failure of a list ends in the error state with both lists dropped.
TEST_F(CreatorManagersViewModelTest, ARefusedOwnListHidesItsSectionAndOtherFailuresFailTheLoad)
{
    f.server.on(QStringLiteral("GET"), kOwned, business(40303, "仅认证创作者可以设置管理员"));
    auto holder = loaded();
    runUntil([&] { return holder->store()->count() > 0; });
    // The refused list is absent, not empty, and the load as a whole does not count as failed.
    EXPECT_FALSE(holder->state().owned);
    EXPECT_FALSE(holder->state().failed);
    for (const CreatorManagerRow &row : rows(*holder)) {
        EXPECT_NE(row.kind, CreatorManagerRow::Kind::QuotaFull);
        EXPECT_NE(row.title, QStringLiteral("我的管理员"));
    }

    f.server.on(QStringLiteral("GET"), kOwned, FakeResponse::json(503, Json::object()));
    // The reload asks for the own list again despite the earlier refusal; otherwise it would never
    // meet the 503.
    runTask(holder->reload());
    EXPECT_TRUE(holder->state().failed);
    // The incoming list was still answered normally, yet it is dropped with the other one.
    EXPECT_FALSE(holder->state().incoming);
    EXPECT_TRUE(holder->store()->firstPageFailed());
}

// A failed decline repeated on the same version sends the same key; a success ends every intent, so the next
// attempt gets a new key and the lists load again.
TEST_F(CreatorManagersViewModelTest, KeepsAnIntentsKeyUntilASuccess)
{
    auto holder = loaded();
    const QString path = QStringLiteral("/api/v1/me/creator-manager-invitations/1/decisions");
    f.server.on(QStringLiteral("POST"), path, FakeResponse::json(503, Json::object()));
    // The same delegation at version 3 serves all four attempts, so a changed key cannot come from
    // a changed version.
    CreatorManagerDelegation pending = CreatorManagerDelegation::fromJson(delegation(1, "pending"));
    const auto keys = [&] {
        QList<QByteArray> sent;
        for (const RecordedRequest &request : f.server.requests()) {
            // The GETs of the lists are recorded too, so only requests to the decision path count.
            if (request.path == path)
                sent.append(request.header("Idempotency-Key"));
        }
        return sent;
    };
    EXPECT_FALSE(runTask(holder->decide(pending, QStringLiteral("decline"))));
    // The next attempt would be refused while an action is still marked as running, and no second
    // key would be recorded.
    runUntil([&] { return !holder->state().busy && !holder->actionRunning(); });
    EXPECT_FALSE(holder->state().toast.isEmpty());
    EXPECT_FALSE(runTask(holder->decide(pending, QStringLiteral("decline"))));
    ASSERT_EQ(keys().size(), 2);
    EXPECT_EQ(keys().at(0), keys().at(1));
    // The version is sent in double quotes, the form of an HTTP entity tag.
    EXPECT_EQ(f.server.requests().last().header("If-Match"), QByteArray("\"3\""));

    f.server.on(QStringLiteral("POST"), path, FakeResponse::envelope(delegation(1, "declined", 4)));
    // Removes the two failed attempts and the GETs of the first load. What is found afterwards
    // belongs to the success, its reload and the attempt that follows.
    f.server.clear();
    EXPECT_TRUE(runTask(holder->decide(pending, QStringLiteral("decline"))));
    EXPECT_TRUE(paths().contains(QStringLiteral("GET ") + kIncoming)) << "a success loads the lists again";
    // Set only after the success has finished, so the last attempt fails again and its key can be
    // compared with the successful one.
    f.server.on(QStringLiteral("POST"), path, FakeResponse::json(503, Json::object()));
    (void)runTask(holder->decide(pending, QStringLiteral("decline")));
    const QList<QByteArray> sent = keys();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_NE(sent.at(0), sent.at(1)) << "after a success the same intent gets a new key";
}

// While one action runs every other is refused without a request.
TEST_F(CreatorManagersViewModelTest, RefusesAnActionWhileAnotherRuns)
{
    auto holder = loaded();
    // The delay of 300 ms holds the revoke open long enough for the other action to be tried.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/creator-managers/5"),
        FakeResponse::envelope(delegation(5, "revoked")).withDelay(300));
    auto first = holder->revoke(CreatorManagerDelegation::fromJson(delegation(5, "active")));
    runUntil([&] { return holder->state().busy; });
    // A different delegation and a different kind of action, so the block covers the whole view
    // model and not just the row in use.
    EXPECT_FALSE(runTask(holder->exit(CreatorManagerDelegation::fromJson(delegation(2, "active")))));
    // The refused action must not disturb the running one, which still ends in success.
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/managed-creators/2")), 0);
}

} // namespace
