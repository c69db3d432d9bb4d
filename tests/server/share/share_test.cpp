/*
 * Creates share links, follows them as the public would, and asks for previews of web addresses,
 * all through the harness. A link is made by a signed-in user, then resolved by its token without
 * signing in, both as JSON and as a page. Two tests also reach into the platform's database: one
 * to remove a post after it was shared, the other to make sure who owns a share before relying on
 * it.
 */
#include "core/server_context.h"
#include "store/database.h"
#include "support/platform_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class ShareTest : public ::testing::Test {
protected:
    // The key is left to the caller, so that links to different targets are not taken for retries
    // of each other.
    Answer createLink(const Json &body, const QByteArray &key)
    {
        return harness.call("POST", QStringLiteral("/api/v1/share-links"), body, xiaoyu, {{"Idempotency-Key", key}});
    }
    // Success is expected even for an address the platform does not know: that is answered with
    // code 0 and the status "unavailable", not with an error.
    Json preview(const QString &url)
    {
        const Answer answer
            = harness.call("POST", QStringLiteral("/api/v1/chat/web-preview"), Json{{"url", url.toStdString()}}, xiaoyu);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        return answer.data();
    }

    // Declared first because the token below is asked from it during construction.
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
};

TEST_F(ShareTest, ALinkResolvesPubliclyToItsTargetAndOpensAsAPage)
{
    struct Case {
        const char *type;
        qint64 id;
        const char *title;
        const char *metric;
    };
    // The community has no expected title, and the null pointer makes the loop skip that one
    // check. Each type has a count of its own among the metrics.
    const QList<Case> cases{
        {"post", 1, "四姑娘山的清晨，等了三个小时的日照金山", "like_count"},
        {"creator", 10004, "山野阿青", "follower_count"},
        {"community", 201, nullptr, "member_count"},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.type);
        // The type serves as the idempotency key too, which works because each type occurs once in
        // the table.
        const Answer created = createLink(Json{{"target_type", item.type}, {"target_id", item.id}}, item.type);
        ASSERT_EQ(created.code(), 0) << created.body.constData();
        const Json &link = created.data();
        // The parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        EXPECT_EQ(link["app_target"], (Json{{"type", item.type}, {"id", item.id}}));
        EXPECT_EQ(link["disclosure_mode"], "public_summary");
        if (item.title)
            EXPECT_EQ(link["presentation"]["title"], item.title);
        EXPECT_TRUE(link["presentation"]["metrics"].contains(item.metric));
        const std::string url = link["share_url"];
        const QString token = QString::fromStdString(link["share_token"]);
        EXPECT_EQ(url, QString(harness.origin() + QStringLiteral("/s/") + token).toStdString());
        // The form a client recognises as a share link inside a chat message.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[A-Za-z0-9_-]{43}\\z")).match(token).hasMatch()) << url;

        // No token is sent here or for the page below: the token in the address is enough to open
        // a link.
        const Json resolved = harness.call("GET", QStringLiteral("/api/public/v1/shares/") + token).data();
        EXPECT_EQ(resolved["status"], "available");
        EXPECT_EQ(resolved["app_target"], link["app_target"]);
        EXPECT_EQ(resolved["disclosure_mode"], "public_summary");
        const Answer page = harness.call("GET", QStringLiteral("/s/") + token);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
        // Events are filed under the numeric share id and by a signed-in user, unlike resolving,
        // which goes by the public token.
        ASSERT_EQ(harness.call("POST", QStringLiteral("/api/v1/share-links/%1/events").arg(link["share_id"].get<qint64>()),
                          Json{{"event_type", "copy_link"}, {"share_mode", "link"}, {"client_event_id", item.type}}, xiaoyu)
                      .code(),
            0);
    }
    // The links the sample world was shared with before resolve from a fresh world.
    const Json seeded = harness.call("GET", QStringLiteral("/api/public/v1/shares/xiaoyu-shares-siguniang-dawn-post-1-sample0")).data();
    // These fixed tokens are 43 characters long as well, so they fit the form checked above for
    // new links.
    EXPECT_EQ(seeded["status"], "available");
    EXPECT_EQ(seeded["app_target"], (Json{{"type", "post"}, {"id", 1}}));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/public/v1/shares/yizhou-shares-photography-community-201-s00")).data()["app_target"],
        (Json{{"type", "community"}, {"id", 201}}));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/public/v1/shares/nope")).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/s/nope")).status, 404);

    // A post removed after it was shared resolves as unavailable.
    const Json link = createLink(Json{{"target_type", "post"}, {"target_id", 2}}, "p2").data();
    // The status is set in the database after the link was made, as a link to a post that cannot
    // be found is refused with 404. The link itself stays and still resolves, unlike the unknown
    // token above.
    harness.platform().context().db.run("UPDATE posts SET status = 'removed' WHERE id = 2");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/public/v1/shares/") + QString::fromStdString(link["share_token"])).data()["status"],
        "unavailable");
}

TEST_F(ShareTest, WebPreviewsComeFromThePlatformsOwnKnowledgeOnly)
{
    // The capitals in the host and the slash at the end do not keep the page from being found.
    const Json known = preview(QStringLiteral("https://Travel.Example.com/guides/sichuan-autumn/"));
    EXPECT_EQ(known["status"], "available");
    EXPECT_EQ(known["site_name"], "山水旅行指南");
    EXPECT_FALSE(known["title"].get<std::string>().empty());
    // A known page without a description gives an empty string, so the field is there in either
    // case.
    EXPECT_EQ(preview(QStringLiteral("https://books.example.com/renjian-caomu"))["description"], "");

    // Addresses under the harness's own origin are described from the platform's posts and
    // communities; the title is the one a share link to post 1 shows.
    const Json post = preview(harness.origin() + QStringLiteral("/posts/1"));
    EXPECT_EQ(post["status"], "available");
    EXPECT_EQ(post["site_name"], "MaroVane");
    EXPECT_EQ(post["title"], "四姑娘山的清晨，等了三个小时的日照金山");
    EXPECT_EQ(preview(harness.origin() + QStringLiteral("/communities/201"))["status"], "available");

    // Each comes close to something known or is wholly foreign: a query added to a known page, or
    // the path of a known post under another origin, is enough to make it unavailable.
    for (const char *unknown : {"https://unknown.example.org/page", "https://travel.example.com/guides/sichuan-autumn?x=1",
             "http://127.0.0.1:1/posts/1"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(preview(QString::fromLatin1(unknown))["status"], "unavailable");
    }
}

TEST_F(ShareTest, MalformedRequestsAreRefusedWithTheEnvelope)
{
    struct Case {
        const char *name;
        QString path;
        Json body;
        int status;
    };
    // Three cases post to share 2, which belongs to another user. The two with a faulty event get
    // 400 and only the well-formed one gets 404, so the body is checked before the owner. The long
    // address has 22 characters before the 2100 letters, 2122 in all. Addresses that are not http
    // or have no host are refused as malformed, not answered as unavailable.
    const QList<Case> cases{
        {"unknown type", QStringLiteral("/share-links"), Json{{"target_type", "user"}, {"target_id", 10001}}, 400},
        {"no id", QStringLiteral("/share-links"), Json{{"target_type", "post"}}, 400},
        {"text id", QStringLiteral("/share-links"), Json{{"target_type", "post"}, {"target_id", "one"}}, 400},
        {"missing post", QStringLiteral("/share-links"), Json{{"target_type", "post"}, {"target_id", 99999}}, 404},
        {"bad event", QStringLiteral("/share-links/2/events"), Json{{"event_type", "DROP TABLE"}, {"client_event_id", "x"}}, 400},
        {"no client event", QStringLiteral("/share-links/2/events"), Json{{"event_type", "copy_link"}}, 400},
        {"someone else's share", QStringLiteral("/share-links/2/events"), Json{{"event_type", "copy_link"}, {"client_event_id", "x"}},
            404},
        {"no url", QStringLiteral("/chat/web-preview"), Json::object(), 400},
        {"not a web url", QStringLiteral("/chat/web-preview"), Json{{"url", "file:///etc/passwd"}}, 400},
        {"no host", QStringLiteral("/chat/web-preview"), Json{{"url", "https:///x"}}, 400},
        {"too long", QStringLiteral("/chat/web-preview"), Json{{"url", "https://a.example.com/" + std::string(2100, 'a')}}, 400},
        {"url not text", QStringLiteral("/chat/web-preview"), Json{{"url", Json::array()}}, 400},
    };
    // Share 2 of the sample world is 陈一舟's.
    ASSERT_EQ(harness.platform().context().db.scalar(0, "SELECT user_id FROM share_links WHERE id = 2"), 10002);
    // The paths in the table leave out /api/v1, which is put in front of each here.
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = harness.call("POST", QStringLiteral("/api/v1") + item.path, item.body, xiaoyu);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        EXPECT_NE(answer.code(), 0);
        EXPECT_TRUE(answer.envelope["message"].is_string());
    }
}

} // namespace
