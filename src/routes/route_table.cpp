/*
 * Holds the fixed table of locations and turns a location into a parsed route state. The table is
 * built on first use, top-level entries before the shell's branches, and is then shared read-only
 * by the lookups. A location is parsed by RouteState::fromLocation, its path is compared segment
 * by segment with the patterns in table order, and the first fit supplies the pattern, name and
 * decoded parameters. Branch numbers in the entries are indexes into the list of branch roots, so
 * the two must agree.
 */
#include "routes/route_table.h"

#include <QUrl>

namespace {

// The branch keeps its default of -1, which marks the route as top-level.
RouteEntry top(const char *pattern, const char *name = nullptr)
{
    RouteEntry entry;
    entry.pattern = QString::fromUtf8(pattern);
    // A null name has to leave the optional unset: fromUtf8(nullptr) would store an empty string,
    // and entryNamed() with an empty name would then find this entry.
    if (name)
        entry.name = QString::fromUtf8(name);
    return entry;
}

// The branch is an index into branchRoots(). With onRoot the entry keeps its branch number but
// opensInBranch() turns false: "/mine/help" belongs to branch 4 and still opens above the shell.
RouteEntry inBranch(int branch, const char *pattern, const char *name = nullptr, bool onRoot = false)
{
    RouteEntry entry = top(pattern, name);
    entry.branch = branch;
    entry.onRootNavigator = onRoot;
    return entry;
}

QList<RouteEntry> buildEntries()
{
    // Order counts where patterns with the same number of segments fit one path:
    // "/chat-groups/create" has to stand before "/chat-groups/:chat_group_id", or "create" would
    // be taken for a group id. Patterns of different length cannot compete, so
    // "/membership/orders" and "/membership/orders/:order_id" may stand either way round.
    QList<RouteEntry> list {
        // Membership and bookmarks.
        top("/membership/introduction"),
        top("/membership/benefits"),
        top("/membership/prices"),
        top("/membership"),
        top("/membership/appearance"),
        top("/membership/themes"),
        top("/membership/purchase"),
        top("/membership/purchase-progress"),
        top("/membership/purchase-progress/:order_id"),
        top("/membership/restore"),
        top("/membership/subscription"),
        top("/membership/orders"),
        top("/membership/orders/:order_id"),
        top("/membership/intervals"),
        top("/membership/help"),
        top("/membership/support-receipt"),
        top("/membership/support"),
        top("/membership/support/:request_id"),
        top("/membership/support/:request_id/append"),
        top("/mine/bookmark-groups"),
        top("/mine/bookmark-groups/manage"),
        top("/mine/bookmark-groups/editable"),
        top("/mine/bookmark-groups/:group_id"),
        // Companion (every one passes the companion route check).
        top("/companion/bookings/:booking_id/payments/:record_id"),
        top("/companion/bookings/:booking_id/refunds/:record_id"),
        top("/companion/bookings/:booking_id/disputes/:record_id"),
        top("/companion/bookings/:booking_id/changes/:change_id"),
        top("/companion/provider/history/:assignment_id"),
        top("/companion/replacements/:replacement_id"),
        top("/companion/provider/history"),
        top("/companion/replacements"),
        top("/companion"),
        top("/companion/demands/new"),
        top("/companion/products/:product_id/reserve"),
        top("/companion/bookings"),
        top("/companion/bookings/:booking_id"),
        top("/companion/bookings/:booking_id/messages"),
        top("/companion/requests/:request_id"),
        top("/companion/bookings/:booking_id/claim-progress"),
        top("/companion/provider"),
        top("/companion/provider/calendar"),
        top("/companion/benefits"),
        top("/companion/benefits/withdrawal"),
        top("/companion/benefits/recipients"),
        top("/companion/delegates"),
        // Entry, legal and onboarding.
        top("/s/:share_token", "share-deep-link"),
        top("/intro", "intro-guide"),
        top("/login", "login"),
        top("/register", "register"),
        top("/find-password", "find-password"),
        top("/provider-phone-binding", "provider-phone-binding"),
        top("/password-setup", "password-setup"),
        top("/reset-password", "reset-password"),
        top("/legal/user-policy", "user-policy"),
        top("/legal/privacy-agreement", "privacy-agreement"),
        top("/notifications", "notification-center"),
        top("/onboarding/profile", "onboarding-profile"),
        top("/onboarding/interests", "onboarding-interests"),
        // Content.
        top("/announcements/:announcement_id", "announcement-detail"),
        top("/activity-content", "activity-content"),
        top("/creators/:creator_id", "creator-detail"),
        top("/users/:user_id/profile", "public-user-profile"),
        top("/posts/:post_id", "post-detail"),
        top("/publish", "publish-post"),
        top("/activities/:activity_id", "activity-detail"),
        top("/mine/reports"),
        top("/mine/reports/:report_id"),
        top("/mine/content-dispositions/:case_id"),
        top("/communities/:community_id/report-tasks"),
        top("/communities/:community_id/report-tasks/:case_id"),
        top("/communities/:community_id", "community-detail"),
        top("/search", "search"),
        top("/search/results", "search-results"),
        top("/treasure-creators", "treasure-creators"),
        // Chat, groups and friends.
        top("/chat-groups/create", "create-chat-group"),
        top("/messages/scan", "group-qr-scan"),
        top("/chat-group-invitations", "chat-group-invitations"),
        top("/chat-groups/:chat_group_id/settings", "chat-group-settings"),
        top("/chat-groups/:chat_group_id", "chat-group-detail"),
        top("/chat-groups/:chat_group_id/invite-friends", "invite-chat-group-friends"),
        top("/chat-groups/:chat_group_id/management", "chat-group-management"),
        top("/chat-groups/:chat_group_id/owner-selection", "chat-group-owner-selection"),
        top("/chat-groups/:chat_group_id/member-picker", "chat-group-member-picker"),
        top("/conversations/:conversation_kind/:conversation_id", "conversation"),
        top("/c2c-conversations/:conversation_id/settings", "c2c-chat-settings"),
        top("/friends/requests", "new-friends"),
        top("/friends/add", "add-friend"),
        top("/home/hall-of-fame", "hall-of-fame"),
        top("/home/filter-sort", "home-filter-sort"),
        top("/group-chat/feedback", "group-chat-feedback"),
        // The shell: branch roots and their sub-routes.
        inBranch(0, "/home", "home"),
        inBranch(0, "/home/activity", "legacy-activity-detail"),
        inBranch(1, "/discover", "discover"),
        inBranch(2, "/groups", "groups"),
        inBranch(3, "/messages", "messages"),
        inBranch(4, "/mine", "mine"),
        inBranch(4, "/mine/settings", "mine-settings"),
        inBranch(4, "/mine/edit-profile", "mine-edit-profile"),
        inBranch(4, "/mine/security", "mine-security"),
        inBranch(4, "/mine/notifications", "mine-notifications"),
        inBranch(4, "/mine/notifications/chat"),
        inBranch(4, "/mine/notifications/interaction"),
        inBranch(4, "/mine/notifications/system"),
        inBranch(4, "/mine/notifications/help"),
        inBranch(4, "/mine/creator-application", "mine-creator-application"),
        inBranch(4, "/mine/creator-homepage", "mine-creator-homepage"),
        inBranch(4, "/mine/creator-homepage-settings", "mine-creator-homepage-settings", true),
        inBranch(4, "/mine/creator-homepage-settings/cover-crop", "mine-creator-homepage-cover-crop", true),
        inBranch(4, "/mine/creator-settings", "mine-creator-settings"),
        inBranch(4, "/mine/creator-content-management", "mine-creator-content-management"),
        inBranch(4, "/mine/creator-comments", "mine-creator-comments"),
        inBranch(4, "/mine/community-management", "mine-community-management"),
        inBranch(4, "/mine/creator-managers", "mine-creator-managers"),
        inBranch(4, "/mine/help", "mine-help", true),
        inBranch(4, "/mine/posts", "mine-posts"),
        inBranch(4, "/mine/comments", "mine-comments"),
        inBranch(4, "/mine/followed-creators", "mine-followed-creators"),
        inBranch(4, "/mine/groups", "mine-groups"),
        inBranch(4, "/mine/circles", "mine-circles"),
        inBranch(4, "/mine/favorites", "mine-favorites"),
        inBranch(4, "/mine/about", "mine-about"),
        // The account screens below settings.
        inBranch(4, "/mine/about/licenses", "mine-about-licenses"),
        inBranch(4, "/mine/security/password", "mine-security-password"),
        inBranch(4, "/mine/security/devices", "mine-security-devices"),
        inBranch(4, "/mine/security/blocked-users", "mine-security-blocked-users"),
        inBranch(4, "/mine/security/blocked-users/add", "mine-security-blocked-users-add"),
    };
    return list;
}

// Empty parts are dropped, so leading, trailing and doubled slashes do not count: "/mine/" splits
// into "", "mine", "" and leaves the one segment "mine". The path "/" leaves none and therefore
// fits no pattern of the table.
QStringList segmentsOf(const QString &path)
{
    QStringList segments = path.split(u'/');
    segments.removeAll(QString());
    return segments;
}

} // namespace

bool RouteEntry::isBranchRoot() const
{
    // value() answers an index past the last root with an empty string, which equals no pattern of
    // the table, so an unknown branch number gives false instead of reading out of range.
    return branch >= 0 && RouteTable::branchRoots().value(branch) == pattern;
}

const QList<RouteEntry> &RouteTable::entries()
{
    // A local static is initialised once, even when threads race for the first call. The list is
    // const afterwards, so the entry pointers handed out by entryFor() and entryNamed() stay valid
    // while the program runs.
    static const QList<RouteEntry> kEntries = buildEntries();
    return kEntries;
}

const QStringList &RouteTable::branchRoots()
{
    // The position is the branch number: "/mine" at index 4 goes with inBranch(4, ...). Reordering
    // this list without renumbering the entries would break isBranchRoot() and branchOfRoot().
    static const QStringList kRoots { QStringLiteral("/home"), QStringLiteral("/discover"), QStringLiteral("/groups"),
        QStringLiteral("/messages"), QStringLiteral("/mine") };
    return kRoots;
}

// Compares the whole string: "/messages" gives 3, while "/messages/scan" gives -1, as does a root
// with a query behind it.
int RouteTable::branchOfRoot(const QString &path)
{
    return int(branchRoots().indexOf(path));
}

// A fit without parameters returns an empty hash, so callers must test the optional and not the
// hash. Literal segments are compared undecoded and with case: "/Home" does not fit "/home".
std::optional<QHash<QString, QString>> RouteTable::matchPattern(const QString &pattern, const QString &path)
{
    // This has to be tested before splitting, which loses the difference: "home" and "/home" both
    // become the single segment "home".
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QStringList want = segmentsOf(pattern);
    // Split the raw path: a "%2F" inside an id is one segment and decodes to "/" only afterwards.
    const QStringList have = segmentsOf(path);
    // A parameter stands for exactly one segment. Equal sizes also keep have.at(i) in range in the
    // loop below.
    if (want.size() != have.size())
        return std::nullopt;
    QHash<QString, QString> parameters;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QString &segment = want.at(i);
        if (segment.startsWith(u':')) {
            // With "/posts/:post_id" and "/posts/a%2Fb" both sides have two segments; mid(1) drops
            // the colon, and "a/b" is stored under "post_id".
            parameters.insert(segment.mid(1), QUrl::fromPercentEncoding(have.at(i).toUtf8()));
        } else if (segment != have.at(i)) {
            return std::nullopt;
        }
    }
    return parameters;
}

std::optional<RouteState> RouteTable::match(const QString &location, const QVariant &extra)
{
    RouteState state = RouteState::fromLocation(location, extra);
    for (const RouteEntry &entry : entries()) {
        auto parameters = matchPattern(entry.pattern, state.path);
        if (!parameters)
            continue;
        // The route fields are filled in after a fit, and returning at once is what lets the
        // earlier of two fitting entries win. The name stays none for an unnamed route.
        state.pattern = entry.pattern;
        state.name = entry.name;
        state.pathParameters = std::move(*parameters);
        return state;
    }
    return std::nullopt;
}

// Takes the pattern text, not a location: "/posts/:post_id" is found, "/posts/7" is not. The
// pattern that match() puts into its state can be passed here.
const RouteEntry *RouteTable::entryFor(const QString &pattern)
{
    for (const RouteEntry &entry : entries()) {
        if (entry.pattern == pattern)
            return &entry;
    }
    return nullptr;
}

const RouteEntry *RouteTable::entryNamed(const QString &name)
{
    for (const RouteEntry &entry : entries()) {
        // An unset optional equals no string, not even an empty one, so unnamed entries are passed
        // over.
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}
