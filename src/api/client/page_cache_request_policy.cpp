/*
 * Routes GET pages through the offline cache. The policy hands the cache a load with a key, a
 * loader that runs the rest of the road, and a decoder that also stores the accepted data; when
 * the load ends, that stored data becomes the answer. The load's callbacks own their captures,
 * because the cache may use them after the call is over.
 */
#include "api/client/page_cache_request_policy.h"

#include "api/client/api_exception.h"
#include "api/client/page_cache_reader.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <algorithm>
#include <vector>

namespace {

bool isFirstPageQuery(const Json &query)
{
    const Json *cursor = JsonRead::find(query, "cursor");
    return !cursor || cursor->is_null() || (cursor->is_string() && cursor->get_ref<const std::string &>().empty());
}

} // namespace

PageCacheRequestPolicy::PageCacheRequestPolicy(std::shared_ptr<PageCacheReader> cache)
    : m_cache(std::move(cache))
{
}

bool PageCacheRequestPolicy::isActive() const
{
    return m_cache && m_cache->isActive();
}

bool PageCacheRequestPolicy::appliesTo(const RequestExchange &exchange) const
{
    // Reading the section with * in serve relies on this test.
    return exchange.method == QLatin1String("GET") && exchange.args.offlineSection && isActive();
}

QCoro::Task<Json> PageCacheRequestPolicy::serve(RequestExchange exchange, RequestRoad road) const
{
    // A copy of its own keeps the cache alive across the await, whatever happens to the policy.
    const std::shared_ptr<PageCacheReader> cache = m_cache;
    const Json &query = exchange.args.queryParameters;
    const ReplyDataCheck check = exchange.check ? exchange.check : [](const Json &) {};
    // Shared with the decode callback, which may outlive this frame; empty means no data has been
    // accepted.
    auto kept = std::make_shared<std::optional<Json>>();

    PageCacheLoad load;
    load.key = pageCacheKey(exchange.path, query);
    load.section = *exchange.args.offlineSection;
    load.view = exchange.args.offlineView.value_or(QString());
    load.notifyFailure = isFirstPageQuery(query);
    load.decode = [check, kept](const Json &data) {
        // The check comes first: if it throws, nothing is stored and the cache learns that the
        // data does not fit.
        check(data);
        *kept = data;
    };
    // Checks a refreshed copy later without touching this call's result.
    load.validate = check;
    // A later fetch repeats the read alone: no body, progress, callbacks or section of its own.
    RequestExchange later;
    later.path = exchange.path;
    later.method = exchange.method;
    // Earlier policies have already run beforeSend, so this query and these options include what
    // they added.
    later.args.queryParameters = query;
    later.args.options = exchange.args.options;
    later.args.cancelToken = exchange.args.cancelToken;
    later.check = check;
    // Not a coroutine itself: a lambda's captures may be gone before a coroutine body would resume.
    load.loader = [road = std::move(road), later = std::move(later)]() { return road(later); };
    auto loading = cache->load(std::move(load));
    co_await std::move(loading);
    // Reached when the load ended without failing but decode never accepted any data.
    if (!*kept)
        throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("服务器返回数据格式异常"));
    co_return std::move(**kept);
}

QString PageCacheRequestPolicy::pageCacheKey(const QString &path, const Json &queryParameters)
{
    std::vector<std::pair<QString, const Json *>> entries;
    if (queryParameters.is_object()) {
        for (auto it = queryParameters.begin(); it != queryParameters.end(); ++it)
            entries.emplace_back(JsonRead::fromStd(it.key()), &it.value());
    }
    // Sorting makes the key independent of the order in which parameters were added: path "/x"
    // with b=2, a=1 or a=1, b=2 gives ["/x",{"a":1,"b":2}] both times.
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return Text::compareCodeUnits(a.first, b.first) < 0; });
    Json sorted = Json::object();
    for (const auto &[key, value] : entries)
        sorted[JsonRead::toStd(key)] = *value;
    return JsonRead::dumpCompact(Json::array({ JsonRead::toStd(path), sorted }));
}
