/*
 * Checks the conversation page's context by itself: which signed-in session the screen belongs to,
 * whether its chat may go on, and how it opens other routes. A test signs in, makes the context
 * and, where a scope is needed, attaches it first, since there is none before that. The scope it
 * then gets is handed back to the throwing checks, and scopeFailure turns their exceptions into
 * text to compare. Session, guard and group access are changed from outside the context, so its
 * answers have to follow those stores.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;

const QString kContextGroup = QStringLiteral("@TGS#ctx");

// The text of the failure a scope check throws; empty when it passed.
QString scopeFailure(const std::function<void()> &check)
{
    // Only ImClientException is caught; an exception of another type leaves the helper and fails
    // the test.
    try {
        check();
    } catch (const ImClientException &failure) {
        // A wrong kind is recorded without stopping, so the caller still gets the message to
        // compare.
        EXPECT_EQ(failure.kind(), ImFailureKind::Unknown);
        return failure.message();
    }
    return QString();
}

// A context on its own, without the screen holder that normally owns it.
struct ContextFixture : ConversationPageFixture {
    // As a member of the derived struct this is destroyed before the base's container and clock,
    // on which it is built.
    std::unique_ptr<ConversationPageContext> context;

    void make(ConversationPageArgs args = conversationArgs(ImConversationKey::c2c(kPeer)))
    {
        // Dereferences the container, so the fixture must have been started or signed in before
        // make() is called.
        context = std::make_unique<ConversationPageContext>(*container, std::move(args), clock);
    }
};

TEST(ConversationPageContextTest, TheScopeLastsWhileAttachedToTheAccountTheScreenOpenedFor)
{
    ContextFixture f;
    f.signInAndMarkGuardsReady();
    f.make();
    EXPECT_FALSE(f.context->currentSessionScope()) << "no scope before the screen is attached";

    f.context->attach();
    const auto scope = f.context->currentSessionScope();
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->userId, QStringLiteral("1"));
    EXPECT_TRUE(f.context->isCurrentSessionScope(*scope));
    EXPECT_EQ(scopeFailure([&] { f.context->requireCurrentSessionGeneration(scope->generation); }), QString());
    // The user is the same and only the generation differs by one, so a match on the user id alone
    // is not enough.
    EXPECT_FALSE(f.context->isCurrentSessionScope({ scope->userId, scope->generation + 1 }));

    // Another account signs in: the screen's scope is gone, even though the session is authenticated.
    f.signIn(QStringLiteral("2"));
    EXPECT_FALSE(f.context->currentSessionScope());
    EXPECT_FALSE(f.context->isCurrentSessionScope(*scope));
    // The false leaves out the check of the chat, so this failure can come only from the changed
    // session.
    EXPECT_EQ(scopeFailure([&] { f.context->requireCurrentSessionScope(*scope, false); }),
        ConversationPageTexts::kSessionChanged);
    EXPECT_EQ(scopeFailure([&] { f.context->requireCurrentSessionGeneration(scope->generation); }),
        ConversationPageTexts::kSessionChanged);
}

TEST(ConversationPageContextTest, DetachingOrSigningOutEndsTheScope)
{
    for (const bool signOut : { false, true }) {
        SCOPED_TRACE(signOut ? "signed out" : "detached");
        ContextFixture f;
        f.signInAndMarkGuardsReady();
        f.make();
        f.context->attach();
        ASSERT_TRUE(f.context->currentSessionScope());
        // Each run takes away one condition: clearing the session leaves the context attached,
        // detaching leaves the account signed in.
        if (signOut)
            f.session().clear();
        else
            f.context->detach();
        EXPECT_FALSE(f.context->currentSessionScope());
        EXPECT_FALSE(f.context->currentSessionGeneration());
    }
}

TEST(ConversationPageContextTest, AnActiveOneToOneChatNeedsItsGuardSynchronisedAndNotEnded)
{
    ContextFixture f;
    f.signInAndMarkGuardsReady();
    f.make();
    f.context->attach();
    const ConversationPageSessionScope scope = *f.context->currentSessionScope();
    // Uses the default second argument, which includes the check of the chat, and runs anew at
    // each call, so it can be asked again after every change.
    const auto failure = [&] { return scopeFailure([&] { f.context->requireCurrentSessionScope(scope); }); };

    // Two marks are needed: the guard store's readiness, already set by the sign-in helper, and
    // the context's own synchronised flag, still false here.
    EXPECT_EQ(failure(), ConversationPageTexts::kGuardNotSynced) << "not synchronised for this screen yet";
    EXPECT_TRUE(f.context->isC2cBlocked());
    f.context->setC2cGuardSynced(true);
    EXPECT_EQ(failure(), QString());
    EXPECT_FALSE(f.context->isC2cBlocked());
    // Without a check of the chat itself the scope alone passes.
    f.guardReady(false);
    // The context's flag is still true; the store's readiness alone is enough to stop the chat.
    EXPECT_EQ(failure(), ConversationPageTexts::kGuardNotSynced);
    EXPECT_EQ(scopeFailure([&] { f.context->requireCurrentSessionScope(scope, false); }), QString());
    // Made ready again so that the ended chat is the only reason left for the failure below.
    f.guardReady(true);
    f.terminatePeer();
    EXPECT_TRUE(f.context->isC2cTerminated());
    EXPECT_TRUE(f.context->conversationClosed());
    EXPECT_EQ(failure(), ConversationPageTexts::kC2cEnded);
}

TEST(ConversationPageContextTest, AGroupWhoseAccessEndedSaysWhetherItWasDissolved)
{
    for (const bool dissolved : { false, true }) {
        SCOPED_TRACE(dissolved ? "dissolved" : "left");
        ContextFixture f;
        f.signInAndMarkGuardsReady();
        f.make(conversationArgs(ImConversationKey::group(kContextGroup), 42));
        f.context->attach();
        const ConversationPageSessionScope scope = *f.context->currentSessionScope();
        // A group needs no C2C guard.
        EXPECT_EQ(scopeFailure([&] { f.context->requireActiveC2c(); }), QString());
        EXPECT_FALSE(f.context->isC2cBlocked());

        // Access is ended under the same group id that the conversation key was built from.
        f.container->read(groupAccessProvider.notifier())->end(kContextGroup, dissolved);
        EXPECT_TRUE(f.context->groupAccessEnd());
        EXPECT_TRUE(f.context->conversationClosed());
        // The session has not changed, so the scope is still current and the failure comes from
        // the check of the chat.
        EXPECT_EQ(scopeFailure([&] { f.context->requireCurrentSessionScope(scope); }),
            dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft);
    }
}

TEST(ConversationPageContextTest, WithoutRouteActionsNothingIsOpened)
{
    ContextFixture f;
    f.signInAndMarkGuardsReady();
    f.make();
    const ConversationRouteActions none = f.context->routeActions();
    // The default actions can be called without being set: push yields an invalid QVariant and pop
    // reports false.
    EXPECT_FALSE(testsupport::runTask(none.push(QStringLiteral("/somewhere"))).isValid());
    EXPECT_FALSE(none.pop());

    QStringList pushed;
    ConversationRouteActions recording;
    recording.push = [&pushed](QString location) -> QCoro::Task<QVariant> {
        pushed << location;
        co_return QVariant(true);
    };
    recording.pop = [] { return true; };
    recording.go = [](QString) {};
    f.context->setRouteActions(recording);
    // runTask completes the coroutine within this expression, while the closure holding its
    // captures still exists.
    EXPECT_TRUE(testsupport::runTask(f.context->routeActions().push(QStringLiteral("/there"))).toBool());
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/there") });
}

} // namespace
