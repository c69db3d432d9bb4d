/*
 * Runs the view model against a fake server and compares the toasts it emits with what became of
 * the change. Both tests take the same path for a row: set the GET and PUT replies, sign in as 42,
 * wait for the preference to load, start the change, then optionally switch to account 43 while
 * the PUT is outstanding or raise the termination barrier beforehand. The container is shared by
 * the rows of a test, while the view model and its signal spy are new for each one.
 */
#include "viewmodels/mine/notification_settings_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "stores/mine/push_quiet_hours_controller.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPushPath = QStringLiteral("/api/v1/me/push-preferences");

// Version 1 serves as the loaded state and version 2 as the server's answer to a successful
// change.
Json pushJson(qint64 version)
{
    return Json { { "quiet_mode", "disabled" }, { "version", version },
        { "group_message_notifications_enabled", true } };
}

class NotificationSettingsViewModelTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    // Must stay declared after f: its initialiser calls f.client(), and members are destroyed in
    // reverse order, so the container goes first.
    ProviderContainer container { { networkClientProvider.overrideWithValue(f.client()) } };

    // Tokens are derived from the id, for example a-42 and r-42, so a second call with another id
    // replaces the whole session, also while a change is under way.
    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }
};

// The quiet-hours editor tells a saved period, a refused one, and nothing at all for a save the account change
// dropped or a sign-out kept from being sent: neither has the server's answer, so it must not read as saved.
TEST_F(NotificationSettingsViewModelTest, TheQuietHoursSaveToastsOnlyWhatReallyHappened)
{
    struct Case {
        const char *name;
        FakeResponse reply;
        bool switchAccount;
        QStringList toasts;
        bool signOutFirst = false;
    };
    // The refused row expects the fixed failure text, not the message in the server's reply. The
    // delayed reply keeps the PUT unanswered long enough for the account to change under it.
    const QList<Case> cases {
        { "saved", FakeResponse::envelope(pushJson(2)), false, { QStringLiteral("免打扰时段已保存") } },
        { "refused", FakeResponse::json(400, Json { { "code", 40000 }, { "message", "免打扰方式无效" } }), false,
            { QStringLiteral("保存失败，请稍后重试") } },
        { "dropped by an account change", FakeResponse::envelope(pushJson(2)).withDelay(5000), true, {} },
        { "kept back by a sign-out", FakeResponse::envelope(pushJson(2)), false, {}, true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        f.server.on(QStringLiteral("GET"), kPushPath, FakeResponse::envelope(pushJson(1)));
        f.server.on(QStringLiteral("PUT"), kPushPath, row.reply);
        signIn(QStringLiteral("42"));
        auto viewModel = std::make_unique<NotificationSettingsViewModel>(container, std::nullopt);
        // The change starts from a loaded preference, and the spy is attached after this wait, so
        // toasts from loading would not be counted.
        runUntil([&] { return viewModel->state().quietHoursPreference.has_value(); });
        QSignalSpy toasts(viewModel.get(), &NotificationSettingsViewModel::toastRequested);
        // Raised after loading, so the sign-in and the GET are already done. Nothing in the loop
        // lowers it again, and its row is the last.
        if (row.signOutFirst)
            container.read(sessionTerminationBarrierProvider.notifier())->raise();

        // QCoro tasks start running at once, so the task is kept and awaited later, leaving room
        // to act while the save is in flight.
        QCoro::Task<void> saving = viewModel->saveQuietHours(QuietHoursSelection { PushQuietMode::AllDay, {}, {} });
        if (row.switchAccount) {
            // Without this wait the account could change before the PUT was sent, and the row
            // would no longer cover a dropped answer.
            runUntil([&] { return f.server.requestCount(QStringLiteral("PUT"), kPushPath) > 0; });
            signIn(QStringLiteral("43"));
        }
        runTask(std::move(saving));
        QStringList shown;
        for (const QList<QVariant> &toast : toasts)
            shown.append(toast.at(0).toString());
        EXPECT_EQ(shown, row.toasts);
        // The zero count tells a save that was never sent from one whose answer was ignored; both
        // give an empty toast list.
        if (row.signOutFirst)
            EXPECT_EQ(f.server.requestCount(QStringLiteral("PUT"), kPushPath), 0);
        // The rows look at the PUT count, so requests from one row must not carry over into the
        // next.
        f.server.clear();
    }
}

// A switch tells the server's own refusal, and nothing for a change the account change dropped or a sign-out kept
// from being sent.
TEST_F(NotificationSettingsViewModelTest, ASwitchChangeToastsTheServersRefusalAndNothingForADroppedOne)
{
    struct Case {
        const char *name;
        FakeResponse reply;
        bool switchAccount;
        bool signOutFirst;
        QStringList toasts;
    };
    // Unlike the quiet-hours save, a successful switch change says nothing, and a refusal shows
    // the server's own message word for word.
    const QList<Case> cases {
        { "saved", FakeResponse::envelope(pushJson(2)), false, false, {} },
        { "refused", FakeResponse::json(409, Json { { "code", 40900 }, { "message", "设置已在别处更改" } }), false,
            false, { QStringLiteral("设置已在别处更改") } },
        { "dropped by an account change", FakeResponse::envelope(pushJson(2)).withDelay(5000), true, false, {} },
        { "kept back by a sign-out", FakeResponse::envelope(pushJson(2)), false, true, {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        f.server.on(QStringLiteral("GET"), kPushPath, FakeResponse::envelope(pushJson(1)));
        f.server.on(QStringLiteral("PUT"), kPushPath, row.reply);
        signIn(QStringLiteral("42"));
        auto viewModel = std::make_unique<NotificationSettingsViewModel>(container, std::nullopt);
        runUntil([&] { return viewModel->state().quietHoursPreference.has_value(); });
        QSignalSpy toasts(viewModel.get(), &NotificationSettingsViewModel::toastRequested);
        if (row.signOutFirst)
            container.read(sessionTerminationBarrierProvider.notifier())->raise();

        QCoro::Task<void> saving = viewModel->setSwitch(NotificationSwitch::GroupMessage, false);
        if (row.switchAccount) {
            runUntil([&] { return f.server.requestCount(QStringLiteral("PUT"), kPushPath) > 0; });
            signIn(QStringLiteral("43"));
        }
        // The task must also end normally in the dropped and kept-back rows; silence does not mean
        // it is left hanging.
        runTask(std::move(saving));
        QStringList shown;
        for (const QList<QVariant> &toast : toasts)
            shown.append(toast.at(0).toString());
        EXPECT_EQ(shown, row.toasts);
        f.server.clear();
    }
}

} // namespace
