/*
 * Decodes one search reply into its keyword, scope and three optional pages, all read from the
 * same object.
 */
#include "api/search/search_results_data.h"

#include "api/feed/feed_cursor_page.h"
#include "utils/json_read.h"

namespace {

// The page type follows from the decoder, so one helper serves all three kinds. A missing key and
// a null value both end as nullopt and never reach the page decoder.
template<typename Decoder> auto pageAt(const Json &object, const char *key, Decoder decoder)
    -> std::optional<decltype(cursorPageFromJson(object, decoder))>
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_object())
        return std::nullopt;
    return cursorPageFromJson(*value, decoder);
}

} // namespace

SearchResultsData SearchResultsData::fromJson(const Json &object)
{
    SearchResultsData data;
    data.keyword = JsonRead::lenientText(object, "keyword");
    data.scope = searchScope::fromApiValue(JsonRead::lenientText(object, "scope"));
    data.creators = pageAt(object, "creators", &CreatorSummary::fromJson);
    data.contents = pageAt(object, "contents", &FeedPost::fromJson);
    data.communities = pageAt(object, "communities", &CommunitySummary::fromJson);
    return data;
}
