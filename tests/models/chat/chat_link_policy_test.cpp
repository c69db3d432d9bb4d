/*
 * Checks which web links in a chat message the app recognises as its own. A link can be official,
 * lead to a detail page inside the app, or carry a share token, and these are separate questions
 * with separate rules. A message counts as a content share only when its text is just the share
 * link and its attached share data fits. Most tests run tables of addresses through one policy
 * built from an API origin and an invitation page.
 */
#include "models/chat/chat_link_policy.h"

#include "config/app_config.h"
#include "models/im/im_message.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Detail links are accepted on the origins of both addresses, share links only on the API origin.
const QString kPolicyApiOrigin = QStringLiteral("https://api.marovane.com");
const QString kPolicyInvitePage = QStringLiteral("https://www.marovane.com/invite.html");

ChatLinkPolicy testPolicy()
{
    return ChatLinkPolicy(kPolicyApiOrigin, kPolicyInvitePage);
}

// Makes a link that spans the whole text, from 0 to its length. The check is EXPECT because ASSERT
// can only be used in functions returning void; a refused text therefore carries on with an empty
// URL.
ChatMessageLink linkOf(const QString &text)
{
    const std::optional<QUrl> uri = chatWebUri(text);
    EXPECT_TRUE(uri.has_value()) << text.toStdString();
    return ChatMessageLink { 0, text.size(), text, uri.value_or(QUrl()) };
}

// Repeats eight characters eight times, so lengths up to 64 can be cut. The pattern mixes both
// letter cases, digits, underscore and hyphen to cover the kinds of character a token may hold.
QString shareToken(int length)
{
    return QStringLiteral("Ab0_-x9Z").repeated(8).left(length);
}

TEST(ChatLinkPolicyTest, OfficialSites)
{
    // Official means https, port 443 written or implied, no user part and a host that matches
    // exactly apart from letter case. Longer names that merely begin or end like an official host
    // fail, and so does a subdomain that is not listed.
    const struct {
        const char *address;
        bool official;
    } cases[] = {
        { "https://marovane.com/", true },
        { "https://www.marovane.com/a?b=1#c", true },
        { "https://api.marovane.com", true },
        { "https://www.test.marovane.com/x", true },
        { "https://api.test.marovane.com/x", true },
        { "https://WWW.MAROVANE.COM/", true },
        { "https://www.marovane.com:443/", true },
        { "https://www.marovane.com:8443/", false },
        { "http://www.marovane.com/", false },
        { "https://user@www.marovane.com/", false },
        { "https://www.marovane.com.evil.com/", false },
        { "https://evilmarovane.com/", false },
        { "https://cdn.marovane.com/", false },
    };
    const ChatLinkPolicy policy = testPolicy();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(policy.isOfficial(QUrl(QString::fromLatin1(c.address))), c.official);
    }
}

TEST(ChatLinkPolicyTest, DetailPathsOfContentLinks)
{
    // The route may sit in the path or, when the path is empty or "/", in the fragment, but not
    // beside a query or another path or fragment. Ids start at 1, have no leading zero and end at
    // 9007199254740991, which is 2^53 - 1. Escapes are decoded before matching: %32 is the digit
    // 2, so 1%32 gives 12, while %0A adds a newline and fails.
    const struct {
        const char *address;
        const char *path; // null: no app path
    } cases[] = {
        { "https://api.marovane.com/posts/12", "/posts/12" },
        { "https://www.marovane.com/communities/3", "/communities/3" },
        { "https://www.marovane.com/creators/8", "/creators/8" },
        { "https://www.marovane.com/#/posts/12", "/posts/12" }, // the same route written as a fragment
        { "https://www.marovane.com#/communities/3", "/communities/3" },
        { "https://www.marovane.com:443/posts/12", "/posts/12" },
        { "https://api.marovane.com/posts/9007199254740991", "/posts/9007199254740991" },
        { "https://api.marovane.com/posts/9007199254740992", nullptr },
        { "https://www.marovane.com/?a=1#/posts/12", nullptr },
        { "https://www.marovane.com/posts/12?from=chat", nullptr },
        { "https://www.marovane.com/feed#/posts/12", nullptr },
        { "https://www.marovane.com/posts/12#comments", nullptr },
        { "https://www.marovane.com/#", nullptr },
        { "https://www.marovane.com/posts/0", nullptr },
        { "https://www.marovane.com/posts/012", nullptr },
        { "https://www.marovane.com/posts/12/", nullptr },
        { "https://www.marovane.com/posts/12%0A", nullptr },
        { "https://www.marovane.com/posts/1%32", "/posts/12" }, // an escaped digit is the digit
        { "https://www.marovane.com/users/12", nullptr },
        { "http://www.marovane.com/posts/12", nullptr },
        { "https://www.marovane.com:8443/posts/12", nullptr },
        { "https://marovane.com/posts/12", nullptr }, // official, but not a configured origin
        { "https://evil.com/posts/12", nullptr },
        { "https://user@www.marovane.com/posts/12", nullptr },
    };
    const ChatLinkPolicy policy = testPolicy();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<QString> path = policy.detailPath(QUrl(QString::fromLatin1(c.address)));
        if (c.path) {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(path->toStdString(), c.path);
        } else {
            // The streamed text is evaluated only when the check fails, which is when path holds a
            // value, so the dereference is valid.
            EXPECT_FALSE(path.has_value()) << path->toStdString();
        }
    }
}

TEST(ChatLinkPolicyTest, OfficialLinkWithAQueryIsNoAppRoute)
{
    // The query rules out an app route but leaves the site official, so the two answers must not
    // be derived from each other.
    const ChatLinkPolicy policy = testPolicy();
    const QUrl withQuery(QStringLiteral("https://www.marovane.com/?a=1#/posts/12"));
    EXPECT_FALSE(policy.detailPath(withQuery).has_value());
    EXPECT_TRUE(policy.isOfficial(withQuery));
}

TEST(ChatLinkPolicyTest, ConfiguredOriginsCountOnlyOnSecurePort443)
{
    // The API origin is plain http and the page uses port 8443, so neither counts. An https link
    // does not match the http origin, and the default port does not match the page configured on
    // 8443.
    const ChatLinkPolicy plain(QStringLiteral("http://api.marovane.com"), QStringLiteral("https://www.marovane.com:8443/invite.html"));
    EXPECT_FALSE(plain.detailPath(QUrl(QStringLiteral("https://api.marovane.com/posts/1"))).has_value());
    EXPECT_FALSE(plain.detailPath(QUrl(QStringLiteral("https://www.marovane.com:8443/posts/1"))).has_value());
    EXPECT_FALSE(plain.detailPath(QUrl(QStringLiteral("https://www.marovane.com/posts/1"))).has_value());
}

TEST(ChatShareReferenceTest, FromLink)
{
    // A token has exactly 43 characters; the table also tries 42 and 44.
    const QString token = shareToken(43);
    // The token must directly follow /s/ under the API origin's own path, with no query, fragment
    // or trailing slash. The row with 42 characters plus "=" has the right length and fails on the
    // character alone. An origin ending in /base// is read as /base, so its links need /base/s/,
    // and an origin that is not a URL matches nothing.
    const struct {
        QString address;
        QString apiOrigin;
        bool isShare;
    } cases[] = {
        { u"https://api.marovane.com/s/"_s + token, kPolicyApiOrigin, true },
        { u"https://api.marovane.com:443/s/"_s + token, kPolicyApiOrigin, true },
        { u"https://API.marovane.com/s/"_s + token, kPolicyApiOrigin, true },
        { u"https://api.marovane.com/s/"_s + shareToken(42), kPolicyApiOrigin, false },
        { u"https://api.marovane.com/s/"_s + shareToken(44), kPolicyApiOrigin, false },
        { u"https://api.marovane.com/s/"_s + token + u"?from=chat"_s, kPolicyApiOrigin, false },
        { u"https://api.marovane.com/s/"_s + token + u"#x"_s, kPolicyApiOrigin, false },
        { u"https://api.marovane.com/s/"_s + token + u"/"_s, kPolicyApiOrigin, false },
        { u"https://api.marovane.com/s/"_s + token.left(42) + u"="_s, kPolicyApiOrigin, false },
        { u"https://api.marovane.com/x/s/"_s + token, kPolicyApiOrigin, false },
        { u"http://api.marovane.com/s/"_s + token, kPolicyApiOrigin, false },
        { u"https://www.marovane.com/s/"_s + token, kPolicyApiOrigin, false },
        { u"https://api.marovane.com:8443/s/"_s + token, kPolicyApiOrigin, false },
        { u"https://api.marovane.com/base/s/"_s + token, u"https://api.marovane.com/base//"_s, true },
        { u"https://api.marovane.com/s/"_s + token, u"https://api.marovane.com/base"_s, false },
        { u"https://api.marovane.com/s/"_s + token, u"not an origin"_s, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " on " + c.apiOrigin.toStdString());
        const ChatMessageLink link = linkOf(c.address);
        const std::optional<ChatShareReference> reference = ChatShareReference::fromLink(link, c.apiOrigin);
        // A mismatch ends the whole test, so later rows do not run. The branch below is still
        // needed for rows where no reference is expected.
        ASSERT_EQ(reference.has_value(), c.isShare);
        if (reference) {
            EXPECT_EQ(reference->token, token);
            EXPECT_EQ(reference->link, link);
        }
    }
    // The policy applies the same rule with the API origin it was built with.
    EXPECT_EQ(testPolicy().shareToken(linkOf(u"https://api.marovane.com/s/"_s + token)), std::optional(token));
    EXPECT_FALSE(testPolicy().shareToken(linkOf(QStringLiteral("https://api.marovane.com/posts/1"))).has_value());
}

// Builds a message that passes as a content share when its text is a share link. The path is made
// from the type and the id 12 set here, not from the token in the address, so rows can vary the
// two separately.
ImMessage shareMessage(const QString &text, const QString &type = QStringLiteral("post"))
{
    ImMessage message;
    message.id = QStringLiteral("m1");
    message.kind = ImMessageKind::Text;
    message.text = text;
    message.share = ImContentShare { type, QStringLiteral("12"), kPolicyApiOrigin, std::nullopt };
    return message;
}

TEST(ChatLinkPolicyTest, ContentShareOfAMessageThatIsTheShareLinkAlone)
{
    const QString address = u"https://api.marovane.com/s/"_s + shareToken(43);
    const ChatMessageLink link = linkOf(address);
    const ChatLinkPolicy policy = testPolicy();

    // The type picks the path, so a creator share with id 12 gives /creators/12. White space
    // around the link is ignored, including the ideographic space U+3000, but other text beside it
    // is not.
    const struct {
        const char *name;
        ImMessage message;
        ChatMessageLink link;
        const char *path; // null: no content share
    } cases[] = {
        { "post share", shareMessage(address), link, "/posts/12" },
        { "surrounding white space is trimmed", shareMessage(u"\u3000 "_s + address + u"\n"_s), link, "/posts/12" },
        { "creator share", shareMessage(address, u"creator"_s), link, "/creators/12" },
        { "community share", shareMessage(address, u"community"_s), link, "/communities/12" },
        { "more text than the link", shareMessage(u"看看 "_s + address), link, nullptr },
        { "not a share link", shareMessage(u"https://api.marovane.com/posts/12"_s),
            linkOf(u"https://api.marovane.com/posts/12"_s), nullptr },
        { "with mentions",
            [&] {
                // These rows start from a message that would pass and change one thing, so a
                // refusal can only come from that change.
                ImMessage m = shareMessage(address);
                m.mentions.append(ImMentionEntity { 5, u"u5"_s, u"五"_s, 0, 2 });
                return m;
            }(),
            link, nullptr },
        { "recalled",
            [&] {
                ImMessage m = shareMessage(address);
                m.visibility = ImMessageVisibility::Recalled;
                return m;
            }(),
            link, nullptr },
        { "not a text message",
            [&] {
                ImMessage m = shareMessage(address);
                m.kind = ImMessageKind::Image;
                return m;
            }(),
            link, nullptr },
        { "share of another origin",
            [&] {
                ImMessage m = shareMessage(address);
                // The share has to name the API origin; the www origin is refused even though
                // detail links accept it.
                m.share->origin = u"https://www.marovane.com"_s;
                return m;
            }(),
            link, nullptr },
        { "invalid share",
            [&] {
                ImMessage m = shareMessage(address);
                // An id of 0 is invalid here just as in detail paths.
                m.share->id = u"0"_s;
                return m;
            }(),
            link, nullptr },
        { "no share",
            [&] {
                ImMessage m = shareMessage(address);
                m.share.reset();
                return m;
            }(),
            link, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> path = policy.contentSharePath(c.message, c.link);
        // The share and its path must agree: a message has both or neither.
        EXPECT_EQ(policy.contentShare(c.message, c.link).has_value(), c.path != nullptr);
        if (c.path) {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(path->toStdString(), c.path);
        } else {
            EXPECT_FALSE(path.has_value());
        }
    }
}

TEST(ChatLinkPolicyTest, FromConfigUsesTheInvitationPageOfTheWebOrigin)
{
    AppConfig config;
    config.apiOrigin = kPolicyApiOrigin;
    // The trailing slash must not be doubled when the page name is added, so the result equals the
    // page address used above.
    config.webOrigin = QStringLiteral("https://www.marovane.com/");
    const ChatLinkPolicy policy = ChatLinkPolicy::fromConfig(config);
    EXPECT_EQ(policy.apiOrigin(), kPolicyApiOrigin);
    EXPECT_EQ(policy.invitePageUrl(), kPolicyInvitePage);
    // Five is also the number of distinct hosts the OfficialSites table accepts: the bare domain,
    // www, api and the two test hosts.
    EXPECT_EQ(policy.officialHosts().size(), 5);
}

} // namespace
