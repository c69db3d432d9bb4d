#include "utils/startup_record.h"

#include "components/startup/session_startup_gate.h"
#include "main/app_entry.h"
#include "main/startup_loaders.h"
#include "platform/desktop/fake_read_once_pages.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/legal/legal_runtime.h"

#include "support/run_task.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <cstdlib>

namespace {

// The font files this process has mapped, by file name, in the order of their mappings: the faces it opened.
QStringList mappedFontFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    static const QRegularExpression font(QStringLiteral("\\S+\\.(ttf|ttc|otf|pcf|pcf\\.gz)$"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = font.match(QString::fromUtf8(line));
        const QString name = match.hasMatch() ? QFileInfo(match.captured(0)).fileName() : QString();
        if (!name.isEmpty() && !found.contains(name))
            found.append(name);
    }
    return found;
}

// What the first frame of a start over these stores needs, one line a thing: "provider <name>", "picture <path>",
// "font <file>".
QStringList firstFrameOf(std::shared_ptr<PreferencesStore> preferences)
{
    QStringList built;
    bool closed = false;
    std::unique_ptr<QWidget> window = AppEntry::start(StartupDependencies::overStores(
        [preferences] { return preferences; }, std::make_shared<InMemorySecureStore>()));
    StartupRecord::whenClosed([&] {
        for (const StartupRecord::Entry &entry : StartupRecord::entries())
            built.append((entry.kind == StartupRecord::Kind::provider ? QStringLiteral("provider ")
                                                                         : QStringLiteral("picture "))
                + entry.name);
        for (const QString &file : mappedFontFiles())
            built.append(QStringLiteral("font ") + file);
        closed = true;
    });
    testsupport::runUntil([&] { return closed; });
    return built;
}

// Ends this process: 0 when the first frame built exactly what is expected, else 1 after naming every difference.
[[noreturn]] void exitComparing(const QStringList &built, const QStringList &expected)
{
    bool same = true;
    for (const QString &line : built) {
        if (!expected.contains(line)) {
            std::fprintf(stderr, "built for the first frame, not on its list: %s\n", qPrintable(line));
            same = false;
        }
    }
    for (const QString &line : expected) {
        if (!built.contains(line)) {
            std::fprintf(stderr, "on the first frame's list, no longer built: %s\n", qPrintable(line));
            same = false;
        }
    }
    std::fflush(stderr);
    std::_Exit(same ? 0 : 1);
}

struct FirstFrameCase {
    const char *name;
    // Sets the profile up before the start: nothing for a first start, the stored consent for a later one.
    void (*prepare)(const std::shared_ptr<PreferencesStore> &preferences);
    QStringList expected;
};

void freshProfile(const std::shared_ptr<PreferencesStore> &)
{
}

void consentedProfile(const std::shared_ptr<PreferencesStore> &preferences)
{
    LegalRuntimeSetup setup;
    setup.preferences = [preferences] { return preferences; };
    LegalRuntime legal(std::move(setup));
    testsupport::runTask(legal.load());
    testsupport::runTask(legal.accept());
}

void PrintTo(const FirstFrameCase &row, std::ostream *out)
{
    *out << row.name;
}

class StartupRecordTest : public testing::TestWithParam<FirstFrameCase> {
};

// Each start runs in a process of its own (the test program is run again for the statement), so the font files it
// finds mapped are the ones that start opened.
TEST_P(StartupRecordTest, TheFirstFrameBuildsWhatItDrawsAndNothingElse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FirstFrameCase &row = GetParam();
    EXPECT_EXIT(
        {
            const auto preferences = std::make_shared<InMemoryPreferencesStore>();
            row.prepare(preferences);
            exitComparing(firstFrameOf(preferences), row.expected);
        },
        testing::ExitedWithCode(0), "");
}

// The pages read once go back once, after the first frame and the work that waits for it, never while the first
// window is still being built.
TEST(StartupReadOncePagesTest, GoBackOnceTheFirstFrameIsOver)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto preferences = std::make_shared<InMemoryPreferencesStore>();
            StartupDependencies dependencies = StartupDependencies::overStores(
                [preferences] { return preferences; }, std::make_shared<InMemorySecureStore>());
            const auto pages = std::make_shared<FakeReadOncePages>();
            bool duringFirstFrame = false;
            // The release waits for a loop that waits: a loop of its own, as the application's is.
            QEventLoop loop;
            pages->onRelease = [&] {
                duringFirstFrame = duringFirstFrame || StartupRecord::isOpen();
                loop.quit();
            };
            dependencies.readOncePages = pages;
            std::unique_ptr<QWidget> window = AppEntry::start(std::move(dependencies));
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            // A few more turns: a second release would show up here.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            std::fprintf(stderr, "releases %d, during the first frame %d\n", pages->releases, int(duringFirstFrame));
            std::fflush(stderr);
            std::_Exit(pages->releases == 1 && !duringFirstFrame ? 0 : 1);
        },
        testing::ExitedWithCode(0), "releases 1, during the first frame 0");
}

INSTANTIATE_TEST_SUITE_P(Starts, StartupRecordTest,
    testing::Values(
        // The consent screen: the logo, the Latin and CJK faces in the two weights it writes in (its title and
        // its button are bold).
        FirstFrameCase {"first_start", &freshProfile,
            {QStringLiteral("picture :/assets/images/brand/marovane_logo.png"), QStringLiteral("font DejaVuSans.ttf"),
                QStringLiteral("font DejaVuSans-Bold.ttf"), QStringLiteral("font NotoSansCJK-Regular.ttc"),
                QStringLiteral("font NotoSansCJK-Bold.ttc")}},
        // Consent found: the gates' logo, and the Latin face their layout measures with; the consent texts are
        // never laid out.
        FirstFrameCase {"consent_stored", &consentedProfile,
            {QStringLiteral("picture :/assets/images/brand/marovane_logo.png"), QStringLiteral("font DejaVuSans.ttf")}}),
    [](const testing::TestParamInfo<FirstFrameCase> &info) { return std::string(info.param.name); });

} // namespace
