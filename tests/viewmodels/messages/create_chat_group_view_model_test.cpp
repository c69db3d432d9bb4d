/*
 * Checks that completing a create-group draft makes at most one group, whatever interrupts it. A
 * completion posts the command to the server, passes the authorized group to the chat client,
 * confirms the result with a PUT and enters the conversation. The stored draft keeps the created
 * group's id and a marker telling whether the chat client was invoked. After a restart or a
 * failure those two values, together with the server's group detail, decide whether the creation
 * is resumed, the group is just opened, or the user is only told to wait. The group picture and
 * the refresh of the conversation names are covered at the end.
 */
#include "viewmodels/messages/create_chat_group_view_model.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "api/media/uploaded_image.h"
#include "api/client/network_client_fixture.h"
#include "async/completer.h"
#include "async/serial_queue.h"
#include "models/chat/chat_group_creation_draft.h"
#include "models/im/im_group_creation.h"
#include "platform/logging/log_recorder.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "stores/groups/chat_group_creation_draft_controller.h"
#include "stores/groups/shared_preferences_chat_group_creation_draft_persistence.h"
#include "support/fake_im_chat_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using testsupport::runUntil;

constexpr qint64 kCreatorId = 10001;
// The paths below spell this id out, as does the provider group id in the answers, so a new value
// has to be changed in all of them.
constexpr qint64 kCreatedGroupId = 301;
const QString kCreatePath = QStringLiteral("/api/v1/chat-groups");
const QString kCreatedGroupDetailPath = QStringLiteral("/api/v1/chat-groups/301");
const QString kRecoverPath = QStringLiteral("/api/v1/chat-groups/301/client-creation-authorization");
const QString kConfirmPath = QStringLiteral("/api/v1/chat-groups/301/client-creation-confirmation");

// Serves two endpoints: the first creation command and the later recovery of a grant for the same
// group. Both have to name the same group, or a resumed creation would not match the id in the
// draft.
Json creationAuthorization(const char *status = "client_create_authorized")
{
    return Json { { "id", kCreatedGroupId }, { "creation_status", status }, { "provider_group_id", "@TGS#301" },
        { "provider_group_type", "Public" }, { "provider_group_name", "林小雨、陈一舟、漫漫" },
        { "initial_member_im_user_ids", Json::array({ "u10002", "u10003" }) }, { "creation_grant", "grant-1" },
        { "code_delivery", "recoverable" }, { "creation_expires_at", "2030-01-01T00:00:00Z" } };
}

// The two flags steer a completion that finds a group already recorded in its draft. Pending with
// an untouched marker leads to a recovered grant and a chat call; not pending but enterable opens
// the group; neither gives only a message.
Json creationDetail(bool pending, bool canEnter)
{
    return Json { { "id", kCreatedGroupId }, { "name", "林小雨、陈一舟、漫漫" }, { "status", "active" },
        { "provider_group_id", "@TGS#301" }, { "can_enter_chat", canEnter }, { "client_creation_pending", pending } };
}

// One create-group screen over the loopback server and a scripted chat client; restart() opens the same
// stored draft anew, as the next start of the app does.
struct CreateGroupFixture : testsupport::NetworkClientFixture {
    // The preferences, the persistence and the write queue are made once and shared by each
    // controller restart() builds. That is what lets a draft outlive the controller and view model
    // that wrote it.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<SharedPreferencesChatGroupCreationDraftPersistence> persistence
        = std::make_shared<SharedPreferencesChatGroupCreationDraftPersistence>(preferences, clock);
    std::shared_ptr<SerialQueue> writes = std::make_shared<SerialQueue>();
    std::unique_ptr<ChatGroupCreationDraftController> draft;
    std::shared_ptr<ChatGroupRepository> repository;
    std::shared_ptr<testsupport::FakeImChatClient> chat = std::make_shared<testsupport::FakeImChatClient>();
    std::unique_ptr<CreateChatGroupViewModel> viewModel;
    // Read afresh through the dependency on each call, so a test can sign the user out in the
    // middle of a completion by setting it to nullopt.
    std::optional<qint64> generation = 1;
    QStringList toasts;
    int leaves = 0;
    QList<std::pair<QString, std::optional<CreatedGroupConversationReceipt>>> entered;
    LogRecorder logs;
    // Both picture functions are copied into the dependencies by restart(). Setting them
    // afterwards has no effect on the view model in place, so a test assigns them first and then
    // restarts.
    std::function<QCoro::Task<std::optional<PickedImageFile>>()> pickAvatar;
    std::function<QCoro::Task<UploadedImage>(QByteArray, QString, QString)> uploadAvatar;

    CreateGroupFixture()
    {
        repository = std::make_shared<NetworkChatGroupRepository>(client());
        // The default answers for a completion that goes through. A test replaces one by
        // registering the same method and path again.
        server.on(QStringLiteral("POST"), kCreatePath, testsupport::always(FakeResponse::envelope(creationAuthorization())));
        server.on(QStringLiteral("PUT"), kConfirmPath, testsupport::always(FakeResponse::envelope(Json::object())));
        restart();
    }

    void restart()
    {
        // The old view model goes first because its dependencies hand out a raw pointer to the
        // draft controller, which is replaced a few lines below.
        viewModel.reset();
        ChatGroupCreationDraftController::Setup setup;
        setup.persistence = persistence;
        setup.writes = writes;
        setup.clock = &clock;
        setup.ownerUserId = kCreatorId;
        setup.canCreate = true;
        draft = std::make_unique<ChatGroupCreationDraftController>(std::move(setup));
        // The stored draft has to be in the controller before the view model can use it; otherwise
        // a completion could start without the earlier picks or the marker.
        runTask(draft->loaded());
        CreateChatGroupViewModel::Dependencies deps;
        deps.sessionGeneration = [this] { return generation; };
        deps.sessionUserId = [] { return QString::number(kCreatorId); };
        // Looks the controller up at each call instead of keeping its address, since restart()
        // puts a new object in its place.
        deps.draft = [this] { return draft.get(); };
        deps.repository = [this] { return repository; };
        deps.chat = [this] { return std::static_pointer_cast<ImChatClient>(chat); };
        deps.ensureConnected = []() -> QCoro::Task<void> { co_return; };
        // Records the destination and the receipt instead of navigating. An entry without a
        // receipt is kept as well, since the tests tell the two kinds apart.
        deps.enter = [this](const QString &location, const std::optional<CreatedGroupConversationReceipt> &receipt) {
            entered.append({ location, receipt });
            return true;
        };
        deps.backToMessages = [this] { ++leaves; };
        deps.toast = [this](const QString &message, ToastKind) { toasts.append(message); };
        deps.clock = &clock;
        deps.pickAvatar = pickAvatar;
        deps.uploadAvatar = uploadAvatar;
        viewModel = std::make_unique<CreateChatGroupViewModel>(std::move(deps));
    }

    void pick(std::initializer_list<qint64> ids)
    {
        for (const qint64 id : ids)
            runTask(draft->toggleInviteeWithResult(ChatGroupInvitee::friendOf(id), ChatGroupCreationPolicy {}));
    }
    void completeOnce() { runTask(viewModel->complete(ChatGroupCreationPolicy {})); }
    [[nodiscard]] int posts() const { return server.requestCount(QStringLiteral("POST"), kCreatePath); }
    // Reads through the persistence and not from the controller, so it shows what the next start
    // would load. It is empty once the draft is cleared, so a test that expects a draft can
    // dereference it directly.
    [[nodiscard]] std::optional<ChatGroupCreationDraft> stored() const
    {
        return runTask(persistence->load(kCreatorId));
    }
    void refuseChatCreation(ImGroupCreationFailureKind kind)
    {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine.
        // Without it the exception would leave the call itself instead of arriving when the
        // returned task is awaited.
        chat->onCreateGroup = [kind](ImGroupCreationRequest) -> QCoro::Task<ImCreatedGroup> {
            throw ImGroupCreationException(QStringLiteral("创建群聊失败(10025)"), 10025, kind, QStringLiteral("sdk_create"));
            co_return ImCreatedGroup {};
        };
    }

    // A destructor body runs before the members are destroyed, so the requests are ended while the
    // view model, the draft and the repository still exist.
    ~CreateGroupFixture() { endRequests(); }
};

TEST(CreateChatGroupViewModelTest, TwoQuickPressesCreateOneGroupAndOpenItWithTheReceipt)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    Completer<void> hold;
    f.chat->onCreateGroup = [hold](ImGroupCreationRequest request) -> QCoro::Task<ImCreatedGroup> {
        // The completer is copied into the coroutine's own frame, because the captured one is
        // const inside the lambda. The copies share one state: completing hold in the test body
        // releases the call waiting here.
        Completer<void> gate = hold;
        co_await gate.future();
        co_return ImCreatedGroup { request.groupId };
    };
    auto first = f.viewModel->complete(ChatGroupCreationPolicy {});
    // The chat call comes only after the server's answer to the command, so the event loop has to
    // turn until it is reached. The second press then surely falls into a running completion.
    runUntil([&] { return f.chat->callCount(QStringLiteral("createGroup")) == 1; });
    f.completeOnce(); // dropped: a completion runs
    hold.complete();
    runTask(std::move(first));

    EXPECT_EQ(f.posts(), 1);
    EXPECT_EQ(f.chat->callCount(QStringLiteral("createGroup")), 1);
    ASSERT_EQ(f.entered.size(), 1);
    EXPECT_TRUE(f.entered.first().first.startsWith(QStringLiteral("/conversations/group/")));
    ASSERT_TRUE(f.entered.first().second);
    EXPECT_EQ(f.entered.first().second->chatGroupId, kCreatedGroupId);
    EXPECT_EQ(f.entered.first().second->providerGroupId, QStringLiteral("@TGS#301"));
    EXPECT_FALSE(f.stored()); // the draft is done with
    // The confirmation may still be under way when complete() has returned, so it is waited for
    // instead of being counted at once.
    runUntil([&] { return f.server.requestCount(QStringLiteral("PUT"), kConfirmPath) == 1; });
    EXPECT_TRUE(f.logs.lines(QStringLiteral("NUVO.IM")).isEmpty());
}

TEST(CreateChatGroupViewModelTest, ARestartBeforeTheChatServiceCallRecoversAFreshGrantAndCreatesOnce)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    // The app closes once the server accepted the command.
    f.chat->onCreateGroup = [](ImGroupCreationRequest) -> QCoro::Task<ImCreatedGroup> {
        // NotStarted says that the chat service never received the request. The draft therefore
        // keeps group 301 with the marker false, and a later completion may call the chat service
        // again.
        throw ImGroupCreationException(QStringLiteral("聊天服务未登录"), std::nullopt,
            ImGroupCreationFailureKind::NotStarted, QStringLiteral("client_state"));
        co_return ImCreatedGroup {};
    };
    f.completeOnce();
    ASSERT_EQ(f.stored()->createdGroupId, kCreatedGroupId);
    EXPECT_EQ(f.stored()->clientCreateSdkInvoked, false);

    f.restart();
    f.chat->onCreateGroup = {};
    // The detail reports the creation as still pending. With the marker false this sends the
    // completion to the recovery endpoint for a new grant, since the view model that held the
    // first one is gone.
    f.server.on(QStringLiteral("GET"), kCreatedGroupDetailPath, testsupport::always(FakeResponse::envelope(creationDetail(true, false))));
    f.server.on(QStringLiteral("POST"), kRecoverPath, testsupport::always(FakeResponse::envelope(creationAuthorization())));
    f.completeOnce();

    // Still the one command from before the restart: the recorded group id keeps the second
    // completion from posting another.
    EXPECT_EQ(f.posts(), 1);
    EXPECT_EQ(f.server.requestCount(QStringLiteral("POST"), kRecoverPath), 1);
    EXPECT_EQ(f.chat->callCount(QStringLiteral("createGroup")), 2); // the refused one and this one
    ASSERT_EQ(f.entered.size(), 1);
    EXPECT_TRUE(f.entered.first().second);
}

TEST(CreateChatGroupViewModelTest, AfterTheMarkerWasSavedTheChatServiceIsNeverAskedAgain)
{
    // Each row is a detail answer with the outcome it must lead to. The first, not pending and
    // enterable, opens the group; the second, still pending, gives the no-repeat text; the third,
    // neither pending nor enterable, says that the result is being confirmed.
    const struct {
        const char *what;
        bool pending;
        bool canEnter;
        bool enters;
        QString message;
    } cases[] = {
        { "the server lets the user in", false, true, true, {} },
        { "the server still waits", true, false, false, CreateChatGroupViewModel::kNoRepeatText },
        { "recorded but not enterable", false, false, false, QStringLiteral("建群结果正在确认，请稍后在消息列表刷新查看") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CreateGroupFixture f;
        f.pick({ 10002, 10003 });
        // Writes the state directly into the draft instead of running a completion. The id is
        // recorded first, and the marker is then set for that same id.
        runTask(f.draft->markCreated(kCreatedGroupId));
        ASSERT_TRUE(runTask(f.draft->markSdkCreateInvoked(kCreatedGroupId)));
        f.restart(); // the app closed right after the marker was saved
        f.server.on(QStringLiteral("GET"), kCreatedGroupDetailPath,
            testsupport::always(FakeResponse::envelope(creationDetail(c.pending, c.canEnter))));
        f.completeOnce();
        // Three zeros rule out each way to a second group: no chat call, no new command and no
        // recovered grant. Only the detail is asked for.
        EXPECT_EQ(f.chat->callCount(QStringLiteral("createGroup")), 0);
        EXPECT_EQ(f.posts(), 0);
        EXPECT_EQ(f.server.requestCount(QStringLiteral("POST"), kRecoverPath), 0);
        EXPECT_EQ(f.entered.size(), c.enters ? 1 : 0);
        if (c.enters)
            EXPECT_FALSE(f.entered.first().second); // no receipt: this run did not see the creation
        else
            EXPECT_EQ(f.toasts.value(0), c.message);
    }
}

// Rejected is a definite answer that no group was made, so the marker, set before the chat call,
// is taken back. Without that the retry would end in the no-repeat text.
TEST(CreateChatGroupViewModelTest, ARefusalResetsTheMarkerAndTheRetryGoesThroughTheRecordedGroup)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    f.refuseChatCreation(ImGroupCreationFailureKind::Rejected);
    f.completeOnce();
    // The toast joins the exception's own text with the invitation to press again.
    EXPECT_EQ(f.toasts.value(0), QStringLiteral("创建群聊失败(10025)，请再次点击完成重试"));
    EXPECT_EQ(f.stored()->clientCreateSdkInvoked, false);
    EXPECT_EQ(f.leaves, 0);
    // Exactly one line is logged, and its stage is the one the exception carries, here sdk_create.
    EXPECT_EQ(f.logs.lines(QStringLiteral("NUVO.IM")),
        QStringList { QStringLiteral("group_create_failed stage=sdk_create kind=rejected code=10025") });

    f.chat->onCreateGroup = {};
    f.server.on(QStringLiteral("GET"), kCreatedGroupDetailPath, testsupport::always(FakeResponse::envelope(creationDetail(true, false))));
    f.server.on(QStringLiteral("POST"), kRecoverPath, testsupport::always(FakeResponse::envelope(creationAuthorization())));
    f.completeOnce();
    // The retry adds no command. It recovers a grant for group 301 and creates the group with
    // that.
    EXPECT_EQ(f.posts(), 1);
    EXPECT_EQ(f.server.requestCount(QStringLiteral("POST"), kRecoverPath), 1);
    EXPECT_EQ(f.entered.size(), 1);
}

// Unknown means that the chat service may have made the group. The marker therefore stays true and
// the kept authorization is dropped, and the screen is left, because another try could make a
// second group.
TEST(CreateChatGroupViewModelTest, AnUncertainOutcomeLeavesAndIsNeverRetried)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    f.refuseChatCreation(ImGroupCreationFailureKind::Unknown);
    f.completeOnce();
    EXPECT_EQ(f.leaves, 1);
    EXPECT_EQ(f.stored()->clientCreateSdkInvoked, true);
    EXPECT_FALSE(f.viewModel->hasKeptAuthorization());

    f.restart();
    f.server.on(QStringLiteral("GET"), kCreatedGroupDetailPath, testsupport::always(FakeResponse::envelope(creationDetail(true, false))));
    f.completeOnce();
    // The one call is from before the restart. The detail still says pending, as it does after a
    // refusal, but the marker is true here, so the completion stops at the text.
    EXPECT_EQ(f.chat->callCount(QStringLiteral("createGroup")), 1);
    EXPECT_EQ(f.toasts.last(), CreateChatGroupViewModel::kNoRepeatText);
}

TEST(CreateChatGroupViewModelTest, AFailedCommandIsSentAgainUnderItsKeyUntilTheSelectionChanges)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    f.server.on(QStringLiteral("POST"), kCreatePath,
        testsupport::always(FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" } })));
    // Both presses send the same picks, so the server can recognise the second as a repeat of the
    // first. The third adds 10004 and is a different command, which needs a key of its own.
    f.completeOnce();
    f.completeOnce();
    f.pick({ 10004 });
    f.completeOnce();
    QList<QByteArray> keys;
    for (const RecordedRequest &request : f.server.requests())
        if (request.method == QLatin1String("POST") && request.path == kCreatePath)
            keys.append(request.header("Idempotency-Key"));
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.at(0), keys.at(1));
    EXPECT_NE(keys.at(1), keys.at(2));
    // No answer has named a group, so nothing is recorded and each completion starts again with
    // the command.
    EXPECT_FALSE(f.stored()->createdGroupId);
    // One line for each of the three failed completions, with the stage authorization because none
    // got as far as the chat service.
    EXPECT_EQ(f.logs.lines(QStringLiteral("NUVO.IM")).size(), 3);
    EXPECT_TRUE(f.logs.lines(QStringLiteral("NUVO.IM")).first().startsWith(
        QStringLiteral("group_create_failed stage=authorization kind=")));
}

// The group's picture: a type the group does not take is refused before anything is sent; an upload that fails
// says so and leaves no picture; one that succeeds goes into the draft and with it into the creation command.
TEST(CreateChatGroupViewModelTest, TheGroupPictureIsCheckedUploadedAndSentWithTheGroup)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    PickedImageFile file;
    QList<std::pair<QString, QString>> uploads;
    bool failUpload = false;
    // Captures by reference, so each pick returns whatever file holds at that moment; the test
    // swaps the file and the failure flag between picks.
    f.pickAvatar = [&]() -> QCoro::Task<std::optional<PickedImageFile>> { co_return std::optional<PickedImageFile>(file); };
    f.uploadAvatar = [&](QByteArray, QString name, QString type) -> QCoro::Task<UploadedImage> {
        uploads.append({ name, type });
        if (failUpload)
            throw std::runtime_error("offline");
        co_return UploadedImage { QStringLiteral("https://cdn.example.com/g.png"), QStringLiteral("asset-7") };
    };
    // Builds the view model again so that it takes the two functions just set. The picks made
    // above come back from the stored draft.
    f.restart();

    file = { QString(), QStringLiteral("moving.gif"), QStringLiteral("image/gif"), QByteArray("GIF") };
    runTask(f.viewModel->pickAndUploadAvatar());
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(f.toasts.last(), QStringLiteral("群头像仅支持 JPG、PNG 或 WebP"));

    // A name without an extension and a type with spaces and capitals. The type is trimmed and
    // lowercased to image/png before the check, and the upload gets the name chat-group-avatar.png
    // with an extension that fits it.
    file = { QString(), QStringLiteral("photo"), QStringLiteral(" Image/PNG "), QByteArray("PNG") };
    failUpload = true;
    runTask(f.viewModel->pickAndUploadAvatar());
    EXPECT_EQ(f.toasts.last(), QStringLiteral("群头像上传失败，请稍后重试"));
    // The busy flag has to fall after a failure too, or the screen would go on showing an upload.
    EXPECT_FALSE(f.viewModel->state().uploadingAvatar);
    EXPECT_FALSE(f.draft->state().maybeValue()->avatarAssetId);

    failUpload = false;
    runTask(f.viewModel->pickAndUploadAvatar());
    EXPECT_EQ(uploads.last(), std::make_pair(QStringLiteral("chat-group-avatar.png"), QStringLiteral("image/png")));
    EXPECT_EQ(f.stored()->avatarAssetId, QStringLiteral("asset-7"));
    f.completeOnce();
    Json body;
    // Goes through all requests and keeps the body of the last matching one; here there is a
    // single creation command.
    for (const RecordedRequest &request : f.server.requests())
        if (request.method == QLatin1String("POST") && request.path == kCreatePath)
            body = request.json.value_or(Json());
    EXPECT_EQ(body["avatar_asset_id"], "asset-7") << body.dump();
}

TEST(CreateChatGroupViewModelTest, ASignOutDuringTheChatCallDropsTheResultSilently)
{
    CreateGroupFixture f;
    f.pick({ 10002, 10003 });
    f.chat->onCreateGroup = [&f](ImGroupCreationRequest request) -> QCoro::Task<ImCreatedGroup> {
        // The session ends inside the chat call, which then succeeds. The completion has to
        // compare the generation again after the call, and on a change it neither opens the group
        // nor shows a toast nor keeps the grant.
        f.generation = std::nullopt;
        co_return ImCreatedGroup { request.groupId };
    };
    f.completeOnce();
    EXPECT_TRUE(f.entered.isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_FALSE(f.viewModel->hasKeptAuthorization());
}

// A created group is named in the conversation lists from the group profiles, which the screen's wiring reads
// again.
TEST(CreateChatGroupViewModelTest, TheScreensWiringReadsTheGroupProfilesAgain)
{
    testsupport::NetworkClientFixture net;
    const QString groups = QStringLiteral("/api/v1/me/chat-groups");
    net.server.on(QStringLiteral("GET"), groups, FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } }));
    // The container gets the loopback client and a signed-in user 42, so the wiring under test is
    // the one dependenciesFrom() builds and not the hand-made dependencies of the other tests.
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("42") }) } };
    const auto reads = [&net, &groups] { return net.server.requestCount(QStringLiteral("GET"), groups); };
    // Held to the end of the test so that the provider keeps a listener. Listening brings the
    // first read, and the invalidation below has to bring the second.
    const ProviderSubscription held = container.listen(
        chatGroupConversationProfilesProvider, [](const AsyncValue<QHash<QString, ChatGroupSummary>> &) {});
    runUntil([&] { return reads() == 1; });

    CreateChatGroupViewModel::dependenciesFrom(container).invalidateConversationProfiles();
    runUntil([&] { return reads() == 2; });
    // This test uses the plain network fixture, without the destructor of CreateGroupFixture that
    // ends the requests, so it does so itself.
    net.endRequests();
}

} // namespace
