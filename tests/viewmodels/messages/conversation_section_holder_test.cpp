/*
 * Exercises the shared base of the conversation screen's sections through a minimal section that
 * adds a remote number to a counter. A step enters runAction, waits on a completer the test
 * controls, and publishes the result through update. The tests settle that completer with a value
 * or a failure, or change the account first, then look at the task's result, the state and the
 * toasts.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "api/client/api_exception.h"
#include "async/completer.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;

struct DemoSectionState {
    int steps = 0;
};

// A section with one remote step that waits on a completer the test settles.
class DemoSection final : public ConversationSectionHolder<DemoSectionState> {
public:
    explicit DemoSection(ConversationPageContext &context)
        : ConversationSectionHolder(DemoSectionState {}, context)
    {
    }

    // The result tells whether the action ran its course: true even when it ended in a failure
    // that was shown, false when it was refused or its account had gone.
    QCoro::Task<bool> step(Completer<int> remote)
    {
        return runAction([this, remote](ScreenAction &action) -> QCoro::Task<void> {
            auto waiting = remote.future();
            // If the wait ends in a failure or the account changes, the line below is not reached
            // and the counter stays as it was.
            const int value = co_await action.wait(std::move(waiting));
            update([value](DemoSectionState &f) { f.steps += value; });
        });
    }
};

// A section over a context of its own, with no neighbours.
struct SectionFixture : ConversationPageFixture {
    // Declared before the section, so it is destroyed after it; the section keeps working against
    // this context by reference.
    std::unique_ptr<ConversationPageContext> context;
    std::unique_ptr<DemoSection> section;

    SectionFixture()
    {
        signInAndMarkGuardsReady();
        context = std::make_unique<ConversationPageContext>(
            *container, conversationArgs(ImConversationKey::c2c(kPeer)), clock);
        context->attach();
        // Using the context as receiver ends the connection together with it, and the captured
        // fixture outlives both.
        QObject::connect(context.get(), &ConversationPageContext::toastRequested, context.get(),
            [this](const QString &text) { toasts << text; });
        section = std::make_unique<DemoSection>(*context);
    }
};

TEST(ConversationSectionHolderTest, AnUpdatePublishesTheSectionsStateOnce)
{
    SectionFixture f;
    // The spy is made before the update, so the single counted signal belongs to that update.
    QSignalSpy changes(f.section.get(), &StateHolderBase::stateChanged);
    f.section->update([](DemoSectionState &s) { s.steps = 3; });
    EXPECT_EQ(f.section->state().steps, 3);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(&f.section->context(), f.context.get());
}

TEST(ConversationSectionHolderTest, AFailedActionShowsItsTextAsTheScreensToastOneActionAtATime)
{
    SectionFixture f;
    Completer<int> first;
    auto running = f.section->step(first);
    // The task has not been awaited yet. It runs at once up to its first wait, so the action
    // already counts as running here.
    EXPECT_TRUE(f.section->actionRunning());
    Completer<int> second;
    EXPECT_FALSE(testsupport::runTask(f.section->step(second))) << "refused while the first runs";

    first.fail(ApiException(ApiExceptionType::business, QStringLiteral("群聊已满")));
    // A business failure still gives true: its text went to the toast and the counter stayed at 0.
    EXPECT_TRUE(testsupport::runTask(std::move(running)));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("群聊已满") });
    EXPECT_EQ(f.section->state().steps, 0);
}

TEST(ConversationSectionHolderTest, AnActionWhoseAccountWentAwayEndsWithoutAWord)
{
    SectionFixture f;
    Completer<int> remote;
    auto running = f.section->step(remote);
    // Signing in as another user while the step is suspended makes the later result stale. The 5
    // arrives after that and must not reach the new account's state, so steps stays 0.
    f.signIn(QStringLiteral("2"));
    remote.complete(5);
    EXPECT_FALSE(testsupport::runTask(std::move(running)));
    EXPECT_EQ(f.section->state().steps, 0);
    EXPECT_TRUE(f.toasts.isEmpty());
}

} // namespace
