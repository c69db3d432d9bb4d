#pragma once

#include "constants/routes/route_state.h"
#include "routes/route_entry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every location the client can show, in declaration order: 85 top-level routes, then the shell's
// five branch roots with their sub-routes. Where two patterns match one path the earlier wins, so
// "/mine/bookmark-groups/manage" is declared before "/mine/bookmark-groups/:group_id".
class RouteTable final {
public:
    RouteTable() = delete;

    static constexpr int kTopLevelRouteCount = 90;
    static constexpr int kBranchCount = 5;

    [[nodiscard]] static const QList<RouteEntry> &entries();
    // The branch roots in branch order: "/home", "/discover", "/groups", "/messages", "/mine".
    [[nodiscard]] static const QStringList &branchRoots();
    [[nodiscard]] static int branchOfRoot(const QString &path);

    // The first entry whose pattern matches the path of the location, with the parsed state; none
    // when no route matches.
    [[nodiscard]] static std::optional<RouteState> match(const QString &location, const QVariant &extra = {});
    [[nodiscard]] static const RouteEntry *entryFor(const QString &pattern);
    [[nodiscard]] static const RouteEntry *entryNamed(const QString &name);

    // Path parameters of the path under the pattern (percent-decoded), or none when it does not match.
    [[nodiscard]] static std::optional<QHash<QString, QString>> matchPattern(const QString &pattern, const QString &path);
};
