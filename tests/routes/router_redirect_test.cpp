/*
 * Feeds plain session, intro and location values to the RouterRedirect functions and to
 * decideCompanionCheck and compares what they return, so no router has to run. The first test
 * walks a table through decide, and the next two look at the side notes a decision carries: the
 * share token, the companion link and whether the companion pages were left. The last two cover
 * the starting location and the outcome of a companion check. The cases share no state, so their
 * order does not matter.
 */
#include "routes/router_redirect.h"

#include <gtest/gtest.h>

namespace {

using Kind = RedirectDecision::Kind;

// The empty initializer leaves the session fields at their defaults, which the tests below expect
// to be treated as nobody signed in.
RouterSession signedOut()
{
    return {};
}

// Without an argument the session has no next step. The tests expect such a user to be let in just
// like one with entry_home, while complete_profile holds the user at onboarding.
RouterSession signedIn(std::optional<QString> nextStep = std::nullopt)
{
    return RouterSession { true, std::move(nextStep), QStringLiteral("42"), 1 };
}

struct Row {
    const char *name;
    RouterSession session;
    // It matters for signed-out users: /home leads to /intro with 0 and to /login with 1. A user
    // who is in stays on /posts/3 even with 0.
    int intro;
    const char *location;
    Kind kind;
    // Rows that redirect nowhere leave this out, yet it is still compared, so their decisions must
    // not carry a destination.
    const char *target = "";
};

TEST(RouterRedirectTest, DecidesEveryLocationClassForEverySessionState)
{
    const RouterSession profile = signedIn(QStringLiteral("complete_profile"));
    const RouterSession home = signedIn(QStringLiteral("entry_home"));
    // The same path is repeated across session states to show which rule wins: /login stays
    // unreached before the intro, leads to onboarding for an unfinished profile and becomes a
    // landing for a user who is in. Some rows guard the matching itself: /companionship must not
    // count as a /companion path, and a query as in /home?x=1 must not change the class of its
    // path.
    const Row rows[] = {
        { "out, no intro: legal stays", signedOut(), 0, "/legal/privacy-agreement", Kind::stay },
        { "out, no intro: intro stays", signedOut(), 0, "/intro", Kind::stay },
        { "out, no intro: home", signedOut(), 0, "/home", Kind::go, "/intro" },
        { "out, no intro: login", signedOut(), 0, "/login", Kind::go, "/intro" },
        { "out, no intro: share", signedOut(), 0, "/s/abc", Kind::go, "/intro" },
        { "out, intro: intro", signedOut(), 1, "/intro", Kind::go, "/login" },
        { "out, intro: register", signedOut(), 1, "/register", Kind::stay },
        { "out, intro: find password", signedOut(), 1, "/find-password", Kind::stay },
        { "out, intro: share", signedOut(), 1, "/s/abc", Kind::stay },
        { "out, intro: reset password", signedOut(), 1, "/reset-password", Kind::go, "/login" },
        { "out, intro: home", signedOut(), 1, "/home", Kind::go, "/login" },
        { "out, intro: onboarding", signedOut(), 1, "/onboarding/profile", Kind::go, "/login" },
        { "out, intro: companion", signedOut(), 1, "/companion/bookings/7", Kind::go, "/login" },
        { "out, intro: help and feedback stays", signedOut(), 1, "/mine/help", Kind::stay },
        { "out, intro: other mine pages", signedOut(), 1, "/mine/reports", Kind::go, "/login" },
        { "out, no intro: help and feedback", signedOut(), 0, "/mine/help", Kind::go, "/intro" },
        { "profile: home", profile, 1, "/home", Kind::go, "/onboarding/profile" },
        { "profile: interests", profile, 1, "/onboarding/interests", Kind::stay },
        { "profile: legal", profile, 1, "/legal/user-policy", Kind::stay },
        { "profile: login", profile, 1, "/login", Kind::go, "/onboarding/profile" },
        { "profile: companion", profile, 1, "/companion/bookings/7", Kind::go, "/onboarding/profile" },
        { "in: login", home, 1, "/login", Kind::landing },
        { "in: onboarding", home, 1, "/onboarding/profile", Kind::landing },
        { "in: password setup", home, 1, "/password-setup", Kind::landing },
        { "in: reset password stays", home, 1, "/reset-password", Kind::stay },
        { "in: home", home, 1, "/home?x=1", Kind::stay },
        { "in: post", home, 0, "/posts/3", Kind::stay },
        { "in: companion", home, 1, "/companion?requote_booking_id=3", Kind::companionCheck },
        { "in, no next step: companion", signedIn(), 1, "/companion", Kind::companionCheck },
        { "in: companionship is no companion path", home, 1, "/companionship", Kind::stay },
    };
    for (const Row &row : rows) {
        // The rows share the same expectation lines, so the name is what identifies a failing one.
        SCOPED_TRACE(row.name);
        // The share token is left out even for the /s/abc rows, so their result rests on the
        // location, the session and the intro value.
        RedirectInput input { row.session, row.intro, QString::fromUtf8(row.location), std::nullopt };
        const RedirectDecision decision = RouterRedirect::decide(input);
        EXPECT_EQ(decision.kind, row.kind);
        EXPECT_EQ(decision.location, QString::fromUtf8(row.target));
    }
}

TEST(RouterRedirectTest, CapturesShareTokensOnlyBeforeTheUserIsIn)
{
    // Neither user gets to the share page yet: with intro 0 the signed-out one is sent to /intro.
    // The token in the decision is what lets the link be followed later.
    for (const RouterSession &session : { signedOut(), signedIn(QStringLiteral("complete_profile")) }) {
        const auto decision
            = RouterRedirect::decide({ session, 0, QStringLiteral("/s/tok"), QStringLiteral("tok") });
        EXPECT_EQ(decision.captureShareToken, QStringLiteral("tok"));
    }
    EXPECT_FALSE(RouterRedirect::decide({ signedIn(), 1, QStringLiteral("/s/tok"), QStringLiteral("tok") })
                     .captureShareToken);
    // "/s/" alone matches no route, so there is no parameter to keep.
    EXPECT_FALSE(RouterRedirect::decide({ signedOut(), 1, QStringLiteral("/s/"), std::nullopt }).captureShareToken);
}

TEST(RouterRedirectTest, RemembersCompanionLinksWithTheirQueryUntilTheUserIsIn)
{
    // The query is part of the expected value, so a link cut down to its path would fail.
    const QString link = QStringLiteral("/companion/bookings?scope=provider");
    EXPECT_EQ(RouterRedirect::decide({ signedOut(), 0, link, std::nullopt }).rememberCompanionLink, link);
    EXPECT_EQ(RouterRedirect::decide({ signedIn(QStringLiteral("complete_profile")), 1, link, std::nullopt })
                  .rememberCompanionLink,
        link);
    // A user who is in needs no remembered link, and being on a companion page does not count as
    // having left. Moving to /home does.
    const auto in = RouterRedirect::decide({ signedIn(), 1, link, std::nullopt });
    EXPECT_FALSE(in.rememberCompanionLink);
    EXPECT_FALSE(in.leftCompanion);
    EXPECT_TRUE(RouterRedirect::decide({ signedIn(), 1, QStringLiteral("/home"), std::nullopt }).leftCompanion);
}

TEST(RouterRedirectTest, StartsWhereTheSessionAndPendingLinksSay)
{
    // Counts how often the companion link is asked for through none. The lookup is passed as a
    // callable so that it can be skipped.
    int peeks = 0;
    auto none = [&peeks] {
        ++peeks;
        return std::optional<QString>();
    };
    auto link = [] { return std::optional<QString>(QStringLiteral("/companion/bookings/9")); };
    EXPECT_EQ(RouterRedirect::initialLocation(signedOut(), 0, QStringLiteral("t"), none), "/intro");
    EXPECT_EQ(RouterRedirect::initialLocation(signedOut(), 1, std::nullopt, none), "/login");
    // Both a share token and a companion link are pending here, and the unfinished profile still
    // comes first.
    EXPECT_EQ(RouterRedirect::initialLocation(signedIn(QStringLiteral("complete_profile")), 1, QStringLiteral("t"), link),
        "/onboarding/profile");
    EXPECT_EQ(RouterRedirect::initialLocation(signedIn(), 1, QStringLiteral("t"), none), "/s/t");
    // This has to stay ahead of the last expectation, which does call none and would raise the
    // count to 1.
    EXPECT_EQ(peeks, 0) << "a pending share link wins without touching the companion link";
    EXPECT_EQ(RouterRedirect::initialLocation(signedIn(), 1, std::nullopt, link), "/companion/bookings/9");
    EXPECT_EQ(RouterRedirect::initialLocation(signedIn(), 1, std::nullopt, none), "/home");
}

TEST(RouterRedirectTest, CompanionCheckOutcomes)
{
    struct CheckRow {
        const char *name;
        CompanionCheckInput input;
        CompanionCheckDecision expected;
    };
    const QString home = QStringLiteral("/home");
    // In the input rows the flags turn false, from left to right, for a failed status, a refusal,
    // no history, a disposed router and a changed identity. A refusal leads to the bookings with
    // history and to home without it. Disposal or a changed identity leads to home even when
    // access was allowed, and the last expected flag is set just for a failure while the router is
    // still alive.
    const CheckRow rows[] = {
        { "allowed", { true, true, true, true, true }, { std::nullopt, true, false } },
        { "refused, history", { true, false, true, true, true }, { QStringLiteral("/companion/bookings"), true, false } },
        { "refused, no history", { true, false, false, true, true }, { home, true, false } },
        { "router disposed", { true, true, true, false, true }, { home, false, false } },
        { "identity changed", { true, true, true, true, false }, { home, false, false } },
        { "status failed", { false, false, false, true, true }, { home, false, true } },
        { "status failed after disposal", { false, false, false, false, true }, { home, false, false } },
    };
    for (const CheckRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decideCompanionCheck(row.input), row.expected);
    }
}

} // namespace
