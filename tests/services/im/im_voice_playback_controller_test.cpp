/*
 * These tests drive the playback controller with a fake player and a scripted fetch, and check the
 * states it publishes along with the calls the player receives. One toggle() starts, pauses or
 * resumes a message, trying the local file first and then the https address, whose content is
 * fetched to a file before it plays. A start can be overtaken by stop(), by another toggle or by
 * dispose(), after which its late results must change nothing. The two source tests check the
 * choice of sources and the wording of failure reports without a controller.
 */
#include "services/im/im_voice_playback_controller.h"

#include "async/cancelled_error.h"
#include "models/im/im_voice_exceptions.h"
#include "platform/audio/voice_player_error.h"
#include "services/im/im_voice_playback_sources.h"
#include "support/fake_voice_player.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeVoicePlayer;
using testsupport::runTask;

const QString kVoiceLocalPath = QStringLiteral("/data/voice/a.m4a");
const QString kVoiceRemoteUrl = QStringLiteral("https://cdn.example.com/v/a.m4a");

// Either source may be absent, which differs from a blank one; the source test below uses both
// forms.
ImVoiceContent voiceWith(std::optional<QString> localPath, std::optional<QString> url)
{
    ImVoiceContent content;
    content.durationSeconds = 3;
    content.localPath = std::move(localPath);
    content.url = std::move(url);
    return content;
}

class ImVoicePlaybackControllerTest : public ::testing::Test {
protected:
    ImVoicePlaybackControllerTest()
        : m_controller(
            [this] {
                auto player = std::make_unique<FakeVoicePlayer>();
                // The controller owns the player; the fixture keeps only a QPointer, which turns
                // null when the player is deleted. Until the first toggle it is null, so a test
                // has to start something before it can script the player.
                m_player = player.get();
                ++m_playersMade;
                return player;
            },
            [this](QUrl url, CancelTokenPtr token) { return fetch(std::move(url), std::move(token)); })
    {
        QObject::connect(&m_controller, &ImVoicePlaybackController::stateChanged,
            [this](const ImVoicePlaybackState &state) { m_published.append(state); });
    }

    // Because this is a coroutine, the error thrown for an unscripted fetch arrives through the
    // awaited task and not from the call itself. The fetch does not watch its token; it only
    // stores it, so that a test can ask later whether the controller cancelled it.
    QCoro::Task<QString> fetch(QUrl url, CancelTokenPtr token)
    {
        m_fetched.append(url);
        m_fetchTokens.append(token);
        if (!m_fetchResult)
            throw CancelledError(QStringLiteral("no fetch scripted"));
        co_return QString(*m_fetchResult); // a copy: returning the member would move it out
    }

    [[nodiscard]] ImVoicePlaybackStatus status() const { return m_controller.state().status; }

    // Declared before the members its callbacks write to, and therefore built before them. This
    // works because the controller makes no player in its constructor; a factory call at that
    // point would touch a counter that is not yet initialised.
    ImVoicePlaybackController m_controller;
    QPointer<FakeVoicePlayer> m_player;
    int m_playersMade = 0;
    QList<ImVoicePlaybackState> m_published;
    QList<QUrl> m_fetched;
    QList<CancelTokenPtr> m_fetchTokens;
    std::optional<QString> m_fetchResult;
};

TEST(ImVoicePlaybackSourcesTest, LocalFileFirstThenOnlyAnHttpsUrl)
{
    struct Case {
        const char *name;
        std::optional<ImVoiceContent> content;
        QList<QUrl> sources;
    };
    // The lists are compared in order, so the "both" case also proves that the local file comes
    // first. Blanks around a value are trimmed, a blank path counts as none, and a remote address
    // needs both the https scheme and a host.
    const QList<Case> cases{
        {"absent", std::nullopt, {}},
        {"both", voiceWith(QStringLiteral(" /v/a.m4a "), QStringLiteral(" https://h/a.m4a ")),
            {QUrl::fromLocalFile(QStringLiteral("/v/a.m4a")), QUrl(QStringLiteral("https://h/a.m4a"))}},
        {"blank path", voiceWith(QStringLiteral("  "), QStringLiteral("https://h/a")), {QUrl(QStringLiteral("https://h/a"))}},
        {"http only", voiceWith(std::nullopt, QStringLiteral("http://h/a.m4a")), {}},
        {"https without host", voiceWith(std::nullopt, QStringLiteral("https:///a.m4a")), {}},
        {"not a url", voiceWith(std::nullopt, QStringLiteral("语音")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveImVoicePlaybackSources(c.content), c.sources);
    }
}

TEST(ImVoicePlaybackSourcesTest, AttemptSummaryNamesSchemeAndError)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/v/a.m4a"));
    // The code field appears for the player's error, which carries a number; the cancellation
    // below has no such field.
    EXPECT_EQ(summarizeImVoicePlaybackAttempt(std::make_exception_ptr(voicePlayerError(3, QStringLiteral("x"))), file),
        QStringLiteral("source=file,error=PlayerException,code=3"));
    EXPECT_EQ(summarizeImVoicePlaybackAttempt(
                  std::make_exception_ptr(CancelledError()), QUrl(QStringLiteral("https://h/a"))),
        QStringLiteral("source=https,error=CancelledError"));
    // A fetched file that fails its checks keeps the name the logs have always given it.
    EXPECT_EQ(summarizeImVoicePlaybackAttempt(std::make_exception_ptr(imVoiceUnavailableError()),
                  QUrl(QStringLiteral("https://h/a"))),
        QStringLiteral("source=https,error=ImVoiceUnavailableException"));
}

TEST_F(ImVoicePlaybackControllerTest, TogglingPausesResumesAndSwitchesMessages)
{
    EXPECT_EQ(m_playersMade, 0); // nothing is made before the first toggle
    // The first toggle is what creates the player, and later ones reuse it: the count is still 1
    // after the switch to m2.
    runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, std::nullopt)));
    ASSERT_EQ(m_playersMade, 1);
    EXPECT_EQ(m_published.first().status, ImVoicePlaybackStatus::loading);
    EXPECT_EQ(m_controller.state().id, QStringLiteral("m1"));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::playing);

    m_player->setDurationMs(3000);
    m_player->emitPosition(1200);
    EXPECT_EQ(m_controller.state().position, 1200ms);
    EXPECT_EQ(m_controller.state().duration, 3000ms);

    // The same id while playing means pause, and the same id while paused means play on from 1200
    // ms. The call list below confirms it: pause and play follow without a second setSource.
    runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, std::nullopt)));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::paused);
    EXPECT_EQ(m_controller.state().position, 1200ms);

    runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, std::nullopt)));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::playing);
    EXPECT_EQ(m_controller.state().position, 1200ms); // resumed, not restarted
    EXPECT_EQ(m_player->calls(),
        (QStringList{QStringLiteral("stop"), QStringLiteral("setSource file"), QStringLiteral("play"),
            QStringLiteral("pause"), QStringLiteral("play")}));

    runTask(m_controller.toggle(QStringLiteral("m2"), voiceWith(kVoiceLocalPath, std::nullopt)));
    EXPECT_EQ(m_controller.state().id, QStringLiteral("m2"));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::playing);
    // The list above holds five calls, so mid(5) begins with the first one made for m2. It must be
    // a stop, so the old voice ends before the new source is set.
    EXPECT_EQ(m_player->calls().mid(5).first(), QStringLiteral("stop"));
    EXPECT_EQ(m_playersMade, 1);

    m_player->emitState(VoicePlayer::PlaybackState::completed);
    EXPECT_EQ(m_controller.state(), ImVoicePlaybackState::idle());
}

TEST_F(ImVoicePlaybackControllerTest, FallsBackToTheUrlAndReportsEveryFailedSource)
{
    const QUrl local = QUrl::fromLocalFile(kVoiceLocalPath);
    m_fetchResult = QStringLiteral("/cache/u/im-voice-1.m4a");
    runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, kVoiceRemoteUrl)));
    // Stop, setSource and play. With a local file that loads, the address is not fetched even
    // though one was given.
    EXPECT_EQ(m_player->calls().size(), 3); // the local file plays at once
    EXPECT_TRUE(m_fetched.isEmpty());

    // The scripted failure stays on the player, which is reused, so both the next toggle and the
    // one for m3 find the local file failing with code 4.
    m_player->failLoad(local, 4);
    // Needed because m1 is still playing: without the stop, the next toggle would pause it instead
    // of starting it afresh.
    m_controller.stop();
    runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, kVoiceRemoteUrl)));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::playing);
    // The https source is fetched into the private cache and played from there.
    EXPECT_EQ(m_fetched, QList<QUrl>{QUrl(kVoiceRemoteUrl)});
    ASSERT_TRUE(m_player->source());
    EXPECT_EQ(m_player->source()->toString(), QUrl::fromLocalFile(*m_fetchResult).toString());

    // From here the fetch throws CancelledError. As nothing has overtaken this start, that counts
    // as a failed source and appears in the diagnostic, instead of ending the toggle quietly.
    m_fetchResult.reset();
    m_controller.stop();
    // Cleared after the stop, so that the stop's own report is not counted among the two states
    // expected at the end.
    m_published.clear();
    try {
        runTask(m_controller.toggle(QStringLiteral("m3"), voiceWith(kVoiceLocalPath, kVoiceRemoteUrl)));
        FAIL() << "expected the playback failure";
    } catch (const ClientError &error) {
        EXPECT_EQ(imVoicePlaybackDiagnostic(error),
            QStringLiteral("source=file,error=PlayerException,code=4;source=https,error=CancelledError"));
        EXPECT_FALSE(error.isUserFacing());
    }
    // A start that fails gives the general failedStart() state, which is built without an id. A
    // voice that breaks off while playing keeps its id and position, as the last test shows.
    EXPECT_EQ(m_controller.state(), ImVoicePlaybackState::failedStart());
    EXPECT_EQ(m_published.size(), 2); // loading, then failed: the player's own reports stayed muted
}

TEST_F(ImVoicePlaybackControllerTest, NoPlayableSourceLeavesTheStateAlone)
{
    try {
        // The sources are settled before loading is announced, so a refused address raises the
        // error without publishing a state.
        runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(std::nullopt, QStringLiteral("http://h/a"))));
        FAIL() << "expected ClientError";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("语音文件不可用"));
    }
    EXPECT_TRUE(m_published.isEmpty());

    m_controller.setPlaybackSupported(false);
    try {
        // The file would be playable, so the different message shows that the platform check
        // decides here.
        runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, std::nullopt)));
        FAIL() << "expected ClientError";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("当前平台不支持播放语音消息"));
    }
}

TEST_F(ImVoicePlaybackControllerTest, StopOrANewerToggleSupersedesALoadingStartQuietly)
{
    const QUrl local = QUrl::fromLocalFile(kVoiceLocalPath);
    // Makes the player exist, so that its load can be held. The path differs from the one used
    // next, because the hold is set for a single address.
    runTask(m_controller.toggle(QStringLiteral("warm-up"), voiceWith(QStringLiteral("/other.m4a"), std::nullopt)));
    m_player->holdLoad(local);
    // The task is kept, not run to its end: the toggle goes ahead as far as the held load, so
    // loading is visible straight away.
    auto start = m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, std::nullopt));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::loading);
    m_player->emitError(7); // muted while the source loads
    EXPECT_EQ(status(), ImVoicePlaybackStatus::loading);

    m_controller.stop();
    EXPECT_EQ(m_controller.state(), ImVoicePlaybackState::idle());
    // The load now succeeds for a start that stop() has already overtaken. It must finish without
    // an error, without a play call and without leaving idle.
    m_player->releaseLoad();
    EXPECT_NO_THROW(runTask(std::move(start)));
    EXPECT_EQ(m_controller.state(), ImVoicePlaybackState::idle());
    EXPECT_NE(m_player->calls().last(), QStringLiteral("play"));

    // A newer toggle cancels the older start's remote fetch.
    m_fetchResult = QStringLiteral("/cache/u/b.m4a");
    // The fetch returns its path at once, so the start is held at the next step, loading the
    // fetched file. That leaves m2 half started when m3 comes in.
    m_player->holdLoad(QUrl::fromLocalFile(*m_fetchResult));
    auto remote = m_controller.toggle(QStringLiteral("m2"), voiceWith(std::nullopt, kVoiceRemoteUrl));
    testsupport::drainEvents();
    // The earlier toggles had no address to fetch, so the single token belongs to m2.
    ASSERT_EQ(m_fetchTokens.size(), 1);
    runTask(m_controller.toggle(QStringLiteral("m3"), voiceWith(kVoiceLocalPath, std::nullopt)));
    EXPECT_TRUE(m_fetchTokens.first()->isCancelled());
    // The late load of m2 ends after m3 is already playing; it must not take the state over from
    // m3.
    m_player->releaseLoad();
    EXPECT_NO_THROW(runTask(std::move(remote)));
    EXPECT_EQ(m_controller.state().id, QStringLiteral("m3"));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::playing);
}

TEST_F(ImVoicePlaybackControllerTest, PlayerErrorFailsThePlayingVoiceAndDisposeEndsEverything)
{
    runTask(m_controller.toggle(QStringLiteral("m1"), voiceWith(kVoiceLocalPath, std::nullopt)));
    m_player->emitPosition(500);
    m_player->emitError(2);
    EXPECT_EQ(m_controller.state().id, QStringLiteral("m1"));
    EXPECT_EQ(status(), ImVoicePlaybackStatus::failed);
    EXPECT_EQ(m_controller.state().position, 500ms);

    // A second pointer to this very player: if a toggle after dispose() made a new one, the
    // factory would overwrite m_player and hide whether the old one was deleted.
    QPointer<FakeVoicePlayer> player = m_player;
    m_controller.dispose();
    // Disposing twice must do no harm. Afterwards toggle() returns without an error and neither it
    // nor stop() publishes, which the count taken below checks.
    m_controller.dispose();
    EXPECT_TRUE(player->isDisposed());
    const int published = static_cast<int>(m_published.size());
    EXPECT_NO_THROW(runTask(m_controller.toggle(QStringLiteral("m2"), voiceWith(kVoiceLocalPath, std::nullopt))));
    m_controller.stop();
    EXPECT_EQ(m_published.size(), published);
    // The player is still there to be asked right after dispose() and is gone only once pending
    // events have run.
    testsupport::drainEvents();
    EXPECT_TRUE(player.isNull());
}

} // namespace
