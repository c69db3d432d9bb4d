/*
 * Pins down how a nickname becomes the latin key it is sorted by, first on the function alone and
 * then through the server's answers. Two tables compare nameSortKey::of with fixed spellings, and
 * a sweep over the sample world's accounts checks the shape of the keys instead of their text. The
 * last test reads the friends list, renames a friend and reads again, so its steps depend on their
 * order, and the group member list read at the end must carry the new key too.
 */
#include "core/name_sort_key.h"
#include "core/sample_world.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

// Every nickname of the sample world reads as its pinyin, so it sorts and is found under its first sound.
TEST(NameSortKeyTest, EverySampleNicknameReadsAsItsPinyin)
{
    // Syllables are joined without a separator, and the ü sound is written v, so 旅行者苏苏 gives
    // lvxingzhesusu. Latin letters stay but turn lower-case: 健身教练Kiki ends in kiki. 乐 is read yue
    // in 音乐人阿杰, a reading that depends on the word around it.
    const QList<std::pair<QString, QString>> sample{
        {QStringLiteral("林小雨"), QStringLiteral("linxiaoyu")},
        {QStringLiteral("陈一舟"), QStringLiteral("chenyizhou")},
        {QStringLiteral("漫漫"), QStringLiteral("manman")},
        {QStringLiteral("山野阿青"), QStringLiteral("shanyeaqing")},
        {QStringLiteral("王大厨"), QStringLiteral("wangdachu")},
        {QStringLiteral("旅行者苏苏"), QStringLiteral("lvxingzhesusu")},
        {QStringLiteral("插画师墨白"), QStringLiteral("chahuashimobai")},
        {QStringLiteral("老周聊技术"), QStringLiteral("laozhouliaojishu")},
        {QStringLiteral("健身教练Kiki"), QStringLiteral("jianshenjiaoliankiki")},
        {QStringLiteral("团子的猫日记"), QStringLiteral("tuanzidemaoriji")},
        {QStringLiteral("南风读书"), QStringLiteral("nanfengdushu")},
        {QStringLiteral("音乐人阿杰"), QStringLiteral("yinyuerenajie")},
        {QStringLiteral("清溪"), QStringLiteral("qingxi")},
        {QStringLiteral("晨光"), QStringLiteral("chenguang")},
        {QStringLiteral("北岛"), QStringLiteral("beidao")},
        {QStringLiteral("半夏"), QStringLiteral("banxia")},
        {QStringLiteral("柠檬"), QStringLiteral("ningmeng")},
        {QStringLiteral("木木"), QStringLiteral("mumu")},
        {QStringLiteral("远方"), QStringLiteral("yuanfang")},
        {QStringLiteral("七七"), QStringLiteral("qiqi")},
        {QStringLiteral("海盐"), QStringLiteral("haiyan")},
        {QStringLiteral("橙味汽水"), QStringLiteral("chengweiqishui")},
        {QStringLiteral("麦田"), QStringLiteral("maitian")},
        {QStringLiteral("星河"), QStringLiteral("xinghe")},
        {QStringLiteral("蜜桃"), QStringLiteral("mitao")},
        {QStringLiteral("铃兰"), QStringLiteral("linglan")},
        {QStringLiteral("松果"), QStringLiteral("songguo")},
        {QStringLiteral("云朵"), QStringLiteral("yunduo")},
        {QStringLiteral("芒种"), QStringLiteral("mangzhong")},
        {QStringLiteral("鲲鹏"), QStringLiteral("kunpeng")},
        {QStringLiteral("栗栗"), QStringLiteral("lili")},
        {QStringLiteral("知秋"), QStringLiteral("zhiqiu")},
        {QStringLiteral("若水"), QStringLiteral("ruoshui")},
        {QStringLiteral("布丁"), QStringLiteral("buding")},
        {QStringLiteral("落落"), QStringLiteral("luoluo")},
        {QStringLiteral("依依"), QStringLiteral("yiyi")},
    };
    for (const auto &[nickname, key] : sample) {
        SCOPED_TRACE(nickname.toStdString());
        EXPECT_EQ(nameSortKey::of(nickname), key);
    }
    // Whatever the sample world holds, each key is plain lower-case latin and digits, and starts with a letter.
    const Json accounts = sampleWorld::document(QStringLiteral("accounts"));
    for (const Json &user : accounts["users"]) {
        const QString nickname = json::string(user, "nickname").value_or(QString());
        SCOPED_TRACE(nickname.toStdString());
        const QString key = nameSortKey::of(nickname);
        // Has to be fatal, since front() below must not be called on an empty string. An account
        // without a nickname ends here too.
        ASSERT_FALSE(key.isEmpty());
        EXPECT_TRUE(key.front() >= QLatin1Char('a') && key.front() <= QLatin1Char('z'));
        // A digit passes here but not in first place: xiaoming123 would be accepted, 123xiaoming
        // refused by the check before this one.
        EXPECT_TRUE(std::all_of(key.cbegin(), key.cend(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        }));
    }
}

// The names people register: common family names, words read otherwise than their characters alone, latin,
// full-width letters, digits, and nothing readable at all.
TEST(NameSortKeyTest, RegisteredNamesReadAsPinyinWithWordsReadAsAWhole)
{
    // Several characters have more than one reading, and the word decides: 长 is chang in 长发公主, 行
    // is hang in 银行小王, 厦 is xia in 厦门的风. Full-width ＡＢＣ folds to abc, the space in Amy 李 is
    // dropped, and digits are kept where they stand. A name of nothing but emoji gives an empty
    // key, as an empty name does.
    const QList<std::pair<QString, QString>> names{
        {QStringLiteral("张伟"), QStringLiteral("zhangwei")},
        {QStringLiteral("王芳"), QStringLiteral("wangfang")},
        {QStringLiteral("刘洋"), QStringLiteral("liuyang")},
        {QStringLiteral("赵丽颖"), QStringLiteral("zhaoliying")},
        {QStringLiteral("吕布"), QStringLiteral("lvbu")},
        {QStringLiteral("长发公主"), QStringLiteral("changfagongzhu")},
        {QStringLiteral("长风万里"), QStringLiteral("changfengwanli")},
        {QStringLiteral("银行小王"), QStringLiteral("yinhangxiaowang")},
        {QStringLiteral("厦门的风"), QStringLiteral("xiamendefeng")},
        {QStringLiteral("天地一沙鸥"), QStringLiteral("tiandiyishaou")},
        {QStringLiteral("Amy 李"), QStringLiteral("amyli")},
        {QStringLiteral("ＡＢＣ小明"), QStringLiteral("abcxiaoming")},
        {QStringLiteral("小明123"), QStringLiteral("xiaoming123")},
        {QStringLiteral("😀✨"), QString()},
        {QString(), QString()},
    };
    for (const auto &[nickname, key] : names) {
        SCOPED_TRACE(nickname.toStdString());
        EXPECT_EQ(nameSortKey::of(nickname), key);
    }
}

// The friends list and the group member list hand out the keys, for a name the user chose too, and the friends
// list comes in their order.
TEST(FriendSortKeyTest, TheListsGiveEachNicknameItsKeyAndTheFriendsListKeepsTheirOrder)
{
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
    // Asks the server anew on each call, before and after the rename. Pairs keep the order of the
    // answer, so one comparison checks both the keys and the sorting.
    const auto friends = [&] {
        const Answer answer = harness.call("GET", QStringLiteral("/api/v1/friends"), nullptr, xiaoyu);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        QList<std::pair<qint64, QString>> listed;
        for (const Json &item : answer.data()["items"])
            listed.append({item["friend_user_id"].get<qint64>(), QString::fromStdString(item["nickname_sort_key"])});
        return listed;
    };
    // Sorted by key and not by id: 10011 comes before 10004 because nanfengdushu is less than
    // shanyeaqing.
    EXPECT_EQ(friends(), (QList<std::pair<qint64, QString>>{{10002, QStringLiteral("chenyizhou")},
                             {10003, QStringLiteral("manman")}, {10011, QStringLiteral("nanfengdushu")},
                             {10004, QStringLiteral("shanyeaqing")}, {10010, QStringLiteral("tuanzidemaoriji")}}));

    // 10002 renames themselves with their own token, while the lists are read as 10001. If-Match
    // makes the edit conditional on the quoted version, so the call relies on the profile still
    // being at 1.
    const Answer renamed = harness.call("PATCH", QStringLiteral("/api/v1/me/profile"),
        Json{{"nickname", "长风"}}, harness.tokenFor(10002), {{"If-Match", "\"1\""}});
    ASSERT_EQ(renamed.code(), 0) << renamed.body.constData();
    const auto listed = friends();
    ASSERT_EQ(listed.size(), 5);
    // changfeng sorts ahead of manman just as chenyizhou did, so 10002 keeps the first place and
    // it is the key that shows the rename has arrived.
    EXPECT_EQ(listed.front(), (std::pair<qint64, QString>{10002, QStringLiteral("changfeng")}));

    const Answer members = harness.call("GET", QStringLiteral("/api/v1/chat-groups/301/members?limit=50"), nullptr, xiaoyu);
    ASSERT_EQ(members.code(), 0) << members.body.constData();
    QHash<qint64, QString> keys;
    for (const Json &member : members.data()["items"])
        keys.insert(member["user_id"].get<qint64>(), QString::fromStdString(member["nickname_sort_key"]));
    // value() gives an empty string for an id that is not in the hash, so a member left out of the
    // answer fails here too.
    EXPECT_EQ(keys.value(10004), QStringLiteral("shanyeaqing"));
    EXPECT_EQ(keys.value(10002), QStringLiteral("changfeng"));
}

} // namespace
