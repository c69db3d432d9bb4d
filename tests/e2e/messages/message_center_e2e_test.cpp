// The message center through the whole application: the guards of ended chats kept across starts, and the
// notification center's "已读" when the server's snapshot has moved on.
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "main/app_provider_scope.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/chats_tab.h"
#include "pages/messages/notification_center_page.h"
#include "providers/provider_container.h"
#include "services/im/c2c_guard_controls.h"
#include "services/im/c2c_guard_diagnostics.h"
#include "services/im/c2c_guard_lifecycle.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include "e2e/app_journey_test.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// An access token whose payload names the account ({"sub":"42"}), as the chat connection needs.
const QString kChatAccess = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.c2ln");
const QString kGuardsPath = QStringLiteral("/api/v1/me/c2c-conversation-guards");
const QString kNotificationsPath = QStringLiteral("/api/v1/me/notifications");
const QString kReadStatePath = QStringLiteral("/api/v1/me/notifications/read-state");

// Events differ only in id, peer and type; epoch and both times are fixed. The peer's chat id is
// derived from its number, so guardEvent(5, 7, "terminated") carries "im_7".
Json guardEvent(qint64 id, qint64 peer, const char *type)
{
    return Json { { "id", id }, { "peer_user_id", peer }, { "peer_im_user_id", "im_" + std::to_string(peer) },
        { "relation_epoch", 1 }, { "event_type", type }, { "not_before", "2025-03-01T08:00:00Z" },
        { "created_at", "2025-03-01T08:00:00Z" } };
}

// Shared ground of both tests: SetUp answers sign-in and the chat ticket, and each test adds its
// own routes before start(). Results are then read from three places: the requests the fake server
// recorded, the preferences file, and the providers of the running app.
class MessageCenterJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override
    {
        AppJourneyTest::SetUp();
        server.on(QStringLiteral("POST"), kSessionsPath,
            FakeResponse::envelope(Json { { "access_token", kChatAccess.toStdString() },
                { "refresh_token", "refresh-e2e-1" }, { "next_step", "entry_home" }, { "user", userJson() } }));
        // The chat service of this process takes the platform's tickets as they come.
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/im/session"), [](const RecordedRequest &) {
            // Built per request rather than once, so the expiry is 7200 seconds, two hours, after
            // the moment of asking, also for a ticket fetched by a second start within one test.
            return FakeResponse::envelope(Json { { "sdk_app_id", 1400000001 }, { "im_user_id", "im_42" },
                { "user_sig", "sig-42" },
                { "expires_at", QDateTime::currentDateTimeUtc().addSecs(7200).toString(Qt::ISODate).toStdString() },
                { "account_status", "active" } });
        });
    }

    // Null while there is no window or its scope is not yet found, so polling code can call it
    // during a start. The container belongs to the scope, so fetch it again after a stop() and
    // start() instead of keeping the pointer.
    [[nodiscard]] ProviderContainer *container() const
    {
        auto *scope = window ? window->findChild<AppProviderScope *>() : nullptr;
        return scope ? &scope->container() : nullptr;
    }

    [[nodiscard]] QList<qint64> guardCursors() const
    {
        QList<qint64> cursors;
        // A request without after_id becomes an empty string, which converts to 0, so a read from
        // the beginning shows up as cursor 0.
        for (const RecordedRequest &request : requestsTo(QStringLiteral("GET"), kGuardsPath))
            cursors << request.queryValue(QStringLiteral("after_id")).value_or(QString()).toLongLong();
        return cursors;
    }

    // The guard snapshot the preferences file holds for the account, or null.
    [[nodiscard]] Json storedGuards() const
    {
        const QByteArray text = preferencesText();
        // Parsing runs with exceptions off: empty or malformed text gives a discarded value, which
        // is no object, so the caller gets null and can poll again.
        const Json values = Json::parse(text.toStdString(), nullptr, false);
        if (!values.is_object())
            return nullptr;
        for (auto it = values.begin(); it != values.end(); ++it) {
            // rfind with position 0 is a starts-with test; whatever follows the prefix in the key
            // is not compared and the first match wins. The value is itself JSON text inside a
            // string, hence the second parse.
            if (it.key().rfind("c2c_conversation_guards.v2.", 0) == 0 && it.value().is_string())
                return Json::parse(it.value().get<std::string>(), nullptr, false);
        }
        return nullptr;
    }

    [[nodiscard]] bool storedGuardsCleaned(qint64 afterId) const
    {
        const Json stored = storedGuards();
        // The object check comes first because value() throws on anything else. A missing after_id
        // reads as -1, which matches no real cursor.
        if (!stored.is_object() || stored.value("after_id", -1) != afterId || !stored.contains("records"))
            return false;
        const Json &records = stored.at("records");
        // The count is needed beside all_of, which would be true for an empty list. Two records
        // are expected, one for each peer in the served pages.
        return records.size() == 2 && std::all_of(records.begin(), records.end(), [](const Json &record) {
            return record.value("stage", std::string()) == "complete";
        });
    }

    // The session's guard refresh has run once the list's first sync and the lifecycle's own have both asked.
    void waitForTheGuardRefresh()
    {
        // The count alone is not enough, since a request is recorded before its answer has been
        // processed; isRunning() covers that remainder. The container is tested first because the
        // poll may begin before the scope exists.
        waitFor([&] {
            ProviderContainer *providers = container();
            return providers && guardCursors().size() >= 2 && !providers->read(c2cGuardLifecycleProvider)->isRunning();
        });
    }

    // Needs a running app, as the container is used without a null check. The count is that of the
    // current start's providers.
    [[nodiscard]] int diagnostic(C2cGuardDiagnostic event) const
    {
        return container()->read(c2cGuardDiagnosticsProvider)->count(event);
    }
};

TEST_F(MessageCenterJourneyTest, TheGuardsOfOneStartAreKeptAndTheNextStartNeitherReadsThemAgainNorCleansUpAgain)
{
    // Two pages: an ended chat, then a reopened one; nothing newer afterwards.
    server.on(QStringLiteral("GET"), kGuardsPath, [](const RecordedRequest &request) {
        // The cursor picks the page: 0 gives event 5 with more to come, 5 gives event 9 as the
        // last, and 9 falls through to the empty page, whose next_after_id is null.
        const qint64 after = request.queryValue(QStringLiteral("after_id")).value_or(QString()).toLongLong();
        if (after == 0)
            return FakeResponse::envelope(Json { { "items", Json::array({ guardEvent(5, 7, "terminated") }) },
                { "next_after_id", 5 }, { "has_more", true } });
        if (after == 5)
            return FakeResponse::envelope(Json { { "items", Json::array({ guardEvent(9, 8, "relationship_reopened") }) },
                { "next_after_id", 9 }, { "has_more", false } });
        return FakeResponse::envelope(Json { { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } });
    });
    start();
    signInToHome();
    // Waits on the file, not on the requests, because the second start depends on what was written
    // there before stop().
    waitFor([&] { return storedGuardsCleaned(9); });
    waitForTheGuardRefresh();
    // Only the first two cursors are compared; a further refresh may add requests that start from
    // 9.
    EXPECT_EQ(guardCursors().mid(0, 2), (QList<qint64> { 0, 5 }));
    EXPECT_EQ(diagnostic(C2cGuardDiagnostic::cleanupCompleted), 2);

    // A second start over the same preferences file: it reads on from the stored cursor, and the stored clean-ups
    // stay done.
    stop();
    // The loop below expects 9 for each recorded cursor, so the 0 and 5 of the first start must be
    // gone before the app runs again.
    server.clear();
    start();
    // No sign-in here: the second start has to reach home with the session kept from the first.
    waitFor([&] { return showsHome(); });
    waitForTheGuardRefresh();
    // Not an empty loop: the wait above returns only with at least two cursors recorded.
    for (const qint64 cursor : guardCursors())
        EXPECT_EQ(cursor, 9) << "no guard page is read again";
    EXPECT_GE(diagnostic(C2cGuardDiagnostic::syncSucceeded), 2);
    EXPECT_EQ(diagnostic(C2cGuardDiagnostic::cleanupCompleted), 0);
    EXPECT_EQ(diagnostic(C2cGuardDiagnostic::cacheRebuilt), 0);
    EXPECT_TRUE(storedGuardsCleaned(9));
}

TEST_F(MessageCenterJourneyTest, MarkingAllReadAfterAStaleSnapshotWhoseReloadFailsReportsTheFailure)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/message-center/summary"),
        FakeResponse::envelope(Json { { "system_message_unread_count", 3 }, { "announcement_unread_count", 0 },
            { "incoming_friend_request_count", 0 }, { "group_notification_count", 0 } }));
    // The first page loads; once the snapshot has moved on the server no longer answers it.
    server.on(QStringLiteral("GET"), kNotificationsPath, [this](const RecordedRequest &) {
        // The recorded PATCH is the switch: page reads before it succeed, and the reload that
        // follows the 409 gets the 503.
        if (!requestsTo(QStringLiteral("PATCH"), kReadStatePath).isEmpty())
            return FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务繁忙" } });
        return FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 }, { "title", "审核通知" },
                                                 { "is_read", false } } }) },
            { "has_more", false }, { "unread_count", 3 }, { "read_through_cursor", "rt-old" } });
    });
    server.on(QStringLiteral("PATCH"), kReadStatePath,
        FakeResponse::json(409, Json { { "code", 40001 }, { "message", "通知快照已更新" } }));
    start();
    signInToHome();

    openPrimaryTab(QStringLiteral("消息"));
    waitFor([&] { return shown<ChatsTab>(window.get()) != nullptr; });
    ChatsTab *chats = shown<ChatsTab>(window.get());
    ChatsListModel *rows = &chats->model();
    int systemRow = -1;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->kindAt(row) == ChatsListModel::Kind::system)
            systemRow = row;
    }
    // Stops here when no system row was found, as -1 would give an invalid index and no usable
    // place to click.
    ASSERT_GE(systemRow, 0);
    const QRect rect = chats->listView()->visualRect(rows->index(systemRow));
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(chats->listView()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    waitFor([&] { return shown<NotificationCenterPage>(window.get()) != nullptr; });

    auto *center = shown<NotificationCenterPage>(window.get());
    // The button is looked up on each poll, since it may be absent or disabled until the first
    // page has loaded.
    waitFor([&] {
        QAbstractButton *markAll = shownButtonNamed(center, QStringLiteral("system-messages-mark-all-read"));
        return markAll && markAll->isEnabled();
    });
    click(shownButtonNamed(center, QStringLiteral("system-messages-mark-all-read")));
    // The confirmation button is searched from the window, not from the notification page.
    waitFor([&] { return shownButtonNamed(window.get(), QStringLiteral("confirm-mark-all-read")) != nullptr; });
    click(shownButtonNamed(window.get(), QStringLiteral("confirm-mark-all-read")));

    waitFor([&] { return NuvoToast::current() != nullptr; });
    EXPECT_EQ(NuvoToast::current()->message(), QStringLiteral("标记失败，请稍后重试"));
    // One PATCH only: after the failed reload the marking is not sent again with the old cursor.
    EXPECT_EQ(requestsTo(QStringLiteral("PATCH"), kReadStatePath).size(), 1);
    // The action can be tried again.
    waitFor([&] { return shownButtonNamed(center, QStringLiteral("system-messages-mark-all-read")) != nullptr; });
}

} // namespace
