/*
 * Drives a C2cChatSettingsViewModel inside a real ProviderContainer whose friend repository, chat
 * client, connection state and clock are replaced by test doubles. A save goes first to the
 * scripted server, which checks the version and answers with the stored preference; an accepted
 * pin then travels on to the chat client, where it can fail and be retried without the server. The
 * tests watch both ends through the recorded updates and pin writes, together with the model's
 * state and its toasts. The overrides and the app binding are in place before the model starts,
 * and the model is destroyed before its container.
 */
#include "viewmodels/messages/c2c_chat_settings_view_model.h"

#include "api/client/api_exception.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "models/common/cursor_page.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_preference_sync_sources.h"
#include "services/im/im_push_binding.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/conversation_pins.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "support/fake_clock.h"
#include "support/fake_im_chat_client.h"
#include "support/run_task.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runUntil;

const QString kPeer = QStringLiteral("u_88");

// The friend's preference as the server keeps it: versioned writes, a stale version refused with 40904.
class ScriptedPreferenceServer final : public FriendRepository {
public:
    // Answers the fetches and takes the successful updates; a test overwrites it to play a change
    // made elsewhere.
    FriendConversationPreference stored;
    int fetches = 0;
    // An entry holds the version and just the fields that were passed, so an untouched field can
    // be told from one set to false or to an empty text. Refused writes are listed too.
    QList<Json> updates;
    // When set, every update waits for it.
    std::optional<Completer<void>> hold;
    // While set, a fetch throws a copy of it instead of answering.
    std::optional<ApiException> fetchFailure;

    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString>) override { co_return {}; }
    QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64 friendUserId) override
    {
        EXPECT_EQ(friendUserId, 88);
        // Counted before the failure check, so a fetch that throws still shows in the count.
        ++fetches;
        if (fetchFailure)
            throw *fetchFailure;
        co_return stored;
    }
    // A compare-and-set: the write must carry the current version, and success raises it by one.
    // With version 3 stored, a write under 3 answers with version 4, and another one under 3 is
    // then refused.
    QCoro::Task<FriendConversationPreference> updateConversationPreference(qint64, qint64 version,
        std::optional<bool> mute, std::optional<bool> pinned, std::optional<QString> remark) override
    {
        Json sent = Json::object();
        sent["version"] = version;
        if (mute)
            sent["mute"] = *mute;
        if (pinned)
            sent["pinned"] = *pinned;
        if (remark)
            sent["remark"] = remark->toStdString();
        // Recorded before the wait and the version check, so a test can count a request that is
        // still held or gets refused.
        updates.append(sent);
        if (hold) {
            // Failing the completer makes the await throw, so nothing below runs and the stored
            // preference keeps its values.
            auto waiting = hold->future();
            co_await std::move(waiting);
        }
        // Compared after the wait, so a held write is judged by the version in force when it
        // resumes.
        if (version != stored.version)
            throw ApiException::business(40904, QStringLiteral("设置已更新，请刷新后重试"), 409, std::nullopt);
        if (mute)
            stored.muteNotifications = *mute;
        if (pinned)
            stored.pinned = *pinned;
        // An empty remark is a request to clear and is stored as no remark, while an absent one
        // leaves the field alone.
        if (remark)
            stored.conversationRemark = remark->isEmpty() ? std::nullopt : remark;
        stored.version += 1;
        co_return stored;
    }
};

// A signed-in account with a bound, connected chat app whose service is a FakeImChatClient.
class C2cChatSettingsViewModelTest : public ::testing::Test {
protected:
    // Declared before the container, which gets its address, so the clock outlives it.
    testsupport::FakeClock clock;
    std::shared_ptr<ScriptedPreferenceServer> server = std::make_shared<ScriptedPreferenceServer>();
    std::shared_ptr<testsupport::FakeImChatClient> chat = std::make_shared<testsupport::FakeImChatClient>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<C2cChatSettingsViewModel> model;
    // Attempts in the order they came, as key=true or key=false, failed ones included.
    QStringList pinWrites;
    bool pinWritesFail = false;
    QList<std::pair<QString, bool>> toasts;

    void SetUp() override
    {
        // Version 3 is the one the model holds after its first load, so the first write of a test
        // carries 3.
        server->stored = FriendConversationPreference { false, false, 3, std::nullopt };
        // Overrides are fixed when the container is built, so both fakes must already exist; tests
        // steer them afterwards through the fixture's shared pointers.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            friendRepositoryProvider.overrideWithValue(std::static_pointer_cast<FriendRepository>(server)),
            imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(chat)),
            imPreferenceSyncConnectionStateProvider.overrideWithValue(ImConnectionState::Connected),
            imNotificationPreferenceClockProvider.overrideWithValue(static_cast<Clock *>(&clock)),
            c2cGuardSynchronizeProvider.overrideWithValue(
                C2cGuardSynchronize([]() -> QCoro::Task<void> { co_return; })) });
        // The binding lives in one of the container's providers, so it can be set only once the
        // container exists.
        container->read(imPushBindingProvider.notifier())->bindApp(1400000001);
        // An empty answer lets a load of the pin states succeed without adding a pin.
        chat->onLoadConversationPinStates = []() -> QCoro::Task<QHash<QString, bool>> { co_return {}; };
        // The attempt is recorded before the failure is thrown, which is why a failed write and
        // its retry show as two entries.
        chat->onSetConversationPinned = [this](ImConversationKey key, bool pinned) -> QCoro::Task<void> {
            pinWrites.append(key.value() + (pinned ? QStringLiteral("=true") : QStringLiteral("=false")));
            if (pinWritesFail)
                throw ImClientException(QStringLiteral("同步聊天置顶失败（错误码：10007）"), 10007, ImFailureKind::Unknown);
            co_return;
        };
    }

    // The model is built on a reference to the container, so it has to go first. Draining
    // afterwards handles events still queued while the fakes are alive.
    void TearDown() override
    {
        model.reset();
        container.reset();
        testsupport::drainEvents();
    }

    // Builds the model, connects the toast recorder before start so that an early toast is not
    // missed, and waits until the first load has ended, whether it succeeded or failed. The number
    // 88 is the friend id that the fake server expects.
    void open(std::optional<QString> title = QStringLiteral(" 阿杰 "))
    {
        model = std::make_unique<C2cChatSettingsViewModel>(
            *container, C2cChatSettingsArgs { kPeer, 88, std::move(title), std::nullopt });
        // The model is also the context object, so the connection ends with it.
        QObject::connect(model.get(), &C2cChatSettingsViewModel::toastRequested, model.get(),
            [this](const QString &text, bool error) { toasts.append({ text, error }); });
        model->start();
        runUntil([this] { return !model->state().loading; });
    }

    // Keys of the settings still waiting for the chat service, for example pin:c2c:u_88.
    [[nodiscard]] QSet<QString> pending() const { return container->read(imNotificationPreferencePendingProvider); }
};

// The server takes the pin and the chat service refuses it. Version 3 is sent, version 4 comes
// back, and the failed second step leaves a pending key and a marker in the state. The retry
// starts from the stored pin, so the chat service sees two writes and the server one.
TEST_F(C2cChatSettingsViewModelTest, APinSavedUnderItsVersionWaitsForTheChatServiceUntilTheRetryCarriesIt)
{
    open();
    ASSERT_EQ(server->fetches, 1);
    ASSERT_TRUE(model->state().preference);
    pinWritesFail = true;

    // The second field is the pin. The empty ones are left out of the request, which the exact
    // comparison below would reveal.
    testsupport::runTask(model->save(C2cPreferenceChange { std::nullopt, true, std::nullopt }));
    ASSERT_EQ(server->updates.size(), 1);
    EXPECT_EQ(server->updates.first(), (Json { { "version", 3 }, { "pinned", true } }));
    // The switch shows the server's answer, and the chats list learns the pin with its new version at once.
    EXPECT_TRUE(model->state().preference->pinned);
    EXPECT_EQ(model->state().preference->version, 4);
    EXPECT_EQ(container->read(conversationPinsProvider).value(QStringLiteral("c2c:u_88")), (ConversationPin { true, 4 }));

    // The step to the chat service may still be running when save returns, so its toast is waited
    // for. The toast's flag is false: the setting is saved and is not reported as an error.
    runUntil([this] { return !toasts.isEmpty(); });
    EXPECT_EQ(toasts.first(), std::make_pair(C2cChatSettingsViewModel::kPinWaiting, false));
    EXPECT_EQ(pinWrites, QStringList { QStringLiteral("c2c:u_88=true") });
    EXPECT_TRUE(pending().contains(QStringLiteral("pin:c2c:u_88")));
    runUntil([this] { return model->state().pinPending; });
    // A waiting pin does not keep the page busy, so other settings can still be changed.
    EXPECT_FALSE(model->state().busy);

    // "置顶设置待同步，点此重试" sends the stored pin again; once it reaches the service the marker goes.
    pinWritesFail = false;
    model->retryPin();
    runUntil([this] { return !model->state().pinPending; });
    EXPECT_EQ(pinWrites, (QStringList { QStringLiteral("c2c:u_88=true"), QStringLiteral("c2c:u_88=true") }));
    EXPECT_EQ(server->updates.size(), 1) << "the retry writes nothing to the server";
    // The one toast is that of the failed attempt; a successful retry is silent.
    EXPECT_EQ(toasts.size(), 1);
}

// The model still holds version 3 while the server is at 7, so the save is refused, the server's
// message is shown as it came and a second fetch brings the new state. The second half holds a
// write open to check that a save is ignored while another is busy, then breaks it with a
// different kind of error.
TEST_F(C2cChatSettingsViewModelTest, AStaleVersionShowsTheServersMessageAndLoadsItsStateAgain)
{
    open();
    // Another device changed the preference meanwhile.
    server->stored = FriendConversationPreference { true, true, 7, QStringLiteral("阿杰老师") };

    testsupport::runTask(model->save(C2cPreferenceChange { false, std::nullopt, std::nullopt }));
    ASSERT_EQ(server->updates.size(), 1);
    EXPECT_EQ(server->updates.first()["version"], 3);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.first(), std::make_pair(QStringLiteral("设置已更新，请刷新后重试"), true));
    // The reload may outlast save. Waiting for loading alone would not do, as it could be false
    // before the reload begins, so the fetch count is checked as well.
    runUntil([this] { return server->fetches == 2 && !model->state().loading; });
    const FriendConversationPreference shown = *model->state().preference;
    EXPECT_EQ(shown.version, 7) << "the switches show the server's state";
    EXPECT_TRUE(shown.muteNotifications);
    EXPECT_TRUE(shown.pinned);
    EXPECT_EQ(shown.conversationRemark, QStringLiteral("阿杰老师"));
    EXPECT_FALSE(model->state().busy);
    EXPECT_TRUE(pinWrites.isEmpty()) << "a refused pin is not carried to the chat service";

    // Another failure gives the fixed text, and nothing is stored.
    server->hold.emplace();
    // Waiting for this save here would never end, since the server holds it. It is driven in the
    // background, and the outcome tells when it has finished.
    auto saving = std::make_shared<testsupport::runtask::TaskOutcome<void>>();
    auto driver = testsupport::runtask::drive<void>(
        model->save(C2cPreferenceChange { std::nullopt, false, std::nullopt }), saving);
    runUntil([this] { return model->state().busy; });
    // A second toggle while the first is sent does nothing.
    testsupport::runTask(model->save(C2cPreferenceChange { std::nullopt, true, std::nullopt }));
    // The refused mute and the held pin make two; the toggle made while busy never reached the
    // server.
    EXPECT_EQ(server->updates.size(), 2);
    // This is no ApiException, so it carries no server message and the toast falls back to the
    // fixed text.
    server->hold->fail(std::runtime_error("connection reset"));
    runUntil([&] { return saving->done; });
    EXPECT_EQ(toasts.last(), std::make_pair(C2cChatSettingsViewModel::kSaveFailed, true));
    EXPECT_FALSE(model->state().busy);
    // The held write broke off before it changed anything, so the pin loaded with version 7 still
    // shows.
    EXPECT_TRUE(model->state().preference->pinned);
}

// A blank title without a remark leaves the fixed name 好友; a saved remark takes its place, and
// clearing it brings the fixed name back. The callback plays the sheet: it gets the current remark
// and answers with a text, with an empty text to clear, or with nullopt to cancel.
TEST_F(C2cChatSettingsViewModelTest, TheRemarkNamesTheFriendOnceSavedAndAnEmptyOneClearsIt)
{
    open(QStringLiteral("  "));
    EXPECT_EQ(model->state().displayName, QStringLiteral("好友"));
    EXPECT_FALSE(model->state().remark);

    QString offered;
    testsupport::runTask(model->editRemark([&offered](QString initial) -> QCoro::Task<std::optional<QString>> {
        offered = initial;
        co_return QStringLiteral(" 阿杰 ");
    }));
    EXPECT_EQ(offered, QString());
    // The spaces around the answer are trimmed before the write.
    EXPECT_EQ(server->updates.last()["remark"], "阿杰");
    EXPECT_EQ(model->state().remark, QStringLiteral("阿杰"));
    EXPECT_EQ(model->state().displayName, QStringLiteral("阿杰"));

    testsupport::runTask(model->editRemark([&offered](QString initial) -> QCoro::Task<std::optional<QString>> {
        offered = initial;
        co_return QString();
    }));
    EXPECT_EQ(offered, QStringLiteral("阿杰"));
    // Clearing is sent as an empty text and not left out, because a missing remark means no
    // change.
    EXPECT_EQ(server->updates.last()["remark"], "");
    EXPECT_FALSE(model->state().remark) << "the row shows 未设置";
    EXPECT_EQ(model->state().displayName, QStringLiteral("好友"));

    // Cancelling the sheet sends nothing.
    testsupport::runTask(model->editRemark(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }));
    EXPECT_EQ(server->updates.size(), 2);
}

// Declining leaves no toast, and confirming ends in a single notice with clearing false again. The
// second part fails a reload while the guard sync is not ready, which decides the error text.
TEST_F(C2cChatSettingsViewModelTest, ClearingHistoryOnlyToldAfterConfirmingAndFailedLoadsExplainThemselves)
{
    open();
    testsupport::runTask(model->clearHistory([]() -> QCoro::Task<bool> { co_return false; }));
    EXPECT_TRUE(toasts.isEmpty());
    testsupport::runTask(model->clearHistory([]() -> QCoro::Task<bool> { co_return true; }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first, C2cChatSettingsViewModel::kClearUnsupported);
    EXPECT_FALSE(model->state().clearing);

    // Set after open, so the first load succeeds and the reload below is the one that fails.
    server->fetchFailure = ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败"));
    // load does not throw to its caller; the failure is kept in the state, and loading still
    // returns to false.
    testsupport::runTask(model->load());
    EXPECT_TRUE(model->state().error);
    EXPECT_FALSE(model->state().loading);
    EXPECT_EQ(model->errorMessage(), C2cChatSettingsViewModel::kGuardUnknown) << "the guard sync is not ready";
}

// The ready flag and the ended set are written before open, so the model starts with them. The
// preference is fetched even while the friendship is ended, which is why the count is 1 before the
// set changes.
TEST_F(C2cChatSettingsViewModelTest, AnEndedFriendshipShowsOnlyItsNoticeAndThePageLoadsAgainWhenItReopens)
{
    container->read(c2cGuardSyncReadyProvider.notifier())->set(true);
    container->read(c2cTerminatedPeersProvider.notifier())->set(QSet<QString> { kPeer });
    open();
    EXPECT_TRUE(model->state().relationshipEnded);
    EXPECT_EQ(server->fetches, 1);

    // The friendship starts again: the peer leaves the ended set and the page loads by itself.
    container->read(c2cTerminatedPeersProvider.notifier())->set(QSet<QString> {});
    runUntil([this] { return server->fetches == 2 && !model->state().loading; });
    EXPECT_FALSE(model->state().relationshipEnded);
    EXPECT_TRUE(model->state().preference);

    // With the guard sync ready a failed load says so.
    server->fetchFailure = ApiException(ApiExceptionType::server, QStringLiteral("服务器繁忙"));
    testsupport::runTask(model->load());
    // The text depends on the guard sync's readiness and not on the exception, whose own message
    // is not shown.
    EXPECT_EQ(model->errorMessage(), C2cChatSettingsViewModel::kLoadFailed);
}

} // namespace
