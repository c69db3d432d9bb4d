#include "core/json.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

QByteArray jsonTestSiblings(int count, const QByteArray &item)
{
    QByteArray document = "[";
    for (int i = 0; i < count; ++i)
        document += (i == 0 ? "" : ",") + item;
    return document + "]";
}

// Parses on a thread of its own and waits for the outcome, at most a bound far past what one pass over the
// document takes: a parse that costs the square of the siblings (minutes for these) is not waited for.
std::optional<Json> jsonTestParsedInTime(const QByteArray &document)
{
    auto task = std::make_shared<std::packaged_task<std::optional<Json>()>>([document] { return json::parse(document); });
    std::future<std::optional<Json>> outcome = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (outcome.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "not parsed in one pass";
        return std::nullopt;
    }
    return outcome.get();
}

// Many siblings in one array, or many keys in one object, are read in one pass: they used to cost the square of
// their number (a body of 96 KB held the whole server for 25 s, before any token was checked).
TEST(JsonParseTest, ManySiblingsAndKeysAreReadInOnePass)
{
    constexpr int kCount = 100000;
    for (const QByteArray &item : {QByteArray("{}"), QByteArray(R"({"x":1})"), QByteArray("[]")}) {
        SCOPED_TRACE(item.constData());
        const std::optional<Json> siblings = jsonTestParsedInTime(jsonTestSiblings(kCount, item));
        ASSERT_TRUE(siblings.has_value());
        EXPECT_EQ(siblings->size(), std::size_t(kCount));
        EXPECT_EQ(siblings->back(), Json::parse(item.toStdString()));
    }

    QByteArray keys = "{";
    for (int i = 0; i < kCount; ++i)
        keys += (i == 0 ? "\"k" : ",\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    const std::optional<Json> object = jsonTestParsedInTime(keys + "}");
    ASSERT_TRUE(object.has_value());
    ASSERT_EQ(object->size(), std::size_t(kCount));
    EXPECT_EQ(object->begin().key(), "k0");
    EXPECT_EQ((--object->end()).key(), "k99999");
    EXPECT_EQ(object->at("k54321"), 54321);
}

// The value read is the library's own reading of the same text: key order, a key given twice (first place, last
// value, with few keys and with many), numbers of each kind, escapes; what the library refuses is refused too.
TEST(JsonParseTest, ReadsWhatTheLibraryReadsAndNestsAtMostSixtyFourDeep)
{
    QByteArray manyKeys = "{";
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + QByteArray::number(i % 25) + "\":" + QByteArray::number(i) + (i == 39 ? "" : ",");
    manyKeys += "}";
    const QList<QByteArray> documents{
        R"({"b":1,"a":[true,false,null],"c":{"d":"e"}})",
        R"({"a":1,"b":{"x":[1]},"a":{"y":2},"b":3})",
        manyKeys,
        R"([9223372036854775807,18446744073709551615,-9223372036854775808,3.0,1e300,-0.5])",
        R"({"text":"\u4e2d\u6587\n\"[[[{{{","":""})",
        R"("just text")",
        "42",
        R"([[],{},[{}],{"a":[]}])",
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.constData());
        const std::optional<Json> read = json::parse(document);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->dump(), Json::parse(document.toStdString()).dump());
    }
    for (const QByteArray &refused : {QByteArray(), QByteArray("{} x"), QByteArray("[1,]"), QByteArray(R"({"a"})"),
             QByteArray("[1e400]"), QByteArray(R"(["\x"])"), QByteArray("{\"a\":1")}) {
        SCOPED_TRACE(refused.constData());
        EXPECT_FALSE(json::parse(refused).has_value());
    }

    const auto nested = [](int depth, const QByteArray &inside = {}) -> QByteArray {
        return QByteArray(depth, '[') + inside + QByteArray(depth, ']');
    };
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth)).has_value());
    EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1)).has_value());
    EXPECT_FALSE(json::parse("{\"a\":" + nested(json::kMaxDepth) + "}").has_value());
    EXPECT_FALSE(json::parse(nested(json::kMaxDepth, "{}")).has_value());
    // Brackets inside a text are text.
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth, "\"" + QByteArray(200, '[') + "\\\"{\"")).has_value());
}

} // namespace
