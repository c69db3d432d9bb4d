/*
 * Checks the controller that edits and saves one user's draft of a chat group, from loading it
 * through choosing invitees, preparing a submission and recording the created group to clearing
 * it. The fixture owns the preferences, the clock and the write queue, and controllers opened on
 * it share them, so a later controller starts from what was saved before. Tests compare the
 * controller's state with the draft parsed back from the preferences. A wrapper around the
 * preferences persistence can hold saves at a gate, which lets a save overlap a removal.
 */
#include "stores/groups/chat_group_creation_draft_controller.h"

#include "async/completer.h"
#include "async/serial_queue.h"
#include "models/chat/chat_group_creation_policy.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "stores/groups/shared_preferences_chat_group_creation_draft_persistence.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::runUntil;

constexpr qint64 kDraftOwner = 7;

// The preferences persistence, whose saves can be held back to race them against a removal.
class GatedDraftPersistence final : public ChatGroupCreationDraftPersistence {
public:
    GatedDraftPersistence(std::shared_ptr<PreferencesStore> preferences, Clock &clock)
        : inner(std::move(preferences), clock)
    {
    }

    QCoro::Task<std::optional<ChatGroupCreationDraft>> load(qint64 userId) override { return inner.load(userId); }
    QCoro::Task<void> save(ChatGroupCreationDraft draft) override
    {
        // Looked at once, when the save starts. Turning holdSaves off later does not free a save
        // that is already waiting; completing release does.
        if (holdSaves) {
            // The test completes the member and not this copy, so the wait ends only because
            // copies of a Completer share their completion.
            Completer<void> gate = release;
            co_await gate.future();
        }
        co_await inner.save(std::move(draft));
    }
    QCoro::Task<void> clear(qint64 userId) override { return inner.clear(userId); }

    SharedPreferencesChatGroupCreationDraftPersistence inner;
    bool holdSaves = false;
    Completer<void> release;
};

struct DraftFixture {
    // Members are initialised in the order they are declared. The persistence is built from the
    // preferences and the clock, so both have to stand above it.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    testsupport::FakeClock clock;
    std::shared_ptr<GatedDraftPersistence> persistence = std::make_shared<GatedDraftPersistence>(preferences, clock);
    std::shared_ptr<SerialQueue> writes = std::make_shared<SerialQueue>();

    // Returns once the load has finished, so a test can read the state at once. The controller is
    // given a pointer to the fixture's clock and must not outlive the fixture.
    std::unique_ptr<ChatGroupCreationDraftController> open(bool canCreate = true)
    {
        ChatGroupCreationDraftController::Setup setup;
        setup.persistence = persistence;
        setup.writes = writes;
        setup.clock = &clock;
        setup.ownerUserId = kDraftOwner;
        setup.canCreate = canCreate;
        auto controller = std::make_unique<ChatGroupCreationDraftController>(std::move(setup));
        runTask(controller->loaded());
        return controller;
    }

    // Reads the preferences directly, past the controller and the persistence, so it shows what
    // was really saved. Nothing comes back when the key is absent, and tests use that to see a
    // removal.
    [[nodiscard]] std::optional<ChatGroupCreationDraft> stored() const
    {
        const std::optional<QString> text
            = preferences->getString(SharedPreferencesChatGroupCreationDraftPersistence::keyFor(kDraftOwner));
        if (!text)
            return std::nullopt;
        return ChatGroupCreationDraft::fromJson(Json::parse(text->toStdString()));
    }

    // Writes under the key of kDraftOwner whatever owner the draft names, which is how a test
    // plants another user's draft there.
    void store(const ChatGroupCreationDraft &draft)
    {
        preferences->setString(SharedPreferencesChatGroupCreationDraftPersistence::keyFor(kDraftOwner),
            QString::fromStdString(draft.toJson().dump()));
    }
};

ChatGroupCreationPolicy draftPolicyOfMembers(qint64 maxMembers)
{
    ChatGroupCreationPolicy policy;
    policy.maxMemberCount = maxMembers;
    return policy;
}

TEST(ChatGroupCreationDraftControllerTest, LoadKeepsOnlyTheOwnersFreshDraftAndDiscardsTheRest)
{
    struct Case {
        const char *name;
        qint64 owner;
        std::chrono::seconds age;
        bool broken;
        bool kept;
    };
    // A draft of exactly 24 hours is still kept and one second more is too old. Another owner or a
    // wrong JSON shape is refused at any age, here at one hour and at zero.
    const Case cases[] = {
        { "exactly a day old", kDraftOwner, 24h, false, true },
        { "a day and a second old", kDraftOwner, 24h + 1s, false, false },
        { "another owner", 8, 1h, false, false },
        { "not an object", kDraftOwner, 0s, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DraftFixture f;
        const QString key = SharedPreferencesChatGroupCreationDraftPersistence::keyFor(kDraftOwner);
        if (c.broken) {
            f.preferences->setString(key, QStringLiteral("[1,2]"));
        } else {
            ChatGroupCreationDraft draft = ChatGroupCreationDraft::empty(c.owner, f.clock.now());
            draft.selectedInvitees = { ChatGroupInvitee::friendOf(11), ChatGroupInvitee::friendOf(12) };
            f.store(draft);
        }
        // The draft was made with the time before this step, so its age at loading is exactly the
        // one in the row.
        f.clock.advance(c.age);
        const auto controller = f.open();
        // A refused draft is not a load error: the state has a value with no invitees, and the
        // stored text is removed.
        ASSERT_TRUE(controller->state().hasValue());
        EXPECT_EQ(controller->state().value().selectedInvitees.size(), c.kept ? 2 : 0);
        EXPECT_EQ(f.preferences->contains(key), c.kept);
    }
}

TEST(ChatGroupCreationDraftControllerTest, TogglesWithinTheLimitAndRefusesOwnerAndLockedDrafts)
{
    DraftFixture f;
    const auto controller = f.open();
    const ChatGroupCreationPolicy policy = draftPolicyOfMembers(5); // four invitees besides the owner
    for (qint64 id = 11; id <= 14; ++id)
        EXPECT_EQ(runTask(controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(id), policy)),
            ChatGroupSelectionResult::changed);
    EXPECT_EQ(runTask(controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(15), policy)),
        ChatGroupSelectionResult::limitReached);
    EXPECT_EQ(f.stored()->selectedUserIds(), (QList<qint64> { 11, 12, 13, 14 }));
    // Removing works at the limit.
    EXPECT_EQ(runTask(controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(12), policy)),
        ChatGroupSelectionResult::changed);
    EXPECT_EQ(f.stored()->selectedUserIds(), (QList<qint64> { 11, 13, 14 }));

    // Three of four places are taken here, so this refusal and the next come from the invitee and
    // not from the limit.
    EXPECT_EQ(runTask(controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(kDraftOwner), policy)),
        ChatGroupSelectionResult::invalidInvitee);
    ChatGroupInvitee sourceless { 20, ChatGroupInvitationSourceType::managedGroup, std::nullopt };
    EXPECT_EQ(runTask(controller->toggleInviteeWithResult(sourceless, policy)), ChatGroupSelectionResult::invalidInvitee);

    // Recording a created group locks the selection. A toggle reports that, while replaceInvitees
    // leaves 11, 13 and 14 in place without an error.
    runTask(controller->markCreated(301));
    EXPECT_EQ(runTask(controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(15), policy)),
        ChatGroupSelectionResult::locked);
    runTask(controller->replaceInvitees({ ChatGroupInvitee::friendOf(30) }, policy));
    EXPECT_EQ(controller->state().value().selectedUserIds(), (QList<qint64> { 11, 13, 14 }));
}

TEST(ChatGroupCreationDraftControllerTest, ReusesTheRequestKeyOnlyWhileThePayloadIsUnchanged)
{
    DraftFixture f;
    const auto controller = f.open();
    const ChatGroupCreationPolicy policy;
    runTask(controller->replaceInvitees({ ChatGroupInvitee::friendOf(11), ChatGroupInvitee::friendOf(12) }, policy));
    runTask(controller->updateAvatar(QStringLiteral("asset-1"), QStringLiteral("https://a/1.png")));
    // The first preparation makes the key and saves it with the draft. Repeating it must give the
    // same key, so that a repeated submission of the same content can be recognised by it.
    const QString first = runTask(controller->prepareSubmission())->idempotencyKey.value();
    EXPECT_EQ(runTask(controller->prepareSubmission())->idempotencyKey, first);
    EXPECT_EQ(f.stored()->idempotencyKey, first);

    // Another URL of the same picture sends the same body.
    runTask(controller->updateAvatar(QStringLiteral("asset-1"), QStringLiteral("https://a/1-large.png")));
    EXPECT_EQ(controller->state().value().idempotencyKey, first);
    EXPECT_EQ(runTask(controller->prepareSubmission())->idempotencyKey, first);

    runTask(controller->updateAvatar(QStringLiteral("asset-2"), QStringLiteral("https://a/2.png")));
    // The key is dropped as soon as the asset changes, not at the next preparation, so no draft
    // holds a key that belongs to other content.
    EXPECT_FALSE(controller->state().value().idempotencyKey);
    const QString second = runTask(controller->prepareSubmission())->idempotencyKey.value();
    EXPECT_NE(second, first);

    runTask(controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(13), policy));
    EXPECT_FALSE(f.stored()->idempotencyKey);
    EXPECT_NE(runTask(controller->prepareSubmission())->idempotencyKey, second);
}

TEST(ChatGroupCreationDraftControllerTest, TheChatServiceMarkerIsSetOnceAndClearedOnlyForItsGroup)
{
    DraftFixture f;
    const auto controller = f.open();
    EXPECT_FALSE(runTask(controller->markSdkCreateInvoked(301))); // no group recorded yet
    runTask(controller->markCreated(301));
    EXPECT_EQ(f.stored()->clientCreateSdkInvoked, false);
    // The draft records group 301, so a call that names 302 is refused and leaves the marker as it
    // was.
    EXPECT_FALSE(runTask(controller->markSdkCreateInvoked(302)));
    EXPECT_TRUE(runTask(controller->markSdkCreateInvoked(301)));
    EXPECT_EQ(f.stored()->clientCreateSdkInvoked, true);
    // Only the call that turns the marker on returns true. A second one gets false, so two callers
    // can't both believe they were first.
    EXPECT_FALSE(runTask(controller->markSdkCreateInvoked(301)));
    EXPECT_FALSE(runTask(controller->markSdkCreateDefinitelyNotCreated(302)));
    EXPECT_TRUE(runTask(controller->markSdkCreateDefinitelyNotCreated(301)));
    EXPECT_FALSE(runTask(controller->markSdkCreateDefinitelyNotCreated(301)));
    // Taking the marker back makes it possible to set it again for the same group.
    EXPECT_TRUE(runTask(controller->markSdkCreateInvoked(301)));
}

TEST(ChatGroupCreationDraftControllerTest, WithoutTheRightToCreateOnlyADraftThatNeverReachedTheServerIsDropped)
{
    DraftFixture f;
    ChatGroupCreationDraft editing = ChatGroupCreationDraft::empty(kDraftOwner, f.clock.now());
    editing.selectedInvitees = { ChatGroupInvitee::friendOf(11), ChatGroupInvitee::friendOf(12) };
    f.store(editing);
    EXPECT_EQ(f.open(false)->state().value().selectedInvitees.size(), 0);
    EXPECT_FALSE(f.stored());

    // A recorded group whose chat service creation may have run survives a moment without the right.
    ChatGroupCreationDraft recorded = editing;
    recorded.createdGroupId = 301;
    recorded.clientCreateSdkInvoked = true;
    f.store(recorded);
    const auto controller = f.open(false);
    EXPECT_EQ(controller->state().value().createdGroupId, 301);
    EXPECT_EQ(f.stored()->createdGroupId, 301);
    // False here means the marker is still set after loading without the right and then with it. A
    // draft with group 301 and the marker off would give true.
    EXPECT_FALSE(runTask(f.open(true)->markSdkCreateInvoked(301)));
}

TEST(ChatGroupCreationDraftControllerTest, ClearWaitsForTheSaveInFlightSoTheDraftStaysRemoved)
{
    DraftFixture f;
    const auto controller = f.open();
    f.persistence->holdSaves = true;
    bool toggled = false;
    // A lambda coroutine reads its captures through the lambda object, so the lambda is kept in a
    // named variable that lives until the task is done. Calling a temporary lambda would leave the
    // resumed coroutine with dangling captures.
    auto toggle = [&]() -> QCoro::Task<void> {
        const ChatGroupCreationPolicy policy {};
        co_await controller->toggleInviteeWithResult(ChatGroupInvitee::friendOf(11), policy);
        toggled = true;
    };
    // Started but not awaited: the save can't finish before release completes, so waiting here
    // would never end. The clear has to begin while this task is unfinished.
    auto toggling = toggle();
    bool cleared = false;
    auto clear = [&]() -> QCoro::Task<void> {
        co_await controller->clear();
        cleared = true;
    };
    auto clearing = clear();
    f.persistence->release.complete();
    runUntil([&] { return toggled && cleared; });
    // Had the removal run ahead of the held save, the save would have written the draft back
    // afterwards and the key would be present here.
    EXPECT_FALSE(f.stored());
    EXPECT_TRUE(controller->state().value().selectedInvitees.isEmpty());
}

} // namespace
