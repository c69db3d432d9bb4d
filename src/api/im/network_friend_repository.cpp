/*
 * Serves the friend features of an account over HTTP: list pages, friend requests, candidates,
 * contact matches and per-friend chat preferences. List reads run through friendFetch, which notes
 * the session and the account named by the access token, then either asks NetworkClient directly
 * or takes the ETag road: a cached page, a conditional request on the lower HTTP client, and a
 * cache write. Along that road the session and account are compared again after awaits, so an
 * answer to an earlier login ends in an exception instead of a page. The other calls check limits
 * where they have them, build a query or body, and hand NetworkClient a decoder for the reply.
 */
#include "api/im/network_friend_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/api_exception_mapper.h"
#include "api/client/network_client.h"
#include "api/im/access_token_account_id.h"
#include "api/im/friend_candidate.h"
#include "api/im/friend_contact_phone.h"
#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_list_cache_store.h"
#include "api/im/friend_request_summary.h"
#include "api/im/friend_summary.h"
#include "async/ignoring_failure.h"
#include "models/common/cursor_page.h"
#include "platform/http/http_client.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

// Shared between the repository and its running coroutines. Helper coroutines that need it take
// the pointer by value, so the dependencies stay alive even if the repository is destroyed during
// an await.
struct NetworkFriendRepository::Core {
    FriendRepositoryDependencies deps;
};

namespace {

using FriendCore = NetworkFriendRepository::Core;
using FriendPage = CursorPage<FriendSummary>;

ApiException friendScopeEnded()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("登录会话已结束或切换，已停止好友查询"));
}

// Raised by the check that follows a response. Its type is unauthorized, whereas a failed scope
// check on its own gives cancelled, so callers can tell the two apart.
ApiException friendAccountSwitched()
{
    return ApiException(ApiExceptionType::unauthorized, QStringLiteral("登录账号已切换，请重新加载好友列表"));
}

// Returns the identity to hold on to for the whole read; a later friendRequireSameScope compares
// against this copy.
SessionIdentity friendRequireScope(const FriendCore &core)
{
    const std::optional<SessionIdentity> scope = core.deps.scope();
    if (!scope)
        throw friendScopeEnded();
    return *scope;
}

void friendRequireSameScope(const FriendCore &core, const SessionIdentity &started)
{
    // The scope is asked for again because an await may have outlived it: a sign-out gives no
    // scope, a new sign-in gives a different identity, and either one ends the read.
    const std::optional<SessionIdentity> scope = core.deps.scope();
    if (!scope || *scope != started)
        throw friendScopeEnded();
}

const Json *friendItems(const Json &data)
{
    // "items" wins whenever it is found, even if its value is not an array; "list" is consulted
    // only when "items" is not found. The callers check the type themselves.
    const Json *items = JsonRead::find(data, "items");
    return items ? items : JsonRead::find(data, "list");
}

// The shared cursor page: items under "items" or "list", elements that are not objects skipped.
template<typename T> CursorPage<T> friendCursorPageOf(const Json &data)
{
    const Json &page = ApiDecoders::object(data);
    CursorPage<T> result;
    // Lenient on purpose of paging: a missing or non-array list gives an empty page rather than an
    // error. decodeFriendPage adds the strict checks for the ETag road.
    if (const Json *items = friendItems(page); items && items->is_array()) {
        for (const Json &item : *items) {
            if (item.is_object())
                result.items.append(T::fromJson(item));
        }
    }
    result.nextCursor = JsonRead::optionalText(page, "next_cursor");
    result.hasMore = JsonRead::lenientBool(page, "has_more");
    return result;
}

FriendPage friendCursorPage(const Json &data)
{
    return friendCursorPageOf<FriendSummary>(data);
}

// Blank filters are left out rather than sent as empty strings, while the limit is always present:
// keyword "li" with an empty cursor gives keyword=li and limit=50.
Json friendQuery(const QString &keyword, const QString &cursor)
{
    Json query = Json::object();
    if (!keyword.isEmpty())
        query["keyword"] = JsonRead::toStd(keyword);
    if (!cursor.isEmpty())
        query["cursor"] = JsonRead::toStd(cursor);
    query["limit"] = NetworkFriendRepository::kFriendPageLimit;
    return query;
}

// The envelope of a reply read past NetworkClient; yields its "data" object.
Json friendEnvelopeData(const HttpResponse &response)
{
    const Json &envelope = ApiDecoders::object(response.data);
    // The code is judged before the data, so a business failure is reported with its own code and
    // trace id even when the reply carries no usable data.
    const std::optional<qint64> code = ApiExceptionMapper::readCode(envelope);
    if (!code)
        throw JsonFormatError("统一响应缺少 code");
    if (*code != 0) {
        // A message that is missing or only whitespace falls back to a general text, so the
        // exception does not reach the user with a blank message.
        const QString message = Text::trim(JsonRead::optionalText(envelope, "message").value_or(QString()));
        throw ApiException::business(*code, message.isEmpty() ? QStringLiteral("请求失败，请稍后重试") : message,
            response.statusCode, ApiExceptionMapper::readTraceId(envelope));
    }
    // A missing "data" is passed on as a JSON null, which leaves the verdict on it to the same
    // object check that a present value goes through.
    const Json *data = JsonRead::find(envelope, "data");
    return ApiDecoders::object(data ? *data : Json());
}

// An answer for another account (or another session) must neither be returned nor stay in the asking account's cache.
QCoro::Task<void> friendRequireSameAccount(std::shared_ptr<FriendCore> core, SessionIdentity started, qint64 accountId)
{
    // An account id that can't be read from the token compares unequal to `accountId`, so a lost
    // token is treated like a switched account. The session is compared too, since the same
    // account may have signed in again.
    const std::optional<qint64> current = friendCacheAccountIdFromAccessToken(core->deps.accessToken());
    const std::optional<SessionIdentity> scope = core->deps.scope();
    if (current == accountId && scope && *scope == started)
        co_return;
    // Clears the account that asked, not the one now signed in. The failure is ignored so that the
    // switch error below is still what the caller sees.
    auto clearing = ignoringFailure(core->deps.cache->clearAccount(accountId));
    co_await std::move(clearing);
    throw friendAccountSwitched();
}

QCoro::Task<HttpResponse> friendSend(std::shared_ptr<FriendCore> core, Json query, std::optional<QString> etag)
{
    RequestOverrides overrides;
    // Without an etag the request is unconditional, which is how the second attempt asks for a
    // full body.
    if (etag)
        overrides.headers.set(QStringLiteral("If-None-Match"), *etag);
    // A 304 answers this request; as a failure it would also pass the error interceptors (and the diagnostics).
    overrides.acceptedStatuses = { 304 };
    auto sending = core->deps.httpClient->request(
        QStringLiteral("/friends"), QStringLiteral("GET"), {}, std::move(query), overrides, core->deps.cancelToken);
    co_return co_await std::move(sending);
}

QCoro::Task<FriendPage> friendPageThroughCache(
    std::shared_ptr<FriendCore> core, SessionIdentity started, FriendListCacheRequest request)
{
    // Kept const because a second attempt sends the same query; friendSend receives its own copy
    // each time.
    const Json query = friendQuery(request.keyword, request.cursor);
    std::optional<FriendListCacheEntry> entry;
    {
        // A failing cache read counts as a miss: the entry is dropped and the page is loaded from
        // the server without a condition.
        auto reading = core->deps.cache->read(request);
        try {
            entry = co_await std::move(reading);
        } catch (...) {
            entry.reset();
        }
    }
    // The cache read may have suspended across a sign-out, so the scope is checked before anything
    // is sent.
    friendRequireSameScope(*core, started);

    // At most two requests are made. A 200 or a 304 with a readable entry returns in the first
    // pass; a 304 whose entry is absent or malformed leads to pass 2 without an etag, and a 304
    // there ends in an exception.
    for (int attempt = 1;; ++attempt) {
        std::optional<QString> etag;
        if (entry && entry->etag && !entry->etag->isEmpty())
            etag = entry->etag;
        auto sending = friendSend(core, query, etag);
        const HttpResponse response = co_await std::move(sending);
        // Runs before the status or body is looked at, so neither a cached page nor a fresh one is
        // handed to a different login.
        auto checking = friendRequireSameAccount(core, started, request.accountId);
        co_await std::move(checking);

        if (response.statusCode == 304) {
            bool stale = false;
            // A 304 has no page of its own, so the stored data is decoded again. It passes the
            // same strict decoder as a network reply, since a stored entry may no longer have the
            // expected shape.
            if (entry) {
                try {
                    co_return NetworkFriendRepository::decodeFriendPage(entry->data);
                } catch (const JsonFormatError &) {
                    stale = true;
                } catch (const JsonTypeError &) {
                    stale = true;
                }
            }
            if (stale) {
                // The malformed entry is removed before the retry; left in place, its etag could
                // draw the same 304 on the next load.
                auto removing = ignoringFailure(core->deps.cache->remove(request));
                co_await std::move(removing);
            }
            // No etag went out with the second request, so another 304 leaves nothing to show and
            // a third try would only repeat it.
            if (attempt > 1)
                throw ApiException(
                    ApiExceptionType::invalidResponse, QStringLiteral("好友列表缓存状态异常，请重新加载"));
            friendRequireSameScope(*core, started);
            // Dropping the entry is what makes the next pass unconditional, because the etag is
            // taken from it.
            entry.reset();
            continue;
        }

        Json data = friendEnvelopeData(response);
        // Decoding comes before the write, so a malformed reply throws here and is not stored. It
        // must also precede the move of `data` into the entry.
        FriendPage page = NetworkFriendRepository::decodeFriendPage(data);
        FriendListCacheEntry fresh;
        fresh.data = std::move(data);
        // A reply without an etag is still stored, but the entry then gives no If-None-Match on
        // the next load, and the full page is requested.
        if (const QString tag = Text::trim(response.headers.value(QStringLiteral("etag"))); !tag.isEmpty())
            fresh.etag = tag;
        auto writing = ignoringFailure(core->deps.cache->write(request, std::move(fresh)));
        co_await std::move(writing);
        // The write is another await during which the login may change. The repeated check then
        // clears the asking account's cache, including the page just written.
        auto rechecking = friendRequireSameAccount(core, started, request.accountId);
        co_await std::move(rechecking);
        co_return page;
    }
}

// The failure rules of the ETag road: client errors through the mapper, decoding errors as the friend list's own.
QCoro::Task<FriendPage> friendMappingFailures(QCoro::Task<FriendPage> task)
{
    // Only the ETag road needs this wrapper, because it goes beneath NetworkClient. An
    // ApiException, such as a business error or an account switch, passes through with its type
    // and code intact.
    try {
        co_return co_await std::move(task);
    } catch (const ApiException &) {
        throw;
    } catch (const HttpError &error) {
        throw ApiExceptionMapper::fromHttpError(error);
    } catch (const JsonFormatError &) {
        // The decoding error is kept as the cause, so its detail survives behind the general text.
        throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("服务器返回的好友列表格式异常"),
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::current_exception());
    } catch (const JsonTypeError &) {
        throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("服务器返回的好友列表类型异常"),
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::current_exception());
    }
}

// Common road of both list reads. The identity is noted before the first await and compared after
// the last one, so the page returned belongs to the session that asked for it.
QCoro::Task<FriendPage> friendFetch(std::shared_ptr<FriendCore> core, QString cursor, QString keyword)
{
    const SessionIdentity started = friendRequireScope(*core);
    const std::optional<qint64> accountId = friendCacheAccountIdFromAccessToken(core->deps.accessToken());
    // Without an account id there is nothing to file a cache entry under, so the read goes through
    // NetworkClient and the lenient decoder, with no ETag.
    if (!accountId) {
        NetworkRequestArgs args;
        args.queryParameters = friendQuery(keyword, cursor);
        args.cancelToken = core->deps.cancelToken;
        auto request
            = core->deps.client->get<FriendPage>(QStringLiteral("/friends"), &friendCursorPage, std::move(args));
        FriendPage page = co_await std::move(request);
        friendRequireSameScope(*core, started);
        co_return page;
    }
    // The cache key holds the account plus the same keyword, cursor and limit that friendQuery
    // sends. A new query parameter must join both, or different answers would share one entry.
    FriendListCacheRequest cacheRequest { *accountId, keyword, cursor, NetworkFriendRepository::kFriendPageLimit };
    auto loading = friendMappingFailures(friendPageThroughCache(core, started, std::move(cacheRequest)));
    FriendPage page = co_await std::move(loading);
    friendRequireSameScope(*core, started);
    co_return page;
}

FriendRequestSummary friendRequestOf(const Json &data)
{
    return FriendRequestSummary::fromJson(ApiDecoders::object(data));
}

// A contact-match answer: "items" must be a list of objects, kept in its order.
QList<FriendCandidate> friendContactMatchesOf(const Json &data)
{
    // Stricter than the cursor pages: a missing list is an error, and an element goes through the
    // object check instead of being skipped.
    const Json *items = JsonRead::find(ApiDecoders::object(data), "items");
    if (!items || !items->is_array())
        throw JsonFormatError("通讯录匹配结果格式错误");
    QList<FriendCandidate> candidates;
    for (const Json &item : *items)
        candidates.append(FriendCandidate::fromJson(ApiDecoders::object(item)));
    return candidates;
}

} // namespace

NetworkFriendRepository::NetworkFriendRepository(FriendRepositoryDependencies dependencies)
    : m_core(std::make_shared<Core>(Core { std::move(dependencies) }))
{
}

QCoro::Task<FriendPage> NetworkFriendRepository::fetchFriends(
    std::optional<QString> cursor, std::optional<QString> keyword)
{
    // An absent, empty or whitespace-only argument becomes the same empty text, so these variants
    // give one query and one cache key.
    return friendFetch(m_core, Text::trim(cursor.value_or(QString())), Text::trim(keyword.value_or(QString())));
}

// The display cache of the primary page cache is built disabled, so the tab reads through the ETag cache too.
QCoro::Task<FriendPage> NetworkFriendRepository::fetchDisplayFriends(std::optional<QString> cursor)
{
    // With the empty keyword this builds the same cache key as an unfiltered fetchFriends, so both
    // share their stored pages.
    return friendFetch(m_core, Text::trim(cursor.value_or(QString())), QString());
}

FriendPage NetworkFriendRepository::decodeFriendPage(const Json &data)
{
    const Json &page = ApiDecoders::object(data);
    const Json *items = friendItems(page);
    if (!items || !items->is_array())
        throw JsonFormatError("好友列表 items 格式错误");
    // Checked up front because the shared page reader skips elements that aren't objects; here one
    // bad element rejects the page rather than shortening it unnoticed.
    for (const Json &item : *items) {
        if (!item.is_object())
            throw JsonFormatError("好友列表 items 格式错误");
    }
    return friendCursorPage(page);
}

QString NetworkFriendRepository::normalizedCandidateKeyword(const QString &keyword)
{
    const QString trimmed = Text::trim(keyword);
    // The length is the three characters of "+86" plus eleven more: "+8612345678901" has 14 and
    // becomes "12345678901", while a 13-character text keeps its prefix.
    if (trimmed.size() == 14 && trimmed.startsWith(QStringLiteral("+86")))
        return trimmed.mid(3);
    return trimmed;
}

QCoro::Task<void> NetworkFriendRepository::createFriendRequest(
    qint64 userId, QString requestMessage, QString idempotencyKey, CancelTokenPtr cancelToken)
{
    // Thrown inside the coroutine, so the caller meets the error when awaiting the task, and no
    // request has been sent.
    if (userId < 1)
        throw ClientError::invalidArgument(QStringLiteral("userId"), QStringLiteral("必须为正整数"));
    // The limit applies to the trimmed text, so surrounding blanks don't count. QString sizes are
    // in UTF-16 units: 240 pass, 241 are refused, and a character outside the basic plane counts
    // as two.
    const QString message = Text::trim(requestMessage);
    if (message.size() > 240)
        throw ClientError::invalidArgument(QStringLiteral("requestMessage"), QStringLiteral("最多 240 字"));
    const auto core = m_core;
    Json body = Json::object();
    body["user_id"] = userId;
    if (!message.isEmpty())
        body["request_message"] = JsonRead::toStd(message);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // The key comes from the caller, who must reuse it when repeating the same action if the
    // server is to recognise the repeat.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // A caller's token replaces the shared one rather than joining it, so with a token of its own
    // the request no longer follows the repository's token.
    args.cancelToken = cancelToken ? std::move(cancelToken) : core->deps.cancelToken;
    auto sending = core->deps.client->post<bool>(
        QStringLiteral("/friend_requests"), [](const Json &) { return true; }, std::move(args));
    co_await std::move(sending);
}

QCoro::Task<FriendRequestSummary> NetworkFriendRepository::decideFriendRequest(
    qint64 requestId, QString decision, QString idempotencyKey, CancelTokenPtr cancelToken)
{
    const auto core = m_core;
    Json body = Json::object();
    body["decision"] = JsonRead::toStd(decision);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // The caller's token only: a decision is not a friend-list read.
    args.cancelToken = std::move(cancelToken);
    // The reply must hold an object, which friendRequestOf turns into the summary. For request 42
    // the path is /friend_requests/42/decisions.
    auto deciding = core->deps.client->post<FriendRequestSummary>(
        QStringLiteral("/friend_requests/%1/decisions").arg(requestId), &friendRequestOf, std::move(args));
    co_return co_await std::move(deciding);
}

QCoro::Task<FriendRequestSummary> NetworkFriendRepository::cancelFriendRequest(
    qint64 requestId, QString idempotencyKey, CancelTokenPtr cancelToken)
{
    const auto core = m_core;
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // Passed on even when null; the shared list token does not step in here as it does for
    // createFriendRequest.
    args.cancelToken = std::move(cancelToken);
    auto cancelling = core->deps.client->deleteRequest<FriendRequestSummary>(
        QStringLiteral("/friend_requests/%1").arg(requestId), &friendRequestOf, std::move(args));
    co_return co_await std::move(cancelling);
}

QCoro::Task<void> NetworkFriendRepository::removeFriend(qint64 friendUserId, QString idempotencyKey)
{
    if (friendUserId < 1) {
        throw ClientError::invalidArgument(QStringLiteral("friendUserId"), QStringLiteral("必须为正整数"));
    }
    const auto core = m_core;
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // The decoder ignores the reply's data, so success means that the call did not throw. If it
    // throws, the cache below stays untouched.
    auto removing = core->deps.client->deleteRequest<bool>(
        QStringLiteral("/friends/") + QString::number(friendUserId), [](const Json &) { return true; }, std::move(args));
    co_await std::move(removing);
    // The token is read after the deletion, so the cache cleared is that of the account signed in
    // by then. The whole account goes because the friend may appear in several pages, stored by
    // keyword and cursor.
    if (const std::optional<qint64> account = friendCacheAccountIdFromAccessToken(core->deps.accessToken());
        account && core->deps.cache) {
        // The removal stands whatever happens to the cache.
        auto clearing = ignoringFailure(core->deps.cache->clearAccount(*account));
        co_await std::move(clearing);
    }
}

QCoro::Task<CursorPage<FriendCandidate>> NetworkFriendRepository::searchFriendCandidates(
    QString keyword, CancelTokenPtr cancelToken)
{
    const QString normalized = normalizedCandidateKeyword(keyword);
    // Measured after normalizing, so a dropped "+86" doesn't count towards the 64 and a keyword of
    // blanks is refused.
    if (normalized.isEmpty() || normalized.size() > 64)
        throw ClientError::invalidArgument(QStringLiteral("keyword"), QStringLiteral("长度必须为 1～64"));
    const auto core = m_core;
    NetworkRequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["keyword"] = JsonRead::toStd(normalized);
    args.queryParameters["limit"] = 20;
    args.cancelToken = cancelToken ? std::move(cancelToken) : core->deps.cancelToken;
    auto searching = core->deps.client->get<CursorPage<FriendCandidate>>(
        QStringLiteral("/friend_candidates"), &friendCursorPageOf<FriendCandidate>, std::move(args));
    co_return co_await std::move(searching);
}

QCoro::Task<CursorPage<FriendRequestSummary>> NetworkFriendRepository::fetchFriendRequests(
    QString direction, std::optional<QString> cursor, CancelTokenPtr cancelToken)
{
    const auto core = m_core;
    // This list skips the cache but keeps the session rule: the scope is noted before sending and
    // compared before the page is returned.
    const SessionIdentity started = friendRequireScope(*core);
    NetworkRequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["direction"] = JsonRead::toStd(direction);
    // A blank cursor is left out, which asks for the first page.
    if (const QString trimmed = Text::trim(cursor.value_or(QString())); !trimmed.isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(trimmed);
    args.queryParameters["limit"] = kFriendPageLimit;
    // Not the friend-list token: the caller decides how long the read lives.
    args.cancelToken = std::move(cancelToken);
    auto fetching = core->deps.client->get<CursorPage<FriendRequestSummary>>(
        QStringLiteral("/friend_requests"), &friendCursorPageOf<FriendRequestSummary>, std::move(args));
    CursorPage<FriendRequestSummary> page = co_await std::move(fetching);
    friendRequireSameScope(*core, started);
    co_return page;
}

namespace {

QString friendPreferencePath(qint64 friendUserId)
{
    // Both preference calls build their path first, so a bad id fails before a request is made. Id
    // 42 gives /me/friends/42/conversation_preferences.
    if (friendUserId < 1) {
        throw ClientError::invalidArgument(QStringLiteral("friendUserId"), QStringLiteral("必须为正整数"));
    }
    return QStringLiteral("/me/friends/") + QString::number(friendUserId) + QStringLiteral("/conversation_preferences");
}

FriendConversationPreference friendPreferenceOf(const Json &data)
{
    return FriendConversationPreference::fromJson(ApiDecoders::object(data));
}

} // namespace

QCoro::Task<FriendConversationPreference> NetworkFriendRepository::fetchConversationPreference(qint64 friendUserId)
{
    const QString path = friendPreferencePath(friendUserId);
    const auto core = m_core;
    auto fetching = core->deps.client->get<FriendConversationPreference>(path, &friendPreferenceOf);
    co_return co_await std::move(fetching);
}

QCoro::Task<FriendConversationPreference> NetworkFriendRepository::updateConversationPreference(qint64 friendUserId,
    qint64 version, std::optional<bool> muteNotifications, std::optional<bool> pinned,
    std::optional<QString> conversationRemark)
{
    const QString path = friendPreferencePath(friendUserId);
    const auto core = m_core;
    NetworkRequestArgs args;
    Json body = Json::object();
    // An absent option is left out of the body, whereas false is sent, so "leave as it is" and
    // "switch off" stay distinct.
    if (muteNotifications)
        body["mute_notifications"] = *muteNotifications;
    if (pinned)
        body["pinned"] = *pinned;
    // A remark of blanks is sent as an empty text, not left out; only an absent option omits the
    // field.
    if (conversationRemark)
        body["conversation_remark"] = JsonRead::toStd(Text::trim(*conversationRemark));
    args.data = RequestBody(std::move(body));
    // HTTP entity tags are quoted, so version 7 is sent as "7" with its quotes. If-Match makes the
    // update conditional on the version the caller last saw.
    args.options.headers.set(QStringLiteral("If-Match"), u'"' + QString::number(version) + u'"');
    auto saving = core->deps.client->put<FriendConversationPreference>(path, &friendPreferenceOf, std::move(args));
    co_return co_await std::move(saving);
}

QCoro::Task<QList<FriendCandidate>> NetworkFriendRepository::matchFriendContacts(
    QList<FriendContactPhone> contacts, bool consentConfirmed, CancelTokenPtr cancelToken)
{
    // Empty and oversized batches are refused before the proof is made; 1 and 200 are the accepted
    // ends.
    if (contacts.isEmpty() || contacts.size() > 200) {
        throw ClientError::invalidArgument(QStringLiteral("contacts"), QStringLiteral("每批必须为 1～200 条"));
    }
    const auto core = m_core;
    // The proof refuses an unconfirmed request before any number leaves the device.
    Json consent
        = core->deps.contactLegal.purposeProof(QStringLiteral("contact_match"), consentConfirmed, std::nullopt);
    Json numbers = Json::array();
    for (const FriendContactPhone &contact : contacts)
        numbers.push_back(contact.toJson());
    // The numbers and the consent proof travel side by side in one body: the contacts under
    // "request", the proof under "consent".
    Json body = Json::object();
    body["request"] = Json { { "contacts", std::move(numbers) } };
    body["consent"] = std::move(consent);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.cancelToken = std::move(cancelToken);
    // The address comes from the same source as the proof, built from the client's base URL,
    // rather than from a bare path as in the other calls.
    const QString url
        = core->deps.contactLegal.endpoint(core->deps.client->apiBaseUrl(), QStringLiteral("/friend_contact_matches"));
    auto matching = core->deps.client->post<QList<FriendCandidate>>(url, &friendContactMatchesOf, std::move(args));
    co_return co_await std::move(matching);
}

QCoro::Task<CursorPage<FriendCandidate>> NetworkFriendRepository::fetchFriendRecommendations(
    std::optional<QString> cursor, CancelTokenPtr cancelToken)
{
    const auto core = m_core;
    NetworkRequestArgs args;
    args.queryParameters = Json::object();
    // The same cursor rule as for friend requests, but no scope is noted here: the result is
    // returned without a session comparison.
    if (const QString trimmed = Text::trim(cursor.value_or(QString())); !trimmed.isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(trimmed);
    args.queryParameters["limit"] = 20;
    args.cancelToken = std::move(cancelToken);
    auto fetching = core->deps.client->get<CursorPage<FriendCandidate>>(
        QStringLiteral("/friend_recommendations"), &friendCursorPageOf<FriendCandidate>, std::move(args));
    co_return co_await std::move(fetching);
}
