/*
 * Checks how remote legal updates are laid over, or kept in front of, the application. The harness
 * serves update JSON to a real update state, which is restored and checked while the host's gate
 * loads, and a plain gate stands in for the start-up one. An update of bootstrap scope keeps the
 * application from being built, while an optional one or a notice covers a built but disabled
 * application until it is answered. Time comes from a fake clock, so later checks happen only when
 * a test advances it.
 */
#include "pages/legal/remote_legal_host.h"

#include "async/fire_and_forget.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_text_label.h"
#include "components/legal/privacy_consent_content.h"
#include "components/startup/nuvo_gate_app.h"
#include "models/legal/remote_legal_fixture.h"
#include "pages/legal/remote_legal_update_page.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::runUntil;

// Runs the loader once and shows its view: what the host relies on of the start-up gate.
QWidget *plainGate(RemoteLegalHost::GateLoader loader, QString)
{
    // Returned at once and still empty; the loaded view joins its layout later, when the coroutine
    // finishes.
    auto *gate = new QWidget;
    gate->setObjectName(QStringLiteral("test-gate"));
    new QVBoxLayout(gate);
    // Everything the coroutine needs is passed as a parameter and nothing is captured, since the
    // closure is gone after this statement while the parameters live on in the coroutine's frame.
    // The QPointer turns null if the gate is destroyed during the load.
    fireAndForget([](RemoteLegalHost::GateLoader load, QPointer<QWidget> target) -> QCoro::Task<void> {
        auto loading = load();
        std::unique_ptr<QWidget> view = co_await std::move(loading);
        // Ownership passes to the gate only if it still exists. Otherwise the unique_ptr deletes
        // the view at the end of the coroutine.
        if (target && view)
            target->layout()->addWidget(view.release());
    }(std::move(loader), QPointer<QWidget>(gate)));
    return gate;
}

// Member order matters: members are destroyed in reverse, so the host goes first, then the
// runtime, and the clock whose address the runtime holds goes after both.
struct HostHarness {
    testsupport::FakeClock clock { remotelegal::kNow };
    QList<Json> served;
    int fetches = 0;
    int builds = 0;
    bool resumed = true;
    std::shared_ptr<LegalRuntime> legal;
    std::unique_ptr<RemoteLegalHost> host;

    HostHarness()
    {
        LegalRuntimeSetup setup;
        setup.clock = &clock;
        legal = std::make_shared<LegalRuntime>(std::move(setup));
    }

    // Set served before calling this, as the first fetch happens inside. It returns once the host
    // has its remote state and the queued events have run, so tests can look at the layers
    // straight away.
    void open()
    {
        RemoteLegalHost::Environment environment;
        environment.prepare = [this]() -> QCoro::Task<std::shared_ptr<RemoteLegalState>> {
            // The read callback yields no value and the write callback drops its text, so each
            // state starts without an earlier decision.
            auto state = std::make_shared<RemoteLegalState>(
                remotelegal::shipped(),
                [](QString revision) -> QCoro::Task<QString> { co_return remotelegal::remoteText(revision); },
                [this]() -> QCoro::Task<QList<Json>> {
                    ++fetches;
                    co_return served;
                },
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                [](QString) -> QCoro::Task<void> { co_return; }, clock);
            // Restore comes before check, and both end before the state is handed over. A non-null
            // remote state in the host therefore means that the first fetch is done.
            auto restoring = state->restore();
            co_await std::move(restoring);
            auto checking = state->check();
            co_await std::move(checking);
            co_return state;
        };
        // Asked through a callback, so a test can move the application to the background after the
        // host is open.
        environment.isResumed = [this] { return resumed; };
        host = std::make_unique<RemoteLegalHost>(legal,
            [this]() -> QWidget * {
                ++builds;
                auto *app = new QLabel(QStringLiteral("应用"));
                app->setObjectName(QStringLiteral("application"));
                return app;
            },
            plainGate, environment);
        host->resize(390, 844);
        host->show();
        runUntil([&] { return host->remoteState() != nullptr; });
        testsupport::drainEvents();
    }

    RemoteLegalUpdatePage *page() const
    {
        // Looked up on each call, because the layer comes and goes; null means that no update is
        // being shown.
        return host->updateLayer() ? host->updateLayer()->findChild<RemoteLegalUpdatePage *>() : nullptr;
    }
};

// Turns an update into one that blocks basic service. A default shape, by contrast, is the
// optional contact matching update used further down.
remotelegal::UpdateShape bootstrapShape()
{
    remotelegal::UpdateShape shape;
    shape.scope = QStringLiteral("bootstrap");
    shape.bootstrapRevision = QStringLiteral("b-2");
    shape.contactRevision = QStringLiteral("c-1");
    return shape;
}

TEST(RemoteLegalHost, BlockingUpdateKeepsTheApplicationOutUntilAccepted)
{
    HostHarness harness;
    harness.served = { remotelegal::updateJson(bootstrapShape()) };
    harness.open();
    // Blocking means that the builder has not run at all, not that a finished application is
    // covered.
    EXPECT_EQ(harness.builds, 0);
    EXPECT_EQ(harness.host->applicationView(), nullptr);
    RemoteLegalUpdatePage *page = harness.page();
    ASSERT_NE(page, nullptr);
    // Features are given only the runtime, so it must hold the very state object that the host
    // works with.
    EXPECT_EQ(harness.legal->remoteLegalState(), harness.host->remoteState());
    PrivacyConsentContent *content = page->content();
    EXPECT_EQ(content->titleLabel()->plainText(), QStringLiteral("协议更新"));
    EXPECT_EQ(content->bodyLabel()->plainText(),
        QStringLiteral("请查看本次涉及基础服务的处理变化。同意后继续；相机、通讯录等可选用途仍会单独征求确认。"));

    // Declining a blocking update shows the explanation but leaves the same page in place.
    content->declineButton()->click();
    runUntil([&] { return content->declinedLabel()->isVisible(); });
    EXPECT_EQ(content->declinedLabel()->plainText(),
        QStringLiteral("您尚未同意本次基础服务协议更新。您可以继续阅读，或同意后继续。"));
    // Back navigation cannot leave a blocking update.
    LegalPageStack::of(page)->back();
    EXPECT_EQ(harness.page(), page);
    EXPECT_EQ(harness.builds, 0);

    content->acceptButton()->click();
    // Acceptance has to pass through the state asynchronously before the host builds the
    // application.
    runUntil([&] { return harness.host->applicationView() != nullptr; });
    testsupport::drainEvents();
    EXPECT_EQ(harness.builds, 1);
    EXPECT_EQ(harness.host->updateLayer(), nullptr);
    EXPECT_TRUE(harness.host->applicationView()->isEnabled());
}

TEST(RemoteLegalHost, OptionalUpdateCoversTheRunningApplication)
{
    HostHarness harness;
    harness.served = { remotelegal::updateJson(remotelegal::UpdateShape {}) };
    harness.open();
    QWidget *application = harness.host->applicationView();
    ASSERT_NE(application, nullptr);
    // The application exists beneath the layer, but is disabled so that it takes no input until
    // the update is answered.
    EXPECT_FALSE(application->isEnabled());
    RemoteLegalUpdatePage *page = harness.page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->content()->bodyLabel()->plainText(),
        QStringLiteral("本次更新仅涉及通讯录匹配。暂不同意不影响其他基础服务，使用该功能时仍需单独确认。"));

    page->content()->declineButton()->click();
    runUntil([&] { return harness.host->updateLayer() == nullptr; });
    testsupport::drainEvents();
    EXPECT_TRUE(harness.host->findChildren<RemoteLegalUpdatePage *>().isEmpty());
    // Same pointer and a build count of 1: the running application is uncovered, not rebuilt, so
    // its state survives.
    EXPECT_EQ(harness.host->applicationView(), application);
    EXPECT_TRUE(application->isEnabled());
    EXPECT_EQ(harness.builds, 1);

    // The feature asks again and is refused when the user declines again.
    auto ensuring = ensureRemoteLegalScope(application, harness.legal, QStringLiteral("contact_match"));
    // The scope request above is held, not awaited, since it ends only after the user answers. The
    // page it opens has to be found and declined first; waiting for the result here would block.
    RemoteLegalUpdatePage *asked = nullptr;
    runUntil([&] { return (asked = harness.host->window()->findChild<RemoteLegalUpdatePage *>()) != nullptr; });
    asked->content()->declineButton()->click();
    QPointer<RemoteLegalUpdatePage> watched(asked);
    testsupport::runUntilSettled();
    // The page must be gone by the time the refusal is read, so a declined question leaves nothing
    // behind in the window.
    ASSERT_TRUE(watched.isNull());
    EXPECT_FALSE(testsupport::runTask(std::move(ensuring)));
    // This scope is not touched by the declined update, so it is granted without a page being
    // shown.
    auto feedback = ensureRemoteLegalScope(application, harness.legal, QStringLiteral("diagnostic_feedback"));
    EXPECT_TRUE(testsupport::runTask(std::move(feedback)));
}

TEST(RemoteLegalHost, NoticeIsOnlyAcknowledged)
{
    HostHarness harness;
    remotelegal::UpdateShape shape;
    // Without a need for consent there is nothing to refuse, so only the acknowledging button
    // remains visible.
    shape.requiresConsent = false;
    harness.served = { remotelegal::updateJson(shape) };
    harness.open();
    RemoteLegalUpdatePage *page = harness.page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->content()->acceptButton()->text(), QStringLiteral("我知道了"));
    EXPECT_FALSE(page->content()->declineButton()->isVisible());
    page->content()->acceptButton()->click();
    runUntil([&] { return harness.host->updateLayer() == nullptr; });
    EXPECT_EQ(harness.builds, 1);
}

TEST(RemoteLegalHost, PeriodicCheckRunsOnlyInTheForeground)
{
    HostHarness harness;
    // Nothing is served, so the one fetch at opening finds no update and the application is shown.
    harness.open();
    EXPECT_EQ(harness.fetches, 1);
    ASSERT_NE(harness.host->applicationView(), nullptr);
    harness.resumed = false;
    // Seven hours in the background must not add a fetch to the one made at opening.
    harness.clock.advance(7h);
    testsupport::drainEvents();
    EXPECT_EQ(harness.fetches, 1);

    // A new blocking update found by a later check removes the application.
    harness.served = { remotelegal::updateJson(bootstrapShape()) };
    harness.resumed = true;
    // The new update and the resumed flag are set first, because this advance triggers the check.
    // After 300 seconds in the foreground exactly one more fetch is made, not one for each
    // interval missed.
    harness.clock.advance(300s);
    runUntil([&] { return harness.host->applicationView() == nullptr; });
    EXPECT_EQ(harness.fetches, 2);
    EXPECT_NE(harness.page(), nullptr);
}

} // namespace
