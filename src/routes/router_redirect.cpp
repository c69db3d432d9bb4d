/*
 * Decides where a navigation may end, from the session, the intro guide version and the path.
 * decide() first records side effects, then tests its cases in a fixed order;
 * decideCompanionCheck() settles companion locations once the status was waited for. Nothing here
 * navigates or stores anything: the caller carries the decisions out.
 */
#include "routes/router_redirect.h"

#include "constants/routes/app_routes.h"

#include <array>

namespace {

constexpr QLatin1StringView kHome("/home");
constexpr QLatin1StringView kIntro("/intro");

} // namespace

bool RouterSession::isCompletingProfile() const
{
    return authenticated && nextStep == QLatin1String(RouterRedirect::kCompleteProfile);
}

bool RouterSession::isNotYetIn() const
{
    return !authenticated || isCompletingProfile();
}

QString RouterRedirect::shareLocation(const QString &token)
{
    return AppRoutes::shareDeepLinkPath(token);
}

QString RouterRedirect::pathOf(const QString &location)
{
    // Cuts at whichever mark comes first: "/search?q=a#b" has "?" at 7 and "#" at 11, so 7
    // characters remain.
    qsizetype end = location.size();
    for (const QChar stop : { u'?', u'#' }) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return location.left(end);
}

bool RouterRedirect::isLegalPage(const QString &path)
{
    return path == QLatin1String("/legal/user-policy") || path == QLatin1String("/legal/privacy-agreement");
}

bool RouterRedirect::isEntryPage(const QString &path)
{
    // "/reset-password" is deliberately not here: it needs a signed-in user.
    static const std::array<QLatin1String, 6> kEntryPages { QLatin1String("/intro"), QLatin1String("/login"),
        QLatin1String("/register"), QLatin1String("/find-password"), QLatin1String("/provider-phone-binding"),
        QLatin1String("/password-setup") };
    for (const QLatin1String page : kEntryPages) {
        if (path == page)
            return true;
    }
    return false;
}

bool RouterRedirect::isSignedOutVisitorPage(const QString &path)
{
    // The sign-in page opens help and feedback for a visitor who could not sign in: the page lets them copy
    // their report instead of sending it.
    return path == QLatin1String("/mine/help");
}

bool RouterRedirect::isOnboarding(const QString &path)
{
    return path.startsWith(QLatin1String("/onboarding"));
}

bool RouterRedirect::isShareLocation(const QString &path)
{
    // The closing slash keeps "/search" from passing as a share link.
    return path.startsWith(QLatin1String("/s/"));
}

bool RouterRedirect::isCompanionLocation(const QString &path)
{
    return path == QLatin1String("/companion") || path.startsWith(QLatin1String("/companion/"));
}

RedirectDecision RouterRedirect::decide(const RedirectInput &input)
{
    const RouterSession &session = input.session;
    const QString path = pathOf(input.location);
    const bool notYetIn = session.isNotYetIn();
    const bool companion = isCompanionLocation(path);

    RedirectDecision decision;
    if (isShareLocation(path) && notYetIn && input.shareTokenParameter)
        decision.captureShareToken = input.shareTokenParameter;
    decision.leftCompanion = !companion;
    if (companion && notYetIn)
        decision.rememberCompanionLink = input.location;

    // Works on the shared decision, so the effects recorded above travel along with the redirect.
    auto goTo = [&decision](const QString &location) {
        decision.kind = RedirectDecision::Kind::go;
        decision.location = location;
        return decision;
    };

    // Comes first, so a companion location of a user who is in gets no other answer.
    if (companion && !notYetIn) {
        decision.kind = RedirectDecision::Kind::companionCheck;
        return decision;
    }
    // Ahead of the session tests, so legal pages open for everyone, even before the intro guide.
    if (isLegalPage(path))
        return decision;
    // The onboarding pages must stay reachable here, or the redirect to "/onboarding/profile"
    // would be redirected again.
    if (session.isCompletingProfile())
        return isOnboarding(path) ? decision : goTo(QStringLiteral("/onboarding/profile"));
    if (session.authenticated) {
        if (isEntryPage(path) || isOnboarding(path)) {
            decision.kind = RedirectDecision::Kind::landing;
            return decision;
        }
        decision.preloadHome = true;
        return decision;
    }
    if (input.completedIntroVersion > 0) {
        // The intro is itself an entry page and needs its own test. After the guide, "/posts/7"
        // and "/intro" go to "/login", while "/register" and "/s/abc" stay.
        if (path == kIntro || (!isEntryPage(path) && !isShareLocation(path) && !isSignedOutVisitorPage(path)))
            return goTo(QStringLiteral("/login"));
        return decision;
    }
    // Before the guide is completed even "/login" leads to the intro; a share link does too, with
    // its token already captured above.
    return path == kIntro ? decision : goTo(kIntro);
}

CompanionCheckDecision decideCompanionCheck(const CompanionCheckInput &input)
{
    CompanionCheckDecision decision;
    const bool current = input.routerAlive && input.identityUnchanged;
    if (!input.statusLoaded) {
        // Keep the link for a later try, unless it belongs to a router or session that is gone.
        decision.rememberAgain = current;
        decision.redirectTo = kHome;
        return decision;
    }
    // The status arrived too late for this router or identity, so the remembered link is left
    // untouched.
    if (!current) {
        decision.redirectTo = kHome;
        return decision;
    }
    // The link has served its purpose whether access is allowed or not. A refused user with
    // history lands on the bookings, one without on "/home".
    decision.clearRemembered = true;
    if (!input.allowed)
        decision.redirectTo = input.historyEnabled ? QStringLiteral("/companion/bookings") : kHome;
    return decision;
}
