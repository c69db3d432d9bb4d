/*
 * Runs a PagedStore through the real network client against a fake server, to check that paging
 * survives the trip through query strings and JSON. The store's page request becomes query
 * parameters, the server picks a page by whether a cursor came with it, and decodePostPage turns
 * the reply into posts. The recorded requests then show what was sent.
 */
#include "paged_store_fixture.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client_fixture.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

using namespace pagedtest;
using namespace testsupport;

namespace {

// The reply shape of a cursor-paged endpoint.
CursorPage<Post> decodePostPage(const Json &data)
{
    CursorPage<Post> page;
    // A post without an id or author_id throws, while a missing like_count counts as 0, as for p2
    // below.
    for (const Json &item : ApiDecoders::object(data).at("items"))
        page.items.append(Post { QString::fromStdString(item.at("id").get<std::string>()),
            QString::fromStdString(item.at("author_id").get<std::string>()), item.value("like_count", 0) });
    // The key itself must be present, but it may be null, as on the last page; nextCursor then
    // stays unset.
    if (const Json &next = data.at("next_cursor"); next.is_string())
        page.nextCursor = QString::fromStdString(next.get<std::string>());
    page.hasMore = data.value("has_more", false);
    return page;
}

TEST(PagedStoreNetworkTest, PagesComeThroughTheNetworkClientWithCursorAndLimit)
{
    NetworkClientFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feed/posts"), [](const RecordedRequest &request) {
        const bool first = !request.queryValue(QStringLiteral("cursor"));
        // Both pages contain p2, so the two replies carry four posts and the store must show
        // three.
        const Json items = first ? Json::array({ { { "id", "p1" }, { "author_id", "u1" }, { "like_count", 2 } },
                                       { { "id", "p2" }, { "author_id", "u1" } } })
                                 : Json::array({ { { "id", "p2" }, { "author_id", "u1" } },
                                       { { "id", "p3" }, { "author_id", "u2" } } });
        return FakeResponse::envelope(Json { { "items", items },
            { "next_cursor", first ? Json("opaque/2+") : Json(nullptr) }, { "has_more", first } });
    });
    const std::shared_ptr<NetworkClient> client = f.client();
    PagedStore::Options options;
    options.pageSize = 2;
    options.load = pagedLoader<Post>(
        [client](const PageRequest &request) {
            NetworkRequestArgs args;
            // The cursor and the limit both come from the page request. The cancel token goes
            // along so that calling off the page reaches the network request.
            args.queryParameters = request.queryParameters();
            args.cancelToken = request.cancelToken;
            return client->get<CursorPage<Post>>(QStringLiteral("/feed/posts"), decodePostPage, std::move(args));
        },
        [](const Post &post) { return post.id; });
    PagedStore store(std::move(options));

    store.start();
    runUntil([&] { return store.count() == 2; });
    store.more();
    // The count alone would not show that paging is over; the end state changes once the second
    // reply says has_more is false.
    runUntil([&] { return store.state().end == PagedListStatus::End::NoMore; });
    EXPECT_EQ(shownIds(store), (QStringList { "p1", "p2", "p3" }));
    EXPECT_EQ(pagedItem<Post>(store, 0)->likes, 2);

    const QList<RecordedRequest> &requests = f.server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests.at(0).queryValue(QStringLiteral("cursor")));
    EXPECT_EQ(requests.at(0).queryValue(QStringLiteral("limit")), QStringLiteral("2"));
    EXPECT_EQ(requests.at(1).queryValue(QStringLiteral("cursor")), QStringLiteral("opaque/2+"));
    // The slash must be sent as %2F and the plus as %2B. A bare plus in a query is often read as a
    // space, which would change the cursor.
    EXPECT_TRUE(requests.at(1).rawQuery.contains(QStringLiteral("opaque%2F2%2B"))) << requests.at(1).rawQuery.toStdString();
}

} // namespace
