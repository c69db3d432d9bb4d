/*
 * Exercises the locally kept group data that overrides what lists show: titles, avatars, notices,
 * conversation summaries, remarks and the member nickname switch. The override notifiers are fed
 * through cache() and checked through the container's state. The remarks tests run refresh()
 * against a scripted repository whose pages stay open until the test answers them, so an offer, a
 * change of identity or the end of the container can be placed between request and answer. The
 * nickname test goes through an in-memory preferences store.
 */
#include "stores/groups/group_override_providers.h"

#include "api/im/conversation_preference_repository.h"
#include "api/im/conversation_preference_repository_providers.h"
#include "api/im/conversation_preference_snapshot.h"
#include "async/completer.h"
#include "models/chat/chat_group_detail.h"
#include "models/common/cursor_page.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Goes through fromJson, so the padded and blank strings the tests pass reach the cache just as
// parsing leaves them.
ChatGroupDetail overrideDetail(qint64 id, const char *name, const char *avatar, Json providerGroupId, const char *notice)
{
    return ChatGroupDetail::fromJson(Json { { "id", id }, { "name", name }, { "avatar_url", avatar },
        { "provider_group_id", std::move(providerGroupId) }, { "pinned_notice", notice } });
}

TEST(ChatGroupTitleOverridesTest, CacheWritesNoticeAvatarAndNameUnderBothKeys)
{
    ProviderContainer container;
    const auto titles = container.read(chatGroupTitleOverridesProvider.notifier());
    // One call on the titles notifier fills three states: titles, avatars and notices. The name,
    // the avatar address and the provider id all lose their surrounding blanks, so " @TGS#7 " ends
    // up under "provider:@TGS#7".
    titles->cache(overrideDetail(7, " 读书会 ", " https://a/1.png ", " @TGS#7 ", "第一条"));
    EXPECT_EQ(container.read(chatGroupTitleOverridesProvider),
        (QHash<QString, QString> { { QStringLiteral("local:7"), QStringLiteral("读书会") },
            { QStringLiteral("provider:@TGS#7"), QStringLiteral("读书会") } }));
    EXPECT_EQ(container.read(chatGroupAvatarOverridesProvider).value(QStringLiteral("provider:@TGS#7")),
        QStringLiteral("https://a/1.png"));
    // Notices are keyed by the numeric chat group id alone, unlike titles and avatars with their
    // "local:" and "provider:" keys.
    EXPECT_EQ(container.read(chatGroupNoticeOverridesProvider).value(7), QStringLiteral("第一条"));

    // Blank avatar and name keep theirs; a blank notice replaces the old one; a blank chat id writes only "local:".
    titles->cache(overrideDetail(7, "  ", "", " @TGS#7 ", ""));
    EXPECT_EQ(container.read(chatGroupAvatarOverridesProvider).value(QStringLiteral("local:7")),
        QStringLiteral("https://a/1.png"));
    EXPECT_EQ(container.read(chatGroupTitleOverridesProvider).value(QStringLiteral("local:7")), QStringLiteral("读书会"));
    // The key is checked first because QHash::value() also gives an empty string for a missing
    // key; a stored blank notice and no notice would look the same.
    ASSERT_TRUE(container.read(chatGroupNoticeOverridesProvider).contains(7));
    EXPECT_TRUE(container.read(chatGroupNoticeOverridesProvider).value(7).isEmpty());

    titles->cache(overrideDetail(8, "新群", "https://a/8.png", "  ", "n"));
    const auto names = container.read(chatGroupTitleOverridesProvider);
    EXPECT_EQ(names.value(QStringLiteral("local:8")), QStringLiteral("新群"));
    // Two keys for group 7 plus "local:8" make three; a fourth would mean that the blank provider
    // id of group 8 had been used as a key.
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(container.read(chatGroupAvatarOverridesProvider).size(), 3);
}

TEST(ChatGroupConversationProfileOverridesTest, KeepsOnlyUsableSummaries)
{
    ProviderContainer container;
    const auto profiles = container.read(chatGroupConversationProfileOverridesProvider.notifier());
    // A summary needs a non-zero id and a provider id that is not blank. The first two calls each
    // break one of these, so only " g3 " is kept, under its trimmed key.
    profiles->cache(ChatGroupSummary::fromJson(Json { { "id", 0 }, { "provider_group_id", "g0" } }));
    profiles->cache(ChatGroupSummary::fromJson(Json { { "id", 2 }, { "provider_group_id", "  " } }));
    profiles->cache(ChatGroupSummary::fromJson(Json { { "id", 3 }, { "provider_group_id", " g3 " } }));
    const auto state = container.read(chatGroupConversationProfileOverridesProvider);
    ASSERT_EQ(state.size(), 1);
    EXPECT_EQ(state.value(QStringLiteral("g3")).id, 3);
}

// Pages answered when the test says so.
class ScriptedPreferenceRepository final : public ConversationPreferenceRepository {
public:
    // Not a coroutine: the request is recorded and queued during the call itself. The completer in
    // the queue and the local one share a result, so completing the queued copy finishes the
    // future returned here.
    QCoro::Task<CursorPage<ConversationPreferenceSnapshot>> fetch(
        std::optional<QString> cursor, ConversationPreferenceType type) override
    {
        cursors.push_back(cursor);
        types.push_back(type);
        Completer<CursorPage<ConversationPreferenceSnapshot>> answer;
        pending.push_back(answer);
        return answer.future();
    }

    // Takes id and remark as given, blanks included, which leaves the trimming to the code under
    // test. A nullopt remark stands for a conversation without one.
    static ConversationPreferenceSnapshot remark(const char *groupId, std::optional<QString> remark)
    {
        ConversationPreferenceSnapshot snapshot;
        snapshot.type = ConversationPreferenceType::chatGroup;
        snapshot.providerId = QString::fromUtf8(groupId);
        snapshot.conversationRemark = std::move(remark);
        return snapshot;
    }

    // Answers the oldest open request. One must be pending, since front() on an empty deque is
    // undefined. hasMore follows from the cursor, so a nullopt cursor marks the last page.
    void answer(QList<ConversationPreferenceSnapshot> items, std::optional<QString> next)
    {
        CursorPage<ConversationPreferenceSnapshot> page;
        page.items = std::move(items);
        page.hasMore = next.has_value();
        page.nextCursor = next;
        Completer<CursorPage<ConversationPreferenceSnapshot>> first = pending.front();
        // Taken off the queue before it is completed: if completing resumes the refresh and that
        // asks for the next page, the queue then holds just the new request.
        pending.pop_front();
        first.complete(page);
    }

    std::vector<std::optional<QString>> cursors;
    std::vector<ConversationPreferenceType> types;
    std::deque<Completer<CursorPage<ConversationPreferenceSnapshot>>> pending;
};

// Both dependencies are lambdas over this fixture and look at its members when called, so a test
// can change the identity in the middle of a refresh by assigning it. The fixture must therefore
// stay where it was built. The members they read are declared before the remarks and so outlive
// them.
struct RemarksFixture {
    std::shared_ptr<ScriptedPreferenceRepository> repository = std::make_shared<ScriptedPreferenceRepository>();
    SessionIdentity identity { 1, QStringLiteral("u1") };
    ChatGroupConversationRemarks remarks { ChatGroupConversationRemarks::Dependencies {
        [this] { return std::static_pointer_cast<ConversationPreferenceRepository>(repository); },
        [this] { return identity; } } };
};

TEST(ChatGroupConversationRemarksTest, RefreshPagesThroughAndReplacesTheState)
{
    RemarksFixture f;
    // This group is on neither page below; its absence at the end shows that a refresh replaces
    // the state instead of merging into it.
    f.remarks.offer(QStringLiteral("gone"), QStringLiteral("旧"));
    f.remarks.offer(QStringLiteral("  "), QStringLiteral("x"));
    f.remarks.offer(QStringLiteral("g9"), QStringLiteral("   ")); // a blank remark removes nothing there was
    Completer<void> done;
    // No event turn runs between this and the first answer, so refresh() has to reach fetch()
    // within the call; otherwise there would be no request to answer.
    done.completeFrom(f.remarks.refresh());
    f.repository->answer({ ScriptedPreferenceRepository::remark(" g1 ", QStringLiteral(" 一 ")),
                             ScriptedPreferenceRepository::remark("g2", std::nullopt) },
        QStringLiteral("5"));
    testsupport::runUntil([&] { return f.repository->pending.size() == 1; });
    // The group "g1" is on both pages and the later page wins. "g2" came with no remark and gets
    // no entry.
    f.repository->answer({ ScriptedPreferenceRepository::remark("g1", QStringLiteral("后")),
                             ScriptedPreferenceRepository::remark("g3", QStringLiteral("三")) },
        std::nullopt);
    testsupport::runTask(done.future());
    EXPECT_EQ(f.repository->cursors, (std::vector<std::optional<QString>> { std::nullopt, QStringLiteral("5") }));
    EXPECT_EQ(f.repository->types.front(), ConversationPreferenceType::chatGroup);
    EXPECT_EQ(f.remarks.state(),
        (QHash<QString, QString> { { QStringLiteral("g1"), QStringLiteral("后") },
            { QStringLiteral("g3"), QStringLiteral("三") } }));
}

TEST(ChatGroupConversationRemarksTest, AnOfferOrANewIdentityDuringARefreshWins)
{
    RemarksFixture f;
    Completer<void> first;
    first.completeFrom(f.remarks.refresh());
    // Made while the page is still open. The server's value for the same group arrives later and
    // must not overwrite it.
    f.remarks.offer(QStringLiteral(" g1 "), QStringLiteral(" 本地 "));
    f.repository->answer({ ScriptedPreferenceRepository::remark("g1", QStringLiteral("服务器")) }, std::nullopt);
    testsupport::runTask(first.future());
    EXPECT_EQ(f.remarks.state(), (QHash<QString, QString> { { QStringLiteral("g1"), QStringLiteral("本地") } }));

    Completer<void> second;
    second.completeFrom(f.remarks.refresh());
    // The request was made for generation 1 and is answered under generation 2, so its page
    // belongs to another user and is thrown away.
    f.identity = SessionIdentity { 2, QStringLiteral("u2") };
    f.repository->answer({ ScriptedPreferenceRepository::remark("g2", QStringLiteral("别人")) }, std::nullopt);
    testsupport::runTask(second.future());
    EXPECT_FALSE(f.remarks.state().contains(QStringLiteral("g2")));

    // Once a group has a remark, a blank offer removes it.
    f.remarks.offer(QStringLiteral("g1"), QStringLiteral("  "));
    EXPECT_TRUE(f.remarks.state().isEmpty());
}

// A screen keeps the remarks past their container: the refresh that answers afterwards reads nothing of the
// container (a sanitizer build sees any read) and leaves the state as it was.
TEST(ChatGroupConversationRemarksTest, ARefreshAnsweredAfterTheContainerWentReadsNothingOfIt)
{
    auto repository = std::make_shared<ScriptedPreferenceRepository>();
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        conversationPreferenceRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ConversationPreferenceRepository>(repository)) });
    const std::shared_ptr<ChatGroupConversationRemarks> remarks
        = container->read(chatGroupConversationRemarksProvider.notifier());
    Completer<void> done;
    done.completeFrom(remarks->refresh());
    // Makes sure the request is out before the container goes, so that the refresh is really cut
    // off halfway.
    testsupport::runUntil([&] { return repository->pending.size() == 1; });
    container.reset();
    repository->answer({ ScriptedPreferenceRepository::remark("g1", QStringLiteral("一")) }, std::nullopt);
    testsupport::runTask(done.future());
    EXPECT_TRUE(remarks->state().isEmpty());
}

TEST(GroupMemberNicknamePreferenceTest, ReadsTrueUntilSetAndFollowsTheSetter)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    ProviderContainer container({ groupDisplayPreferencesProvider.overrideWithValue(preferences) });
    EXPECT_TRUE(testsupport::runTask(container.future(groupShowMemberNicknameProvider(7))));
    EXPECT_TRUE(setGroupShowMemberNickname(container, 7, false));
    EXPECT_EQ(preferences->getBool(QStringLiteral("im_group_show_member_nickname_7")), false);
    // The same provider already answered true above; after the setter it has to give the new value
    // and not the earlier one.
    EXPECT_FALSE(testsupport::runTask(container.future(groupShowMemberNicknameProvider(7))));
    EXPECT_TRUE(testsupport::runTask(container.future(groupShowMemberNicknameProvider(8))));
}

} // namespace
