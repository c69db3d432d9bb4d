/*
 * Checks how the message sound setting is keyed, loaded, saved and rolled back for the signed-in
 * account. Each fixture joins a container to a persistence that logs its calls and can hold them
 * at a gate, on top of an in-memory store the test can inspect. A change made while the state is
 * loading is ignored, so tests settle the first read before saving, unless that overlap is what
 * they check. The call log then shows what reached the persistence and in which order.
 */
#include "stores/messages/message_sound_preference.h"

#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/messages/message_sound_preference_persistence.h"
#include "stores/messages/shared_preferences_message_sound_preference_persistence.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include "friend_remark_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The preferences implementation over a real in-memory store, with reads and writes that can be held.
class HeldSoundPersistence final : public MessageSoundPreferencePersistence {
public:
    explicit HeldSoundPersistence(std::shared_ptr<PreferencesStore> store)
        : inner(std::move(store))
    {
    }

    // Does the real key building and storing, so a call released from the gate ends up in the
    // store under the real key.
    SharedPreferencesMessageSoundPreferencePersistence inner;
    // Without a gate, calls pass straight through. A completed gate stays open for later calls, so
    // a test emplaces a new one for each stretch it wants to hold.
    std::optional<Completer<void>> gate;
    QStringList calls;

    QCoro::Task<std::optional<bool>> read(QString userId) override
    {
        // Logged on entry, so the log gives the order in which calls began, not the order in which
        // they finished.
        calls.append(QStringLiteral("read:") + userId);
        if (gate) {
            const Completer<void> waiting = *gate;
            co_await waiting.future();
        }
        auto reading = inner.read(userId);
        co_return co_await std::move(reading);
    }
    QCoro::Task<void> write(QString userId, bool enabled) override
    {
        // The flag is formatted as a number, so turning the sound off for user 1 is logged as
        // "write:1=0".
        calls.append(QStringLiteral("write:%1=%2").arg(userId).arg(enabled));
        if (gate) {
            const Completer<void> waiting = *gate;
            co_await waiting.future();
        }
        auto writing = inner.write(userId, enabled);
        co_await std::move(writing);
    }
};

// Refuses every write, the way a full disk does.
std::shared_ptr<PreferencesStore> refusingPreferencesStore()
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    store->setFailWrites(true);
    return store;
}

struct SoundPreferenceFixture {
    // Declared before the persistence because members are initialised in this order and the
    // persistence is built from the store.
    std::shared_ptr<PreferencesStore> store;
    std::shared_ptr<HeldSoundPersistence> persistence;
    std::unique_ptr<ProviderContainer> container;

    explicit SoundPreferenceFixture(std::optional<QString> userId = QStringLiteral("1"),
        std::shared_ptr<PreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>())
        : store(std::move(preferences))
        , persistence(std::make_shared<HeldSoundPersistence>(store))
    {
        std::vector<ProviderOverride> overrides { messageSoundPreferencePersistenceProvider.overrideWithValue(
            std::static_pointer_cast<MessageSoundPreferencePersistence>(persistence)) };
        // With no token override the container starts signed out, which is what passing nullopt
        // asks for.
        if (userId)
            overrides.push_back(initialAuthTokensProvider.overrideWithValue(remarktest::signedInAs(*userId)));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    AsyncValue<bool> state() { return container->read(messageSoundPreferenceProvider); }
    std::shared_ptr<MessageSoundPreferenceController> controller()
    {
        return container->read(messageSoundPreferenceProvider.notifier());
    }
    void settle()
    {
        testsupport::runUntil([this] { return !state().isLoading(); });
    }
};

TEST(MessageSoundPreferenceTest, TheKeyIsThePrefixAndTheUriComponentEncodedUserId)
{
    // The colon, slash and space become %3A, %2F and %20, while the punctuation in the third row
    // stays as it is. Other characters are encoded as their UTF-8 bytes, so 用 turns into the three
    // escapes %E7%94%A8.
    const std::pair<QString, QString> rows[] = {
        { QStringLiteral("42"), QStringLiteral("nuvo_message_sound_v1_42") },
        { QStringLiteral("a:b/c d"), QStringLiteral("nuvo_message_sound_v1_a%3Ab%2Fc%20d") },
        { QStringLiteral("x!~*'()-_."), QStringLiteral("nuvo_message_sound_v1_x!~*'()-_.") },
        { QStringLiteral("用户"), QStringLiteral("nuvo_message_sound_v1_%E7%94%A8%E6%88%B7") },
    };
    for (const auto &[userId, key] : rows) {
        SCOPED_TRACE(userId.toStdString());
        EXPECT_EQ(SharedPreferencesMessageSoundPreferencePersistence::keyFor(userId), key);
    }
}

TEST(MessageSoundPreferenceTest, OnWhenNothingIsStoredOrSignedOutAndSavesUnderTheAccountsKey)
{
    // With nobody signed in there is no key to read, so the default of true is there at once,
    // without loading and without a call to the persistence.
    SoundPreferenceFixture signedOut(std::nullopt);
    EXPECT_EQ(signedOut.state().maybeValue(), true);
    EXPECT_FALSE(signedOut.state().isLoading());
    EXPECT_TRUE(signedOut.persistence->calls.isEmpty());
    // A change while signed out fails with a State error instead of being dropped silently.
    EXPECT_EQ(testsupport::clientFailureOf(ClientError::Domain::Chat, ClientError::Kind::State,
                  [&] { testsupport::runTask(signedOut.controller()->setEnabled(false)); }),
        QStringLiteral("当前账号未登录"));

    // The colon in this id makes the later store check prove that a write uses the encoded key
    // too.
    SoundPreferenceFixture f(QStringLiteral("a:b"));
    f.settle();
    EXPECT_EQ(f.state().maybeValue(), true);
    testsupport::runTask(f.controller()->setEnabled(false));
    EXPECT_EQ(f.state().maybeValue(), false);
    EXPECT_EQ(f.store->getBool(QStringLiteral("nuvo_message_sound_v1_a%3Ab")), false);

    // The value already shown writes nothing.
    testsupport::runTask(f.controller()->setEnabled(false));
    // The log holds the raw id because encoding happens further down, in the inner persistence.
    // Two identical changes after the read left a single write.
    EXPECT_EQ(f.persistence->calls, (QStringList { QStringLiteral("read:a:b"), QStringLiteral("write:a:b=0") }));
}

TEST(MessageSoundPreferenceTest, ChangesDuringTheFirstReadOrASaveAreIgnored)
{
    SoundPreferenceFixture f;
    // The gate has to be in place before the controller is first asked for, since that starts the
    // read which must be held.
    f.persistence->gate.emplace();
    auto duringRead = f.controller()->setEnabled(false);
    // This finishes with the gate still closed, so an ignored change neither waits for the read
    // nor throws.
    testsupport::runTask(std::move(duringRead));
    f.persistence->gate->complete();
    f.settle();
    // Nothing was stored, so the read gives the default. A false here would mean that the early
    // change had got through.
    EXPECT_EQ(f.state().maybeValue(), true);

    // The first gate is already complete and would let the write pass, so holding the save takes a
    // new one.
    f.persistence->gate.emplace();
    auto saving = f.controller()->setEnabled(false);
    EXPECT_TRUE(f.state().isLoading());
    EXPECT_EQ(f.state().maybeValue(), false); // shown at once
    // The second change ends while the first write is held. It is dropped, not queued, which is
    // why "write:1=1" never shows up in the log.
    testsupport::runTask(f.controller()->setEnabled(true));
    f.persistence->gate->complete();
    testsupport::runTask(std::move(saving));
    // Comparing the whole AsyncValue also proves that no loading flag or error is left behind.
    EXPECT_EQ(f.state(), AsyncValue<bool>::data(false));
    EXPECT_EQ(f.persistence->calls.count(QStringLiteral("write:1=0")), 1);
    EXPECT_EQ(f.persistence->calls.count(QStringLiteral("write:1=1")), 0);
}

TEST(MessageSoundPreferenceTest, ARefusedSaveRestoresTheOldValueAndFailsWithItsMessage)
{
    SoundPreferenceFixture f(QStringLiteral("1"), refusingPreferencesStore());
    f.settle();
    try {
        testsupport::runTask(f.controller()->setEnabled(false));
        FAIL() << "the save should fail";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Chat, ClientError::Kind::Storage));
        EXPECT_EQ(error.message(), QStringLiteral("新消息提示音设置保存失败"));
    }
    // The state is back to plain data: the failure goes to the caller through the task and is not
    // kept in the state.
    EXPECT_EQ(f.state(), AsyncValue<bool>::data(true));
}

TEST(MessageSoundPreferenceTest, AnAccountSwitchDuringASaveReadsTheNewAccountAfterTheSkippedOrFinishedSave)
{
    SoundPreferenceFixture f;
    // Account 2 has false stored, so the value seen after the switch can be told from the default
    // of true.
    f.store->setBool(SharedPreferencesMessageSoundPreferencePersistence::keyFor(QStringLiteral("2")), false);
    f.settle();

    f.persistence->gate.emplace();
    auto saving = f.controller()->setEnabled(false); // queued behind nothing: its write is running
    remarktest::switchAccount(*f.container, QStringLiteral("2"));
    EXPECT_TRUE(f.state().isLoading());
    f.persistence->gate->complete();
    testsupport::runTask(std::move(saving));
    f.settle();
    EXPECT_EQ(f.state(), AsyncValue<bool>::data(false));
    const int write = int(f.persistence->calls.indexOf(QStringLiteral("write:1=0")));
    const int read = int(f.persistence->calls.indexOf(QStringLiteral("read:2")));
    // indexOf gives -1 for a missing entry. With the write known to be at 0 or later, a missing
    // read also fails the comparison below.
    ASSERT_GE(write, 0);
    EXPECT_LT(write, read);

    // The old account's failing save is not reported and leaves the new account's state alone.
    SoundPreferenceFixture g(QStringLiteral("1"), refusingPreferencesStore());
    // The read must be over before the gate goes in, or the change would be ignored and no save
    // would be there to fail.
    g.settle();
    g.persistence->gate.emplace();
    auto failing = g.controller()->setEnabled(false);
    remarktest::switchAccount(*g.container, QStringLiteral("3"));
    // The refusal happens only now, when account 3 is already current.
    g.persistence->gate->complete();
    EXPECT_NO_THROW(testsupport::runTask(std::move(failing)));
    g.settle();
    // Account 3 has nothing stored, so it shows the default.
    EXPECT_EQ(g.state(), AsyncValue<bool>::data(true));
}

} // namespace
