/*
 * Opens paged friend lists sorted under the letters A to Z, with "#" for everyone else. open()
 * builds a paged store whose loader fetches friends, drops unwanted ones and converts the rest to
 * group members, and whose order comes from goesBefore(). That order and the letter shown for a
 * person both rest on letterOf(), so headings and sorting agree. The keyword is applied by the
 * repository, the exclusion here after each page arrives.
 */
#include "stores/friends/lettered_friends_store.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"

namespace {

// Plain A to Z only, and in upper case: the caller converts first, and accented or Chinese
// characters don't pass.
bool isFriendIndexLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The nickname separates equal sort keys and the id separates equal nicknames, so two different
// users don't tie. Ids compare as text, which puts 10 before 9.
QString friendOrderKey(const ChatGroupMember &person)
{
    return person.nicknameSortKey.toLower() + QLatin1Char('|') + person.nickname + QLatin1Char('|')
        + QString::number(person.userId);
}

// A page of friends as the list takes it: only real users the picker keeps, the next cursor trimmed.
QCoro::Task<CursorPage<ChatGroupMember>> fetchLetteredFriends(std::shared_ptr<FriendRepository> repository,
    std::optional<QString> cursor, QString keyword, LetteredFriendsStore::LeftOut leftOut)
{
    // An empty keyword is sent as no filter at all rather than as an empty one.
    std::optional<QString> filter = keyword.isEmpty() ? std::nullopt : std::optional(keyword);
    const CursorPage<FriendSummary> page = co_await repository->fetchFriends(std::move(cursor), std::move(filter));
    CursorPage<ChatGroupMember> people;
    people.hasMore = page.hasMore;
    if (page.nextCursor)
        people.nextCursor = Text::trim(*page.nextCursor);
    for (const FriendSummary &person : page.items)
        if (person.userId > 0 && !(leftOut && leftOut(person.userId)))
            people.items.append(LetteredFriendsStore::candidateOf(person));
    co_return people;
}

} // namespace

LetteredFriendsStore::LetteredFriendsStore(std::shared_ptr<FriendRepository> repository, SessionIdentity identity)
    : m_repository(std::move(repository))
    , m_identity(std::move(identity))
{
}

std::shared_ptr<PagedStore> LetteredFriendsStore::open(const QString &keyword, LeftOut leftOut) const
{
    PagedStore::Options options;
    options.pageSize = kPageSize;
    options.repeats = PagedStore::Repeats::LatestContent;
    // The loader holds the repository, the trimmed keyword and the predicate by value and not this
    // object, so an opened list can outlive the store that made it.
    options.load = pagedLoader<ChatGroupMember>(
        [repository = m_repository, keyword = Text::trim(keyword), leftOut](const PageRequest &request) {
            return fetchLetteredFriends(repository, request.cursor, keyword, leftOut);
        },
        [](const ChatGroupMember &person) { return QString::number(person.userId); });
    options.order = [](const QVariant &a, const QVariant &b) {
        return goesBefore(a.value<ChatGroupMember>(), b.value<ChatGroupMember>());
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    // The identity is set before start(), so nothing that start() sets off runs without it.
    store->setSessionIdentity(m_identity);
    store->start();
    return store;
}

QString LetteredFriendsStore::letterOf(const QString &sortKey, const QString &nickname)
{
    // The sort key is tried first and the nickname second, looking at the first character of each.
    // An empty key with "bob" gives B, "1x" with "Zed" gives Z, and "1x" with "22" falls through
    // to "#".
    for (const QString &text : { Text::trim(sortKey), Text::trim(nickname) }) {
        const QChar first = text.isEmpty() ? QChar() : text.at(0).toUpper();
        if (isFriendIndexLetter(first))
            return QString(first);
    }
    return QStringLiteral("#");
}

QString LetteredFriendsStore::letterOf(const ChatGroupMember &person)
{
    return letterOf(person.nicknameSortKey, person.nickname);
}

bool LetteredFriendsStore::goesBefore(const ChatGroupMember &a, const ChatGroupMember &b)
{
    const QString first = letterOf(a);
    const QString second = letterOf(b);
    if (first != second) {
        // "#" closes the list.
        if (first == QLatin1String("#") || second == QLatin1String("#"))
            return second == QLatin1String("#");
        return first < second;
    }
    return friendOrderKey(a) < friendOrderKey(b);
}

ChatGroupMember LetteredFriendsStore::candidateOf(const FriendSummary &person)
{
    ChatGroupMember member;
    member.userId = person.userId;
    member.nickname = person.nickname;
    member.avatarUrl = person.avatarUrl;
    member.nicknameSortKey = person.nicknameSortKey;
    member.imUserId = person.imUserId;
    return member;
}

// A new repository or identity builds a new store; lists opened earlier keep the repository and
// identity they were given.
const Provider<std::shared_ptr<LetteredFriendsStore>> letteredFriendsStoreProvider(
    "letteredFriendsStoreProvider", [](Ref &ref) {
        return std::make_shared<LetteredFriendsStore>(
            ref.watch(friendRepositoryProvider), ref.watch(sessionIdentityProvider));
    });
