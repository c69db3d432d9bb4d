/*
 * Checks how a share token becomes a route. Signed out, the view model stores the token and goes
 * to login; signed in, it asks the repository for the target and replaces the route with the
 * target's page. The fixture records navigation in lists and shares one pending-link store between
 * the view model and the repository, so a test can see what the store held when the request was
 * made. Session, stored token and answer are set up before resolve is called.
 */
#include "viewmodels/share/share_deep_link_view_model.h"

#include "api/client/api_exception.h"
#include "api/share/share_repository.h"
#include "stores/navigation/pending_share_link.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

class ScriptedShareRepository final : public ShareRepository {
public:
    // Must be set before a test reaches resolveTarget, because calling an empty std::function
    // throws. An answer that throws is how a failed request is scripted.
    std::function<ShareTarget()> answer;
    QStringList resolved;
    // Empty both when the store held no token and when nothing was resolved, so a test needs
    // another check, such as the recorded route, to know that the request ran.
    std::optional<QString> pendingAtResolve;
    std::shared_ptr<PendingShareLink> pending;

    QCoro::Task<ShareLink> createLink(ShareTarget) override { co_return ShareLink {}; }
    QCoro::Task<void> recordEvent(qint64, QString, QString) override { co_return; }
    QCoro::Task<ShareTarget> resolveTarget(QString shareToken) override
    {
        resolved.append(shareToken);
        // Taken before the answer runs, so it shows the store as the request found it.
        pendingAtResolve = pending->token();
        co_return answer();
    }
};

struct DeepLinkFixture {
    std::shared_ptr<ScriptedShareRepository> repository = std::make_shared<ScriptedShareRepository>();
    std::shared_ptr<PendingShareLink> pending = std::make_shared<PendingShareLink>();
    SessionState session = SessionState::empty(1);
    QStringList wentTo;
    QList<QPair<QString, QVariant>> replacedWith;
    std::unique_ptr<ShareDeepLinkViewModel> viewModel;

    DeepLinkFixture()
    {
        repository->pending = pending;
        ShareDeepLinkViewModel::Dependencies deps;
        deps.repository = repository;
        // Returns a copy of the fixture's current session on each call, so changes a test makes,
        // even during a request, are seen the next time the view model asks.
        deps.session = [this] { return session; };
        deps.pendingShareLink = pending;
        deps.go = [this](const QString &location) { wentTo.append(location); };
        deps.replace = [this](const QString &location, const QVariant &extra) {
            replacedWith.append({ location, extra });
        };
        viewModel = std::make_unique<ShareDeepLinkViewModel>(QStringLiteral("tok"), std::move(deps));
    }

    void signIn()
    {
        session.accessToken = QStringLiteral("a");
        session.refreshToken = QStringLiteral("r");
        session.userId = QStringLiteral("1");
    }
};

// The newer token replaces the remembered one, "older" giving way to "tok", and no request is made
// while signed out.
TEST(ShareDeepLinkViewModelTest, SignedOutRemembersTheTokenAndGoesToLogin)
{
    DeepLinkFixture f;
    f.pending->set(QStringLiteral("older"));
    testsupport::runTask(f.viewModel->resolve());
    EXPECT_EQ(f.pending->token(), "tok");
    EXPECT_EQ(f.wentTo, QStringList { QStringLiteral("/login") });
    EXPECT_TRUE(f.repository->resolved.isEmpty());
}

TEST(ShareDeepLinkViewModelTest, SignedInConsumesTheTokenAndReplacesTheRouteWithTheTarget)
{
    const std::pair<ShareTarget, const char *> rows[] = {
        { { QStringLiteral("post"), 12 }, "/posts/12" },
        { { QStringLiteral("creator"), 3 }, "/creators/3" },
        { { QStringLiteral("community"), 8 }, "/communities/8" },
    };
    for (const auto &[target, path] : rows) {
        SCOPED_TRACE(path);
        DeepLinkFixture f;
        f.signIn();
        f.pending->set(QStringLiteral("tok"));
        // The init-capture copies the target into the closure; capturing a structured binding by
        // its plain name is not allowed before C++20.
        f.repository->answer = [target = target] { return target; };
        testsupport::runTask(f.viewModel->resolve());
        EXPECT_EQ(f.repository->pendingAtResolve, std::nullopt) << "emptied before the request";
        ASSERT_EQ(f.replacedWith.size(), 1);
        EXPECT_EQ(f.replacedWith[0].first, QString::fromUtf8(path));
        // The route also carries a context object as its extra value, beside the path.
        EXPECT_TRUE(f.replacedWith[0].second.canConvert<ShareDeepLinkRouteContext>());
        EXPECT_FALSE(f.viewModel->failed());
    }
}

// Two failures in a row on one view model: first a target type without a page, then a request that
// throws. The stored "other" is not this link's "tok", so it must survive.
TEST(ShareDeepLinkViewModelTest, FailuresAndUnknownTargetsShowTheFailureAndLeaveOtherTokens)
{
    DeepLinkFixture f;
    f.signIn();
    f.pending->set(QStringLiteral("other"));
    f.repository->answer = [] { return ShareTarget { QStringLiteral("user"), 5 }; };
    testsupport::runTask(f.viewModel->resolve());
    EXPECT_TRUE(f.viewModel->failed());
    EXPECT_EQ(f.pending->token(), "other");
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not convert to a function returning ShareTarget.
    f.repository->answer = []() -> ShareTarget { throw ApiException(ApiExceptionType::connection, QStringLiteral("网络")); };
    testsupport::runTask(f.viewModel->resolve());
    EXPECT_TRUE(f.viewModel->failed());
    EXPECT_TRUE(f.replacedWith.isEmpty());
}

} // namespace

namespace {

// A result that arrives after the user changed is ignored altogether: no route, and no failure
// shown either.
TEST(ShareDeepLinkViewModelTest, AnAnswerForAnotherSessionIsDropped)
{
    DeepLinkFixture f;
    f.signIn();
    f.repository->answer = [&f] {
        // Changes the user from 1 to 2 while the request is under way. The tokens stay the same,
        // so the differing user id alone has to be enough.
        f.session.userId = QStringLiteral("2");
        return ShareTarget { QStringLiteral("post"), 1 };
    };
    testsupport::runTask(f.viewModel->resolve());
    EXPECT_TRUE(f.replacedWith.isEmpty());
    EXPECT_FALSE(f.viewModel->failed());
}

} // namespace
