#include "app/local_platform.h"
#include "core/server_context.h"
#include "store/database.h"
#include "store/session_token_store.h"
#include "support/platform_harness.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using servertest::PlatformHarness;

namespace {

LocalPlatform::Options dataFolderOptions(const QString &folder, bool reset)
{
    LocalPlatform::Options options;
    options.dataDir = folder;
    options.reset = reset;
    options.requestLog = false;
    return options;
}

QStringList dataFolderMedia(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder + QStringLiteral("/media"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// What the running server keeps in the folder, read on a connection of its own.
qint64 dataFolderSessions(const QString &folder)
{
    Database db(folder + QStringLiteral("/platform.sqlite"));
    return db.scalar(-1, "SELECT COUNT(*) FROM sessions");
}

// A second server on a folder in use, with or without a reset, refuses to start and leaves the database and media of
// the running one where they are.
TEST(PlatformDataFolderTest, ASecondServerOnAFolderInUseChangesNothing)
{
    PlatformHarness harness;
    const QString token = harness.tokenFor(10001);
    const QStringList media = dataFolderMedia(harness.dataDir());
    ASSERT_FALSE(media.isEmpty());
    ASSERT_EQ(dataFolderSessions(harness.dataDir()), 1);
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "with reset" : "without reset");
        LocalPlatform second(dataFolderOptions(harness.dataDir(), reset));
        EXPECT_FALSE(second.start());
        EXPECT_TRUE(second.error().contains(QStringLiteral("in use"))) << second.error().toStdString();
        EXPECT_EQ(dataFolderMedia(harness.dataDir()), media);
        EXPECT_EQ(dataFolderSessions(harness.dataDir()), 1);
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, token).status, 200);
    }
}

// The folder is let go with the server: the next one starts on it, and its reset puts the sample world back.
TEST(PlatformDataFolderTest, TheFolderIsFreeOnceItsServerIsGone)
{
    QTemporaryDir folder;
    {
        LocalPlatform first(dataFolderOptions(folder.path(), false));
        ASSERT_TRUE(first.start()) << first.error().toStdString();
        (void)first.context().sessions.issue(10001);
    }
    LocalPlatform next(dataFolderOptions(folder.path(), true));
    ASSERT_TRUE(next.start()) << next.error().toStdString();
    EXPECT_EQ(next.context().db.scalar(-1, "SELECT COUNT(*) FROM sessions"), 0);
}

} // namespace
