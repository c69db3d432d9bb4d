/*
 * Builds the JSON query of a page request; the cancel token stays out.
 */
#include "stores/paging/paged_page.h"

#include "utils/json.h"

Json PageRequest::queryParameters() const
{
    Json query = Json::object();
    if (cursor)
        query["cursor"] = cursor->toStdString();
    query["limit"] = limit;
    return query;
}
