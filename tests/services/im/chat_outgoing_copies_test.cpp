#include "services/im/chat_outgoing_copies.h"

#include "utils/client_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QFileDevice::Permissions modeOf(const QString &path)
{
    // The user and owner bits mirror each other on Linux; the mode is what the owner, group and others get.
    return QFileInfo(path).permissions()
        & (kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

void writeCopy(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copy");
}

// Each user's folder is made on demand, private, and apart from every other user's; an id cannot reach outside
// the root, and no user at all is refused.
TEST(ChatOutgoingCopiesTest, EachUserHasAPrivateFolderOfItsOwn)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("cache/chat_outgoing"));
    const ChatOutgoingCopies copies(root);
    const QString first = copies.userDirectory(QStringLiteral("1"));
    const QString second = copies.userDirectory(QStringLiteral(" 2 "));
    const QString escaping = copies.userDirectory(QStringLiteral("../../etc"));
    for (const QString &folder : { first, second, escaping }) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(modeOf(folder), kOwnerOnly);
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(root).absoluteFilePath());
    }
    EXPECT_EQ(modeOf(root), kOwnerOnly);
    EXPECT_NE(first, second);
    EXPECT_EQ(copies.userDirectory(QStringLiteral("2")), second);
    EXPECT_THROW((void)copies.userDirectory(QStringLiteral("  ")), ClientError);
}

// What an earlier run left goes on this process's first ask for the folder; copies made since stay until the
// user's sign-out removes the folder, and other users' copies stay then.
TEST(ChatOutgoingCopiesTest, LeftoversGoOnTheFirstAskAndEverythingAtSignOut)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("chat_outgoing"));
    const ChatOutgoingCopies copies(root);
    // An earlier run's folder, as it would find it.
    const QString earlier = ChatOutgoingCopies(dir.filePath(QStringLiteral("probe"))).userDirectory(QStringLiteral("7"));
    const QString folder = root + QLatin1Char('/') + QFileInfo(earlier).fileName();
    ASSERT_TRUE(QDir().mkpath(folder));
    writeCopy(folder + QStringLiteral("/pick-old.png"));

    EXPECT_EQ(copies.userDirectory(QStringLiteral("7")), folder);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pick-old.png")));
    writeCopy(folder + QStringLiteral("/pick-new.png"));
    EXPECT_EQ(copies.userDirectory(QStringLiteral("7")), folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/pick-new.png"))) << "a copy of this run is still a draft's";

    const QString other = copies.userDirectory(QStringLiteral("8"));
    writeCopy(other + QStringLiteral("/pick-other.png"));
    EXPECT_TRUE(copies.clearUser(QStringLiteral("7")));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/pick-other.png")));
    EXPECT_TRUE(copies.clearUser(QStringLiteral("7"))) << "nothing left is done as well";
}

} // namespace
