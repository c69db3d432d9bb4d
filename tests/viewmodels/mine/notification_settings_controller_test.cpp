/*
 * Exercises the controller behind the notification switches: loading the list, switching comments
 * on or off, and closing the screen during a save. The controller is tied to a subscription, so
 * tests call loaded() to subscribe and wait, and drop the subscription to end it. A switch shows
 * the user's choice at once while requests go out one at a time, each with the version of the last
 * confirmed value. The tests then compare the sent requests with the shown state, including after
 * failures.
 */
#include "viewmodels/mine/notification_settings_controller.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"
#include "viewmodels/mine/notification_settings_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kListPath = QStringLiteral("/api/v1/me/notification-preferences");
const QString kCommentPath = QStringLiteral("/api/v1/me/notification-preferences/interaction_comment");

Json record(const std::string &key, bool enabled, qint64 version)
{
    return Json { { "key", key }, { "enabled", enabled }, { "version", version }, { "available", true } };
}

// Builds the server's list. The flags leave out the activity reminder, which may be absent, or the
// comment setting, which must be present; the other entries do not change.
Json list(bool commentEnabled, qint64 commentVersion, bool withActivity = true, bool withComment = true)
{
    Json items = Json::array();
    if (withComment)
        items.push_back(record("interaction_comment", commentEnabled, commentVersion));
    items.push_back(record("interaction_new_follower", true, 1));
    items.push_back(record("community_update", false, 1));
    items.push_back(record("moderation_result", true, 1));
    if (withActivity)
        items.push_back(record("activity_reminder", true, 1));
    return Json { { "preferences", items } };
}

class NotificationSettingsControllerTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    // Held by pointer so that table tests can start each row with a new container, without the
    // session and loaded state of the previous row.
    std::unique_ptr<ProviderContainer> container
        = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> { networkClientProvider.overrideWithValue(f.client()) });
    // Keeps the controller alive while it is held, and assigning an empty subscription releases
    // it. Being declared after the container, it is also destroyed before it.
    ProviderSubscription kept;

    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }

    std::shared_ptr<NotificationSettingsController> controller()
    {
        return container->read(notificationSettingsProvider.notifier());
    }
    AsyncValue<NotificationSettingsState> state() { return container->read(notificationSettingsProvider); }

    // Subscribes before waiting, because the load would otherwise have no listener to keep its
    // holder in place. Call signIn() first unless the signed-out state is wanted.
    void loaded()
    {
        kept = container->listen(notificationSettingsProvider, [](const auto &) {});
        runUntil([&] { return !state().isLoading(); });
    }

    // Answers every comment write with the value asked for and the next version.
    void echoWrites()
    {
        f.server.on(QStringLiteral("PUT"), kCommentPath, [this](const RecordedRequest &request) {
            ++writes;
            // The version is the write count plus one: the list starts at version 1, so the first
            // write answers 2 and the second 3.
            return FakeResponse::envelope(
                record("interaction_comment", request.json->at("enabled").get<bool>(), writes + 1));
        });
    }

    // Picks the comment writes out of the log in the order they were sent, so that the list read
    // does not disturb the indexes.
    QList<RecordedRequest> commentWrites() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.method == QStringLiteral("PUT") && request.path == kCommentPath)
                found.append(request);
        }
        return found;
    }

    int writes = 0;
};

TEST_F(NotificationSettingsControllerTest, SignedOutShowsFiveUnavailableSwitchesOnWithoutARequest)
{
    // No sign-in comes before this, so the state is built from defaults and finishes loading
    // without the server.
    loaded();
    ASSERT_TRUE(state().hasValue());
    ASSERT_EQ(state().value().preferences.size(), 5);
    // The copy keeps the list alive during the loop; iterating over a member reached through the
    // temporary result of state() could leave the range dangling.
    const auto shown = state();
    for (const NotificationPreference &record : shown.value().preferences) {
        SCOPED_TRACE(record.key.toStdString());
        EXPECT_TRUE(record.enabled);
        EXPECT_FALSE(record.available);
    }
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST_F(NotificationSettingsControllerTest, LoadingNeedsTheFourRequiredKeysAndDefaultsTheActivityReminder)
{
    // An empty failure text means that the load is expected to succeed.
    struct Case {
        const char *name;
        Json reply;
        QString failure;
    };
    const QList<Case> cases {
        { "no activity reminder", list(true, 1, false), {} },
        { "no comment", list(true, 1, true, false), QStringLiteral("响应缺少评论通知偏好") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        f.server.on(QStringLiteral("GET"), kListPath, FakeResponse::envelope(row.reply));
        // The new container has no session, so each row signs in again before loading.
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride> { networkClientProvider.overrideWithValue(f.client()) });
        signIn(QStringLiteral("42"));
        loaded();
        if (!row.failure.isEmpty()) {
            ASSERT_TRUE(state().hasError());
            try {
                std::rethrow_exception(state().error());
            } catch (const JsonFormatError &failure) {
                // The error names the setting that is absent, so the text is compared and not only
                // the type.
                EXPECT_EQ(QString::fromUtf8(failure.what()), row.failure);
            }
            continue;
        }
        // The server left this entry out, so it is filled in as off and unavailable. This differs
        // from the signed-out list, where the same switch is shown as on.
        const std::optional<NotificationPreference> activity
            = state().value().preference(NotificationSettingsController::kActivityReminder);
        ASSERT_TRUE(activity);
        EXPECT_FALSE(activity->enabled);
        EXPECT_FALSE(activity->available);
        // Releases the subscription before the next row replaces the container it belongs to.
        kept = {};
    }
}

TEST_F(NotificationSettingsControllerTest, QuickFlipsAreCoalescedIntoOneMoreRequestWithTheLastChoice)
{
    f.server.on(QStringLiteral("GET"), kListPath, FakeResponse::envelope(list(true, 1)));
    echoWrites();
    signIn(QStringLiteral("42"));
    loaded();

    // Both calls are made before the event loop runs. The first sends its request, and the second
    // finds it in flight and only records the new choice.
    QCoro::Task<void> off = controller()->setCommentNotificationsEnabled(false);
    QCoro::Task<void> on = controller()->setCommentNotificationsEnabled(true);
    // The last choice is already shown while the request for the first one is still open.
    EXPECT_TRUE(state().value().isSaving(NotificationSettingsController::kComment));
    EXPECT_TRUE(state().value().preference(NotificationSettingsController::kComment)->enabled);
    runTask(std::move(on));
    runTask(std::move(off));

    const QList<RecordedRequest> sent = commentWrites();
    // The second request can only be sent after the first answer, because it carries version 2,
    // which that answer supplied. More flips in between would still lead to one further request,
    // holding the last choice.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).header("If-Match"), QByteArrayLiteral("\"1\""));
    EXPECT_EQ(sent.at(0).body, QByteArrayLiteral("{\"enabled\":false}"));
    EXPECT_EQ(sent.at(1).header("If-Match"), QByteArrayLiteral("\"2\""));
    EXPECT_EQ(sent.at(1).body, QByteArrayLiteral("{\"enabled\":true}"));
    EXPECT_FALSE(state().value().isSaving(NotificationSettingsController::kComment));
    // Version 3 is the answer to the second write, so the confirmed value and its version come
    // from the last request.
    EXPECT_EQ(state().value().preference(NotificationSettingsController::kComment)->version, 3);

    // The value the server confirmed, with nothing in flight, sends nothing.
    runTask(controller()->setCommentNotificationsEnabled(true));
    EXPECT_EQ(commentWrites().size(), 2);
}

TEST_F(NotificationSettingsControllerTest, AFailedSaveRollsBackAndAStaleOneShowsTheServersValue)
{
    struct Case {
        const char *name;
        FakeResponse reply;
        bool shownAfter;
        qint64 versionAfter;
    };
    // The two failures end differently. After a 500 the switch returns to the value held before
    // the save, on at version 1. After a version conflict the list is read again, and the server's
    // value is shown, off at version 7.
    const QList<Case> cases {
        { "server error", FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } }), true, 1 },
        { "stale version", FakeResponse::json(409, Json { { "code", 40904 }, { "message", "设置已更新，请刷新后重试" } }),
            false, 7 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        int reads = 0;
        // Only a reload can return version 7, so the first row, which expects version 1, also
        // shows that a plain server error does not trigger one.
        f.server.on(QStringLiteral("GET"), kListPath, [&reads](const RecordedRequest &) {
            ++reads;
            return FakeResponse::envelope(reads == 1 ? list(true, 1) : list(false, 7));
        });
        f.server.on(QStringLiteral("PUT"), kCommentPath, row.reply);
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride> { networkClientProvider.overrideWithValue(f.client()) });
        signIn(QStringLiteral("42"));
        loaded();
        // Both failures reach the caller, whether or not the list was read again.
        EXPECT_THROW(runTask(controller()->setCommentNotificationsEnabled(false)), ApiException);
        const NotificationPreference shown = *state().value().preference(NotificationSettingsController::kComment);
        EXPECT_EQ(shown.enabled, row.shownAfter);
        EXPECT_EQ(shown.version, row.versionAfter);
        EXPECT_FALSE(state().value().isSaving(NotificationSettingsController::kComment));
        kept = {};
    }
}

// Closing the screen disposes the holder: the request in flight is cancelled and nothing is reported.
TEST_F(NotificationSettingsControllerTest, ClosingTheScreenDropsTheSaveInFlightSilently)
{
    f.server.on(QStringLiteral("GET"), kListPath, FakeResponse::envelope(list(true, 1)));
    // The long delay keeps the write unanswered while the screen is closed.
    f.server.on(QStringLiteral("PUT"), kCommentPath,
        FakeResponse::envelope(record("interaction_comment", false, 2)).withDelay(2000));
    signIn(QStringLiteral("42"));
    loaded();
    QCoro::Task<void> saving = controller()->setCommentNotificationsEnabled(false);
    // Waits until the write has reached the server; otherwise the subscription could be dropped
    // before there was a request to cancel.
    runUntil([&] { return commentWrites().size() == 1; });
    kept = {};
    // The task must still finish after the controller is gone, and without throwing, since no
    // screen is left to show the error.
    EXPECT_NO_THROW(runTask(std::move(saving)));
}

} // namespace
