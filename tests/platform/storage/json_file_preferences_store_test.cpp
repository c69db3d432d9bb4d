/*
 * Tests the preferences store against real files in a temporary directory, one directory per test.
 * Most tests write through one store and then open a second on the same path, so what they compare
 * has been to disk and back. The setters report failure by returning false and leave both file and
 * memory as they were, while opening an unusable file throws a ClientError whose kind tells bad
 * content from a failed read. Only openOrReset replaces a file, and only when its content is bad.
 */
#include "platform/storage/json_file_preferences_store.h"
#include "support/client_error_expect.h"
#include "utils/client_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

namespace {

class JsonFilePreferencesStoreTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test goes on with an unusable directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    [[nodiscard]] QString path() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

    // Replaces the whole file. The bytes are flushed when the QFile closes at the end of the
    // function, so a store opened afterwards sees them all. The assertions end only this helper,
    // not the calling test.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Gives an empty array for an empty file and also for one that cannot be opened.
    [[nodiscard]] QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hidden files are listed so that a leftover temporary file with a leading dot would be
    // noticed. Directories are left out.
    [[nodiscard]] QStringList filesInDir() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

TEST_F(JsonFilePreferencesStoreTest, EveryTypeSurvivesAReopen)
{
    // The two limits would show any detour through a double, which holds 53 bits of precision
    // where these need more.
    const qint64 ints[] = { 0, -1, 42, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() };
    // Each value has its own trap: 3.0 could come back as an integer, -0.0 could lose its sign,
    // 0.1 has no exact binary form, and the last two lie near the ends of the range.
    const double doubles[] = { 3.0, -0.0, 0.1, 1e300, -2.5e-308 };
    // The text "3" must come back as a string, not a number. A null QString equals an empty one in
    // Qt, so it may be read back as empty.
    const QString strings[] = { QString(), QStringLiteral("中文 \"quoted\"\n\\ 😀"), QStringLiteral("3") };
    // An empty list must stay a list, and "a,b" would fall apart if the items were joined with
    // commas.
    const QStringList lists[] = { {}, { QString(), QStringLiteral("设备"), QStringLiteral("a,b") } };
    {
        // This store goes out of scope before the reopening, so the values below can only come
        // from the file.
        auto store = JsonFilePreferencesStore::open(path());
        ASSERT_TRUE(store->setBool(QStringLiteral("b.true"), true));
        ASSERT_TRUE(store->setBool(QStringLiteral("b.false"), false));
        for (int i = 0; i < int(std::size(ints)); ++i)
            ASSERT_TRUE(store->setInt(QStringLiteral("i.%1").arg(i), ints[i]));
        for (int i = 0; i < int(std::size(doubles)); ++i)
            ASSERT_TRUE(store->setDouble(QStringLiteral("d.%1").arg(i), doubles[i]));
        for (int i = 0; i < int(std::size(strings)); ++i)
            ASSERT_TRUE(store->setString(QStringLiteral("s.%1").arg(i), strings[i]));
        for (int i = 0; i < int(std::size(lists)); ++i)
            ASSERT_TRUE(store->setStringList(QStringLiteral("l.%1").arg(i), lists[i]));
    }
    EXPECT_TRUE(readFile().contains("3.0")) << "a double must be written as a double";

    const auto reopened = JsonFilePreferencesStore::open(path());
    EXPECT_EQ(reopened->getBool(QStringLiteral("b.true")), true);
    EXPECT_EQ(reopened->getBool(QStringLiteral("b.false")), false);
    for (int i = 0; i < int(std::size(ints)); ++i) {
        SCOPED_TRACE(ints[i]);
        EXPECT_EQ(reopened->getInt(QStringLiteral("i.%1").arg(i)), ints[i]);
        // The typed getters do not convert: an integer read as a double gives none, and so does a
        // double read as an integer further down.
        EXPECT_FALSE(reopened->getDouble(QStringLiteral("i.%1").arg(i)).has_value());
    }
    for (int i = 0; i < int(std::size(doubles)); ++i) {
        SCOPED_TRACE(doubles[i]);
        const auto value = reopened->getDouble(QStringLiteral("d.%1").arg(i));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, doubles[i]);
        // -0.0 equals 0.0 in a comparison, so the sign has to be checked separately.
        EXPECT_EQ(std::signbit(*value), std::signbit(doubles[i]));
        EXPECT_FALSE(reopened->getInt(QStringLiteral("d.%1").arg(i)).has_value());
    }
    for (int i = 0; i < int(std::size(strings)); ++i)
        EXPECT_EQ(reopened->getString(QStringLiteral("s.%1").arg(i)), strings[i]);
    for (int i = 0; i < int(std::size(lists)); ++i)
        EXPECT_EQ(reopened->getStringList(QStringLiteral("l.%1").arg(i)), lists[i]);
}

TEST_F(JsonFilePreferencesStoreTest, TheFileIsReadableByTheUserOnly)
{
    // This is mode 0644, which the store has to narrow to 0600 when it rewrites the file.
    const QFileDevice::Permissions anyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    const struct {
        const char *name;
        bool existing; // a file an earlier build left readable by everyone
    } cases[] = { { "created", false }, { "rewritten", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a file, so the one left by the first case does not turn the
        // second into something else.
        QFile::remove(path());
        if (c.existing) {
            writeFile("{}");
            ASSERT_TRUE(QFile::setPermissions(path(), anyone));
        }
        auto store = JsonFilePreferencesStore::open(path());
        ASSERT_TRUE(store->setString(QStringLiteral("nuvo_device_id"), QStringLiteral("nuvo-1-a")));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
        // The mask keeps the permission bits and drops the file type that st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(JsonFilePreferencesStore::open(path())->getString(QStringLiteral("nuvo_device_id")),
            QStringLiteral("nuvo-1-a"));
    }
}

TEST_F(JsonFilePreferencesStoreTest, KeyOrderSurvivesAReopen)
{
    {
        auto store = JsonFilePreferencesStore::open(path());
        for (const char *key : { "z", "a", "m" })
            ASSERT_TRUE(store->setBool(QString::fromLatin1(key), true));
        // Trace of the order: z, a, m becomes a, m after the removal, and setting z again puts it
        // at the end, giving a, m, z.
        ASSERT_TRUE(store->remove(QStringLiteral("z")));
        ASSERT_TRUE(store->setBool(QStringLiteral("z"), false));
    }
    EXPECT_EQ(JsonFilePreferencesStore::open(path())->keys(), QStringList({ "a", "m", "z" }));
}

// Values of types the store does not write (null, objects, mixed arrays, integers beyond 64 bits)
// read as none but are kept: another program version may own them.
TEST_F(JsonFilePreferencesStoreTest, KeepsValuesItCannotType)
{
    // The huge number is 2 to the power of 64 minus 1, above the largest qint64 of
    // 9223372036854775807.
    writeFile(R"({"null":null,"object":{"x":1},"mixed":["a",1],"huge":18446744073709551615,"s":"v"})");
    auto store = JsonFilePreferencesStore::open(path());
    for (const char *key : { "null", "object", "mixed", "huge" }) {
        SCOPED_TRACE(key);
        const QString name = QString::fromLatin1(key);
        EXPECT_TRUE(store->contains(name));
        EXPECT_FALSE(store->getInt(name).has_value());
        EXPECT_FALSE(store->getDouble(name).has_value());
        EXPECT_FALSE(store->getStringList(name).has_value());
        EXPECT_FALSE(store->getString(name).has_value());
    }
    ASSERT_TRUE(store->setString(QStringLiteral("s"), QStringLiteral("w")));
    // Comparing the bytes shows that the untyped entries are written back in their old place and
    // form, and that only s changed.
    EXPECT_EQ(readFile(),
        QByteArray(R"({"null":null,"object":{"x":1},"mixed":["a",1],"huge":18446744073709551615,"s":"w"})"));
}

// An interrupted write (the disk filling up mid-write) must leave the previous file whole.
TEST_F(JsonFilePreferencesStoreTest, InterruptedWriteKeepsTheOldFile)
{
    auto store = JsonFilePreferencesStore::open(path());
    ASSERT_TRUE(store->setString(QStringLiteral("device"), QStringLiteral("abc")));
    const QByteArray before = readFile();
    const QStringList filesBefore = filesInDir();

    // The write breaks off before the first byte, after five, and after as many as the old file
    // holds. The new value is longer than abc, so even the last point falls inside the new
    // content.
    for (const qint64 bytes : { qint64(0), qint64(5), qint64(before.size()) }) {
        SCOPED_TRACE(bytes);
        store->setWriteFaultForTesting(bytes);
        EXPECT_FALSE(store->setString(QStringLiteral("device"), QStringLiteral("a much longer replacement value")));
        EXPECT_EQ(readFile(), before);
        EXPECT_EQ(filesInDir(), filesBefore) << "no temporary file may be left behind";
        // The value in memory has to go back too, or the store would answer with something the
        // disk does not hold.
        EXPECT_EQ(store->getString(QStringLiteral("device")), QStringLiteral("abc"));
    }
    store->setWriteFaultForTesting(std::nullopt);
    // A fresh store reads the disk itself, which confirms the old value independently of the
    // memory checked above.
    EXPECT_EQ(JsonFilePreferencesStore::open(path())->getString(QStringLiteral("device")), QStringLiteral("abc"));
}

// Tests run as root, where permission bits do not stop a write: a parent that is a regular file does.
TEST_F(JsonFilePreferencesStoreTest, UnwritableLocationReportsFailure)
{
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-dir")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Opening succeeds with an empty store, as for a file that does not exist yet. The bad
    // location comes to light with the first write.
    auto store = JsonFilePreferencesStore::open(blocker.fileName() + QStringLiteral("/preferences.json"));
    EXPECT_FALSE(store->setBool(QStringLiteral("nuvo_install_marker_v1"), true));
    // A value that could not be saved must not appear as set, or the caller would rely on a marker
    // that is gone after a restart.
    EXPECT_FALSE(store->contains(QStringLiteral("nuvo_install_marker_v1")));
    EXPECT_TRUE(store->keys().isEmpty());
}

TEST_F(JsonFilePreferencesStoreTest, CorruptFileIsReportedAndLeftInPlace)
{
    // Besides broken syntax, this covers valid JSON whose top level is not an object (a list, a
    // string, null), bytes that are not UTF-8, and an empty file, which is an error although a
    // missing file is not.
    const QByteArray contents[] = {
        "",
        "{",
        "[1,2]",
        "\"text\"",
        "null",
        "{\"a\":1} trailing",
        "{\"a\":\"\xff\xfe\"}",
        "{\"a\":1,}",
    };
    for (const QByteArray &bytes : contents) {
        SCOPED_TRACE(bytes.toStdString());
        writeFile(bytes);
        EXPECT_TRUE(testsupport::throwsClientError(ClientError::Domain::Preferences, ClientError::Kind::Format,
            [&] { (void)JsonFilePreferencesStore::open(path()); }));
        // Plain open only reports the problem; the file keeps its bytes so that it can still be
        // examined or moved aside.
        EXPECT_EQ(readFile(), bytes);
    }
}

TEST_F(JsonFilePreferencesStoreTest, OpenOrResetMovesACorruptFileAside)
{
    writeFile("{not json");
    QString aside;
    auto store = JsonFilePreferencesStore::openOrReset(path(), &aside);
    EXPECT_TRUE(store->keys().isEmpty());
    // The reset moves the bad file away but writes no new one. A file appears at the path only
    // with the first successful set.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(aside.startsWith(path() + QStringLiteral(".corrupt-"))) << aside.toStdString();
    QFile moved(aside);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("{not json"));

    ASSERT_TRUE(store->setInt(QStringLiteral("k"), 1));
    EXPECT_EQ(JsonFilePreferencesStore::open(path())->getInt(QStringLiteral("k")), 1);

    // A later reset keeps the earlier copy.
    writeFile("]");
    QString secondAside;
    (void)JsonFilePreferencesStore::openOrReset(path(), &secondAside);
    // The second copy needs a name of its own; with a repeated name the first copy would be lost.
    EXPECT_NE(secondAside, aside);
    EXPECT_TRUE(QFile::exists(aside));
    EXPECT_TRUE(QFile::exists(secondAside));
}

TEST_F(JsonFilePreferencesStoreTest, UnreadableFileIsNeverReset)
{
    // A directory at the file's path cannot be read as a file even by root, which permission bits
    // would not ensure.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("preferences.json")));
    for (const bool reset : { false, true }) {
        SCOPED_TRACE(reset);
        // The kind is Storage and not Format: the content is unknown, not bad, so openOrReset must
        // throw as well rather than move possibly good preferences away.
        EXPECT_TRUE(testsupport::throwsClientError(ClientError::Domain::Preferences, ClientError::Kind::Storage, [&] {
            (void)(reset ? JsonFilePreferencesStore::openOrReset(path()) : JsonFilePreferencesStore::open(path()));
        }));
    }
    EXPECT_EQ(filesInDir(), QStringList());
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(JsonFilePreferencesStoreTest, DefaultPathIsInTheAppDataDirectory)
{
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    const QString defaultPath = JsonFilePreferencesStore::defaultPath();
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the environment is put back exactly as it was.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
    EXPECT_TRUE(defaultPath.startsWith(m_dir.filePath(QStringLiteral("data/")))) << defaultPath.toStdString();
    EXPECT_TRUE(defaultPath.endsWith(QStringLiteral("/preferences.json")));
    // The test never creates the data folder, so its presence shows that defaultPath made it.
    EXPECT_TRUE(QFileInfo(defaultPath).dir().exists());
}

} // namespace
