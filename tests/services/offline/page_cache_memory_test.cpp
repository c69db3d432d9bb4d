/*
 * Checks the two bounds of the in-memory page store, a count of 32 copies and a total of JSON text
 * bytes. Passing either one evicts from the oldest end.
 */
#include "services/offline/page_cache_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(PageCacheMemoryTest, KeepsTheNewestThirtyTwoCopiesAndMovesARewriteToTheEnd)
{
    PageCacheMemory memory;
    for (int i = 0; i < 33; ++i)
        memory.put(QString::number(i), i);
    EXPECT_EQ(memory.count(), 32);
    EXPECT_EQ(memory.find(QStringLiteral("0")), nullptr);

    // The order is now 2, 3, ..., 32, 1 with the count still 32, so adding 33 evicts 2.
    memory.put(QStringLiteral("1"), "again");
    memory.put(QStringLiteral("33"), 33);
    EXPECT_EQ(memory.keys().first(), QStringLiteral("3")) << "2 went, 1 was rewritten and is newer";
    EXPECT_EQ(*memory.find(QStringLiteral("1")), Json("again"));
}

TEST(PageCacheMemoryTest, EvictsOldestFirstPastTheByteBoundAndCountsJsonTextBytes)
{
    PageCacheMemory memory;
    memory.put(QStringLiteral("small"), "三"); // "\"三\"": 5 UTF-8 bytes
    EXPECT_EQ(memory.totalBytes(), 5);

    // Two such copies take kMaxBytes + 4 bytes, so adding b evicts small and then a.
    const std::string half(PageCacheMemory::kMaxBytes / 2, 'x'); // its JSON text adds two quotes
    memory.put(QStringLiteral("a"), half);
    memory.put(QStringLiteral("b"), half);
    EXPECT_EQ(memory.keys(), QStringList({ QStringLiteral("b") }));
    EXPECT_EQ(memory.totalBytes(), PageCacheMemory::kMaxBytes / 2 + 2);

    memory.put(QStringLiteral("huge"), std::string(PageCacheMemory::kMaxBytes, 'x'));
    EXPECT_EQ(memory.count(), 0) << "a copy past the bound on its own is not kept";
    EXPECT_EQ(memory.totalBytes(), 0);
}

} // namespace
