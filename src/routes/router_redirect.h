#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the redirect knows of the session when a location opens.
struct RouterSession final {
    bool authenticated = false;
    std::optional<QString> nextStep;
    std::optional<QString> userId;
    qint64 generation = 0;

    // Signed out, or still completing the profile: links opened now wait for later.
    [[nodiscard]] bool isNotYetIn() const;
    [[nodiscard]] bool isCompletingProfile() const;
};

struct RedirectInput final {
    RouterSession session;
    int completedIntroVersion = 0;
    QString location; // path and query
    // The "share_token" path parameter of the matched route, when a route matched.
    std::optional<QString> shareTokenParameter;
};

// The redirect's answer, with the side effects it asks for spelled out so that the decision itself is
// a pure function of its input. The router carries the effects out in the order of the fields.
struct RedirectDecision final {
    enum class Kind {
        stay,
        go, // to location
        // Signed in past profile completion on an entry or onboarding page: the pending share
        // link, else the remembered companion link, else "/home".
        landing,
        // A companion location of a signed-in user: the answer waits for the companion status.
        companionCheck,
    };

    Kind kind = Kind::stay;
    QString location;
    std::optional<QString> captureShareToken; // store in the pending share link
    std::optional<QString> rememberCompanionLink; // remember for the session's user
    bool leftCompanion = false; // forget the last companion location
    bool preloadHome = false; // hand the path to preloadHomeForRoute (it acts on "/home" only)

    friend bool operator==(const RedirectDecision &, const RedirectDecision &) = default;
};

// The one redirect every navigation passes through: signed-out users, the intro guide, profile
// completion, share links and the companion gate.
class RouterRedirect final {
public:
    RouterRedirect() = delete;

    static constexpr const char *kCompleteProfile = "complete_profile";

    [[nodiscard]] static RedirectDecision decide(const RedirectInput &input);

    // Where a router starts; peekCompanion is asked only when no share token is pending.
    template<class Peek>
    [[nodiscard]] static QString initialLocation(const RouterSession &session, int completedIntroVersion,
        const std::optional<QString> &pendingShareToken, Peek &&peekCompanion)
    {
        if (session.authenticated) {
            if (session.isCompletingProfile())
                return QStringLiteral("/onboarding/profile");
            return landing(pendingShareToken, peekCompanion);
        }
        return completedIntroVersion < 1 ? QStringLiteral("/intro") : QStringLiteral("/login");
    }

    template<class Peek>
    [[nodiscard]] static QString landing(const std::optional<QString> &pendingShareToken, Peek &&peekCompanion)
    {
        if (pendingShareToken)
            return shareLocation(*pendingShareToken);
        if (const std::optional<QString> link = peekCompanion())
            return *link;
        return QStringLiteral("/home");
    }

    [[nodiscard]] static QString shareLocation(const QString &token);

    // Location classes, tested on the path without the query.
    [[nodiscard]] static bool isLegalPage(const QString &path);
    [[nodiscard]] static bool isEntryPage(const QString &path);
    // Not an entry page, yet open to a signed-out user once the intro guide was completed.
    [[nodiscard]] static bool isSignedOutVisitorPage(const QString &path);
    [[nodiscard]] static bool isOnboarding(const QString &path);
    [[nodiscard]] static bool isShareLocation(const QString &path);
    [[nodiscard]] static bool isCompanionLocation(const QString &path);
    [[nodiscard]] static QString pathOf(const QString &location);
};

// How the companion route check ends once the status was waited for.
struct CompanionCheckInput final {
    bool statusLoaded = false; // false: waiting for the status failed
    bool allowed = false; // allowsCompanionRoute of the loaded status
    bool historyEnabled = false;
    bool routerAlive = true;
    bool identityUnchanged = true;
};

struct CompanionCheckDecision final {
    std::optional<QString> redirectTo; // none: stay
    bool clearRemembered = false;
    bool rememberAgain = false;

    friend bool operator==(const CompanionCheckDecision &, const CompanionCheckDecision &) = default;
};

[[nodiscard]] CompanionCheckDecision decideCompanionCheck(const CompanionCheckInput &input);
