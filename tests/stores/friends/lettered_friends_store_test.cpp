#include "stores/friends/lettered_friends_store.h"

#include "api/im/friend_repository.h"
#include "models/chat/chat_group_member.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <QHash>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::runTask;
using testsupport::runUntil;

// Friend pages by cursor ("" for the first), each answered as the test says; a page named nowhere fails.
class LetteredFriendPages final : public FriendRepository {
public:
    QHash<QString, CursorPage<FriendSummary>> pages;
    QList<std::pair<std::optional<QString>, std::optional<QString>>> reads;

    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> cursor, std::optional<QString> keyword) override
    {
        reads.append({ cursor, keyword });
        const auto found = pages.constFind(cursor.value_or(QString()));
        if (found == pages.constEnd())
            throw std::runtime_error("no such page");
        co_return *found;
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override
    {
        return fetchFriends(std::move(cursor), std::nullopt);
    }
};

struct LetteredFriend {
    qint64 id;
    const char *nickname;
    const char *sortKey = "";
};

CursorPage<FriendSummary> letteredPage(QList<LetteredFriend> people, std::optional<QString> next)
{
    CursorPage<FriendSummary> page;
    for (const LetteredFriend &each : people) {
        FriendSummary person;
        person.userId = each.id;
        person.nickname = QString::fromUtf8(each.nickname);
        person.nicknameSortKey = QString::fromUtf8(each.sortKey);
        page.items.append(person);
    }
    page.hasMore = next.has_value();
    page.nextCursor = std::move(next);
    return page;
}

// The rows with a letter before the first of each section.
QString letteredRows(const PagedStore &store)
{
    QStringList texts;
    QString letter;
    for (const ChatGroupMember &person : pagedItems<ChatGroupMember>(store)) {
        if (const QString own = LetteredFriendsStore::letterOf(person); own != letter) {
            letter = own;
            texts.append(letter);
        }
        texts.append(person.nickname);
    }
    return texts.join(QLatin1Char(' '));
}

const SessionIdentity kLetteredIdentity { 1, QStringLiteral("10001") };

// Letter sections with "#" last, ordered by sort key inside one, the left-out user never listed; a later page's
// friends take their places among the earlier ones rather than following them.
TEST(LetteredFriendsStoreTest, KeepsFriendsInLetterSectionsAcrossPages)
{
    auto repository = std::make_shared<LetteredFriendPages>();
    repository->pages.insert(QString(),
        letteredPage({ { 10009, "7号", "7hao" }, { 10005, "团子", "tuanzi" }, { 10001, "林小雨", "linxiaoyu" } },
            QStringLiteral("p2")));
    repository->pages.insert(QStringLiteral("p2"),
        letteredPage({ { 10002, "漫漫", "manman" }, { 10003, "麦田", "maitian" }, { 10010, "Zed" } }, std::nullopt));
    const LetteredFriendsStore friends(repository, kLetteredIdentity);
    const std::shared_ptr<PagedStore> store = friends.open(QString(), [](qint64 userId) { return userId == 10001; });
    runUntil([&] { return store->firstPageLoaded(); });
    EXPECT_EQ(letteredRows(*store), QStringLiteral("T 团子 # 7号"));
    runTask(store->moreSettled());
    EXPECT_EQ(letteredRows(*store), QStringLiteral("M 麦田 漫漫 T 团子 Z Zed # 7号"));
}

TEST(LetteredFriendsStoreTest, TheLetterIsTheSortKeysOrTheNicknamesFirstLetterElseHash)
{
    const struct {
        const char *sortKey;
        const char *nickname;
        const char *letter;
    } cases[] = {
        { "manman", "漫漫", "M" },
        { "  tuanzi", "团子", "T" },
        { "", "zed", "Z" },
        { "7hao", "7号", "#" },
        { "", "漫漫", "#" },
        { "", "", "#" },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.nickname);
        EXPECT_EQ(LetteredFriendsStore::letterOf(QString::fromUtf8(each.sortKey), QString::fromUtf8(each.nickname)),
            QString::fromUtf8(each.letter));
    }
}

// The friends page on from the last cursor: a friend met again keeps one row with the later record, users
// without an id are left out, a failed next page keeps the rows and is asked for again, and a cursor asked for
// before ends the list; a failed first page says so; a keyword is asked for trimmed from the start.
TEST(LetteredFriendsStoreTest, PagesMergeRepeatsRetryAFailedPageAndEndOnARepeatedCursor)
{
    auto repository = std::make_shared<LetteredFriendPages>();
    repository->pages.insert(QString(),
        letteredPage({ { 1, "阿青", "aqing" }, { 2, "小雨", "xiaoyu" }, { 0, "无名", "wuming" } }, QStringLiteral(" c2 ")));
    const LetteredFriendsStore friends(repository, kLetteredIdentity);
    const std::shared_ptr<PagedStore> store = friends.open(QString());
    runUntil([&] { return store->firstPageLoaded(); });
    EXPECT_EQ(letteredRows(*store), QStringLiteral("A 阿青 X 小雨"));
    EXPECT_EQ(store->nextCursor(), QStringLiteral("c2"));

    runTask(store->moreSettled());
    EXPECT_TRUE(store->lastPageFailed());
    EXPECT_EQ(letteredRows(*store), QStringLiteral("A 阿青 X 小雨"));

    repository->pages.insert(
        QStringLiteral("c2"), letteredPage({ { 3, "一舟", "yizhou" }, { 2, "林小雨", "linxiaoyu" } }, QStringLiteral("c2")));
    runTask(store->retryMoreSettled());
    EXPECT_EQ(repository->reads.last().first, QStringLiteral("c2"));
    EXPECT_FALSE(store->lastPageFailed());
    EXPECT_EQ(letteredRows(*store), QStringLiteral("A 阿青 L 林小雨 Y 一舟"));
    // The page named its own cursor again: the list ends there.
    EXPECT_FALSE(store->nextCursor());
    const qsizetype asked = repository->reads.size();
    runTask(store->moreSettled());
    EXPECT_EQ(repository->reads.size(), asked);

    repository->pages.clear();
    const std::shared_ptr<PagedStore> searched = friends.open(QStringLiteral(" 雨 "));
    runUntil([&] { return searched->firstPageFailed(); });
    EXPECT_EQ(repository->reads.last(), std::make_pair(std::optional<QString>(), std::optional<QString>(QStringLiteral("雨"))));
    EXPECT_EQ(searched->count(), 0);
}

} // namespace
