// Behaviour every PreferencesStore shares, run against the file store and the in-memory double.
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/json_file_preferences_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// One parameter of the suite: how to make an implementation and how to make its writes fail. The
// test bodies can then work through the PreferencesStore interface alone.
struct StoreKind {
    const char *name;
    // Makes a store; `breakWrites` then toggles whether persisting fails.
    std::function<std::unique_ptr<PreferencesStore>(const QString &dir)> make;
    // Casts down to the concrete class without a check, so it may only be given a store that came
    // from make of the same StoreKind.
    std::function<void(PreferencesStore &, bool)> breakWrites;
};

// Names the parameter in gtest's output.
void PrintTo(const StoreKind &kind, std::ostream *os)
{
    *os << kind.name;
}

const StoreKind kFileStore {
    "file",
    [](const QString &dir) -> std::unique_ptr<PreferencesStore> {
        // The file lies in the directory of the running test, so tests do not see each other's
        // values.
        return JsonFilePreferencesStore::open(dir + QStringLiteral("/preferences.json"));
    },
    [](PreferencesStore &store, bool broken) {
        // An engaged optional turns the write fault on and nullopt turns it off again.
        static_cast<JsonFilePreferencesStore &>(store).setWriteFaultForTesting(
            broken ? std::optional<qint64>(7) : std::nullopt);
    },
};

// Needs no directory and ignores the argument; failing writes are a plain flag here.
const StoreKind kMemoryStore {
    "memory",
    [](const QString &) -> std::unique_ptr<PreferencesStore> { return std::make_unique<InMemoryPreferencesStore>(); },
    [](PreferencesStore &store, bool broken) { static_cast<InMemoryPreferencesStore &>(store).setFailWrites(broken); },
};

// Builds a new store for each test from the current parameter, so no test depends on what another
// one stored.
class PreferencesStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so m_store is not used while
        // still null.
        ASSERT_TRUE(m_dir.isValid());
        m_store = GetParam().make(m_dir.path());
    }

    void breakWrites(bool broken) { GetParam().breakWrites(*m_store, broken); }

    // Declared before m_store and therefore destroyed after it: the directory is removed once the
    // store is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferencesStore> m_store;
};

TEST_P(PreferencesStoreTest, ReadsAValueOnlyAsItsOwnType)
{
    PreferencesStore &store = *m_store;
    ASSERT_TRUE(store.setBool(QStringLiteral("bool"), true));
    // The number 3 is stored as int, double, string and list element, so a getter that converts
    // between types would be caught. The pair 3 and 3.0 is the hardest, as JSON itself has a
    // single number type.
    ASSERT_TRUE(store.setInt(QStringLiteral("int"), 3));
    ASSERT_TRUE(store.setDouble(QStringLiteral("double"), 3.0));
    ASSERT_TRUE(store.setString(QStringLiteral("string"), QStringLiteral("3")));
    ASSERT_TRUE(store.setStringList(QStringLiteral("list"), { QStringLiteral("3") }));

    // One flag per getter. Each row but "absent" sets exactly one, so the table covers the
    // matching getter and the four that must answer nothing.
    struct Row {
        const char *key;
        bool isBool, isInt, isDouble, isString, isList;
    };
    const Row rows[] = {
        { "bool", true, false, false, false, false },
        { "int", false, true, false, false, false },
        { "double", false, false, true, false, false },
        { "string", false, false, false, true, false },
        { "list", false, false, false, false, true },
        { "absent", false, false, false, false, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromLatin1(row.key);
        EXPECT_EQ(store.getBool(key).has_value(), row.isBool);
        EXPECT_EQ(store.getInt(key).has_value(), row.isInt);
        EXPECT_EQ(store.getDouble(key).has_value(), row.isDouble);
        EXPECT_EQ(store.getString(key).has_value(), row.isString);
        EXPECT_EQ(store.getStringList(key).has_value(), row.isList);
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses.
        EXPECT_EQ(store.contains(key), std::string(row.key) != "absent");
    }
}

TEST_P(PreferencesStoreTest, KeepsKeysInStoreOrder)
{
    PreferencesStore &store = *m_store;
    for (const char *key : { "a", "b", "c" })
        ASSERT_TRUE(store.setInt(QString::fromLatin1(key), 1));
    EXPECT_EQ(store.keys(), QStringList({ "a", "b", "c" }));

    // Re-setting keeps the place, even with a value of another type.
    ASSERT_TRUE(store.setString(QStringLiteral("a"), QStringLiteral("x")));
    EXPECT_EQ(store.keys(), QStringList({ "a", "b", "c" }));

    // Remove then set moves the key to the end.
    ASSERT_TRUE(store.remove(QStringLiteral("a")));
    ASSERT_TRUE(store.setString(QStringLiteral("a"), QStringLiteral("y")));
    EXPECT_EQ(store.keys(), QStringList({ "b", "c", "a" }));

    // Removing a key that was not there counts as success; false is kept for changes that could
    // not be made.
    EXPECT_TRUE(store.remove(QStringLiteral("never-set")));
    ASSERT_TRUE(store.clear());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(store.contains(QStringLiteral("b")));
}

// A change that cannot be persisted must leave values and order exactly as before.
TEST_P(PreferencesStoreTest, FailedChangesLeaveTheStoreAsItWas)
{
    PreferencesStore &store = *m_store;
    ASSERT_TRUE(store.setString(QStringLiteral("first"), QStringLiteral("one")));
    ASSERT_TRUE(store.setInt(QStringLiteral("second"), 2));
    ASSERT_TRUE(store.setStringList(QStringLiteral("third"), { QStringLiteral("a") }));
    // Taken before the fault is switched on, as the reference for the order after the failed
    // calls.
    const QStringList order = store.keys();

    // The six calls below cover a new key, a new value, a change of type, an emptied list, a
    // removal and a full clear, since each could disturb the values or the order in its own way.
    breakWrites(true);
    EXPECT_FALSE(store.setString(QStringLiteral("new"), QStringLiteral("value")));
    EXPECT_FALSE(store.setString(QStringLiteral("first"), QStringLiteral("changed")));
    // Tries to turn the int into a bool. The two checks on "second" below catch both halves of a
    // partial change: the lost 2 and a bool that appeared.
    EXPECT_FALSE(store.setBool(QStringLiteral("second"), true));
    EXPECT_FALSE(store.setStringList(QStringLiteral("third"), {}));
    EXPECT_FALSE(store.remove(QStringLiteral("second")));
    EXPECT_FALSE(store.clear());

    EXPECT_EQ(store.keys(), order);
    EXPECT_FALSE(store.contains(QStringLiteral("new")));
    EXPECT_EQ(store.getString(QStringLiteral("first")), QStringLiteral("one"));
    EXPECT_EQ(store.getInt(QStringLiteral("second")), 2);
    EXPECT_FALSE(store.getBool(QStringLiteral("second")).has_value());
    EXPECT_EQ(store.getStringList(QStringLiteral("third")), QStringList { QStringLiteral("a") });

    // Once writes work again the store must accept changes, and "new" must land at the end, behind
    // the three old keys, with no trace of its failed first attempt.
    breakWrites(false);
    EXPECT_TRUE(store.setString(QStringLiteral("new"), QStringLiteral("value")));
    EXPECT_EQ(store.keys(), order + QStringList { QStringLiteral("new") });
}

TEST_P(PreferencesStoreTest, RefusesNonFiniteDoubles)
{
    // JSON has no notation for these values. The in-memory store has to refuse them too, or code
    // tested against it could fail with the file store.
    for (const double value : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        EXPECT_FALSE(m_store->setDouble(QStringLiteral("d"), value));
        EXPECT_FALSE(m_store->contains(QStringLiteral("d")));
    }
}

// The generator turns the name into the test's suffix, so a new kind needs a unique name made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, PreferencesStoreTest, ::testing::Values(kFileStore, kMemoryStore),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
