/*
 * Checks the rule that decides whether the session's user may enter the creator pages. The
 * decision is a plain function of three inputs, the session, the cached user and the loading state
 * of the profile, so the tests build these by hand and need no server or container. A record
 * counts only when its id is that of the session's user.
 */
#include "viewmodels/creator/creator_access_gate_view_model.h"

#include "api/mine/mine_profile.h"
#include "models/user/qn_user.h"
#include "platform/session/session_state.h"
#include "providers/async_value.h"

#include <gtest/gtest.h>

namespace {

// The id is optional and taken as given, so a case can pass blanks around it or an id that is not
// a number.
SessionState gateSession(std::optional<QString> userId)
{
    SessionState session;
    session.accessToken = QStringLiteral("a");
    session.refreshToken = QStringLiteral("r");
    session.userId = std::move(userId);
    session.generation = 1;
    return session;
}

// The creator id goes with the flag: a non-creator has none, so the cached record never
// contradicts itself.
QNUser gateUser(const QString &id, bool creator)
{
    QNUser user;
    user.id = id;
    user.status = QStringLiteral("normal");
    user.creator = creator;
    if (creator)
        user.creatorId = QStringLiteral("c-") + id;
    return user;
}

// Verification, the "active" status and the creator id are switched together, so a profile here
// either proves a creator in full or not at all.
MineProfile gateProfile(qint64 id, bool activeCreator)
{
    MineProfile profile;
    profile.id = id;
    profile.status = QStringLiteral("normal");
    profile.verified = activeCreator;
    profile.creatorStatus = activeCreator ? std::optional<QString>(QStringLiteral("active")) : std::nullopt;
    profile.creatorId = activeCreator ? std::optional<QString>(QStringLiteral("c1")) : std::nullopt;
    return profile;
}

// The loaded profile of the session's user decides first, the cached record of that user next; a spinner shows
// only while the profile loads and neither record is the session's; otherwise the refusal.
TEST(CreatorAccessGateViewModelTest, DecidesFromTheProfileThenTheCachedUser)
{
    const auto loading = AsyncValue<MineProfile>::loading();
    const auto failed = AsyncValue<MineProfile>::error(std::make_exception_ptr(std::runtime_error("offline")));
    struct Case {
        const char *name;
        SessionState session;
        std::optional<QNUser> cached;
        AsyncValue<MineProfile> profile;
        CreatorAccess expected;
    };
    // The id " 7 " matches profile 7 once its blanks are dropped. Profile 8 belongs to someone
    // else, and as nothing is loading any more, the answer is a refusal and not a spinner. A
    // cached user 8 is likewise ignored, but there the profile is still on its way, so the gate
    // keeps checking. Being signed out refuses at once even while loading, since no record could
    // match.
    const Case cases[] = {
        { "profile proves it", gateSession(QStringLiteral(" 7 ")), std::nullopt,
            AsyncValue<MineProfile>::data(gateProfile(7, true)), CreatorAccess::Granted },
        { "another user's profile", gateSession(QStringLiteral("7")), std::nullopt,
            AsyncValue<MineProfile>::data(gateProfile(8, true)), CreatorAccess::Refused },
        { "cached creator while the profile loads", gateSession(QStringLiteral("7")), gateUser(QStringLiteral("7"), true),
            loading, CreatorAccess::Granted },
        { "cached non-creator is refused at once", gateSession(QStringLiteral("7")), gateUser(QStringLiteral("7"), false),
            loading, CreatorAccess::Refused },
        { "nothing known yet", gateSession(QStringLiteral("7")), std::nullopt, loading, CreatorAccess::Checking },
        { "cached user of another account", gateSession(QStringLiteral("7")), gateUser(QStringLiteral("8"), true), loading,
            CreatorAccess::Checking },
        { "failed profile falls back", gateSession(QStringLiteral("7")), gateUser(QStringLiteral("7"), true), failed,
            CreatorAccess::Granted },
        { "non-numeric id never matches a profile", gateSession(QStringLiteral("u7")), gateUser(QStringLiteral("u7"), true),
            AsyncValue<MineProfile>::data(gateProfile(7, false)), CreatorAccess::Granted },
        { "non-numeric id without a cached creator", gateSession(QStringLiteral("u7")), std::nullopt,
            AsyncValue<MineProfile>::data(gateProfile(7, true)), CreatorAccess::Refused },
        { "signed out", SessionState::empty(2), std::nullopt, loading, CreatorAccess::Refused },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CreatorAccessGateViewModel::decide(row.session, row.cached, row.profile), row.expected);
    }
    // A profile whose creator identity is not in force does not override a cached active creator.
    EXPECT_EQ(CreatorAccessGateViewModel::decide(gateSession(QStringLiteral("7")), gateUser(QStringLiteral("7"), true),
                  AsyncValue<MineProfile>::data(gateProfile(7, false))),
        CreatorAccess::Granted);
}

} // namespace
