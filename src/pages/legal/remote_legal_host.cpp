/*
 * Keeps the remote legal state and the widgets on screen in step. The gate runs load(), which
 * awaits a prepared state, installs it in the legal runtime, starts the timer and builds the
 * layered content. Timer ticks and returns to the foreground only ask the state to check; its
 * changed signal then leads to render(), which adds or removes the application and the update page
 * to match. ensureRemoteLegalScope() works apart from the host: it finds the state through the
 * runtime and presents a single update page on demand.
 */
#include "pages/legal/remote_legal_host.h"

#include "async/fire_and_forget.h"
#include "components/legal/legal_page_stack.h"
#include "components/startup/nuvo_gate_app.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/remote_legal_update_page.h"
#include "platform/lifecycle/app_foreground.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/legal/remote_legal_preparation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <chrono>

RemoteLegalHost::RemoteLegalHost(std::shared_ptr<LegalRuntime> legal, ApplicationBuilder builder,
    GateBuilder gateBuilder, Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_legal(std::move(legal))
    , m_builder(std::move(builder))
    , m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("remote-legal-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPointer<RemoteLegalHost> self(this);
    m_gate = gateBuilder([self]() -> QCoro::Task<std::unique_ptr<QWidget>> {
        if (!self)
            co_return std::unique_ptr<QWidget>();
        auto loading = self->load();
        std::unique_ptr<QWidget> view = co_await std::move(loading);
        co_return view;
    }, QString::fromUtf8(kRestoreFailedText));
    if (m_gate)
        layout->addWidget(m_gate);
    // Without a QGuiApplication the foreground observer is left alone, so no check on resume is
    // wired up.
    if (qGuiApp)
        connect(&AppForeground::instance(), &AppForeground::resumed, this, &RemoteLegalHost::onResumed);
}

RemoteLegalHost::~RemoteLegalHost()
{
    // The timer stops first so that no tick starts a check during teardown. The state is
    // disconnected before dispose() so that a late changed signal cannot call render() on a
    // half-destroyed host, and the runtime is told to drop it before it is disposed.
    if (m_timer)
        m_timer->stop();
    if (m_preparation)
        m_preparation->close();
    if (m_state) {
        m_state->disconnect(this);
        m_legal->clearRemoteLegalState(m_state.get());
        m_state->dispose();
    }
}

QWidget *RemoteLegalHost::applicationView() const
{
    return m_application.data();
}

NuvoGateApp *RemoteLegalHost::updateLayer() const
{
    return m_updateLayer.data();
}

QCoro::Task<std::unique_ptr<QWidget>> RemoteLegalHost::load()
{
    // The host may be destroyed while the preparation is awaited, so after the await no member may
    // be touched until this pointer has been tested.
    const QPointer<RemoteLegalHost> self(this);
    // Made once and kept, so a repeated load() uses the same preparation.
    if (!m_environment.prepare && !m_preparation)
        m_preparation = std::make_unique<RemoteLegalPreparation>(m_legal);
    // The copy lives in the coroutine's frame, which keeps the callable and its captures alive
    // while its task runs, even if the host goes.
    const auto prepare = m_environment.prepare;
    auto preparing = prepare ? prepare() : m_preparation->prepare();
    std::shared_ptr<RemoteLegalState> state = co_await std::move(preparing);
    // The state was not installed anywhere yet, so nobody else would dispose of it.
    if (!self) {
        state->dispose();
        co_return std::unique_ptr<QWidget>();
    }
    // A second load() retires the earlier state in the same order as the destructor before the new
    // one takes its place.
    if (m_state) {
        m_state->disconnect(this);
        m_legal->clearRemoteLegalState(m_state.get());
        m_state->dispose();
    }
    m_state = state;
    m_legal->installRemoteLegalState(state);
    connect(state.get(), &RemoteLegalState::changed, this, &RemoteLegalHost::render);
    m_timer = m_legal->clock().createTimer();
    connect(m_timer.get(), &ClockTimer::timeout, this, &RemoteLegalHost::onTimer);
    m_timer->start(std::chrono::seconds(kCheckIntervalSeconds), false);

    auto content = std::make_unique<QWidget>();
    content->setObjectName(QStringLiteral("remote-legal-content"));
    m_layers = new QStackedLayout(content.get());
    // The update page lies over the application, which keeps running underneath.
    m_layers->setStackingMode(QStackedLayout::StackAll);
    // Must be set before render(), which returns early without it. As a QPointer it turns null
    // when the content is deleted, and later changed signals then do nothing.
    m_content = content.get();
    render();
    co_return content;
}

// Compares what the state wants with what is shown and changes only the difference, so it can run
// any number of times.
void RemoteLegalHost::render()
{
    if (!m_state || !m_content)
        return;
    const auto blocking = m_state->blocking();
    const auto pending = m_state->pending();

    if (blocking && m_application) {
        // The application goes while a "bootstrap" update blocks; it starts anew once the block ends.
        QWidget *application = m_application;
        m_layers->removeWidget(application);
        application->hide();
        application->deleteLater();
        // Cleared by hand because deleteLater() waits for the event loop; until then the pointer
        // would still be set and a render() after the block would not build a new application.
        m_application = nullptr;
    }
    // When the builder returns null, m_application stays empty and the next render() tries again.
    if (!blocking && !m_application && m_builder) {
        if (QWidget *application = m_builder()) {
            m_application = application;
            m_layers->insertWidget(0, application);
        }
    }

    // The fingerprint decides whether the page stays. With update A shown, another render() for A
    // keeps the page and what the user sees on it; update B gives a different key, so A's page
    // goes and a new one is made; with nothing pending the key is empty and the page just goes.
    const QString key = pending ? pending->fingerprint() : QString();
    if (m_updateLayer && key != m_updateKey) {
        NuvoGateApp *layer = m_updateLayer;
        m_layers->removeWidget(layer);
        layer->hide();
        layer->deleteLater();
        m_updateLayer = nullptr;
    }
    m_updateKey = key;
    if (pending && !m_updateLayer) {
        // A different update gets a fresh page; onDone does nothing here: the page goes once nothing is pending.
        auto *page = RemoteLegalUpdatePage::forUpdate(m_state, *pending, [] {});
        auto *layer = new NuvoGateApp(NuvoTheme::light(), new LegalPageStack(page));
        layer->setObjectName(QStringLiteral("remote-legal-update-layer"));
        m_updateLayer = layer;
        m_layers->addWidget(layer);
        m_layers->setCurrentWidget(layer);
    }
    if (m_application) {
        // Covered: no keyboard focus and nothing for assistive technologies until the page is answered.
        m_application->setEnabled(!pending);
        if (!pending)
            m_layers->setCurrentWidget(m_application);
    }
}

// Does nothing before load() has installed a state. The check is not awaited; its outcome arrives
// through the changed signal.
void RemoteLegalHost::check()
{
    if (m_state)
        fireAndForget(m_state->check());
}

void RemoteLegalHost::onTimer()
{
    const bool resumed = m_environment.isResumed ? m_environment.isResumed()
                                                 : AppForeground::instance().isInForeground();
    if (resumed)
        check();
}

void RemoteLegalHost::onResumed()
{
    check();
}

// Goes on at once, without any page, when there is no runtime, no state, no update for the scope,
// or the update is already accepted.
QCoro::Task<bool> ensureRemoteLegalScope(QWidget *context, std::shared_ptr<LegalRuntime> legal, QString scope)
{
    const std::shared_ptr<RemoteLegalState> state = legal ? legal->remoteLegalState() : nullptr;
    const auto update = state ? state->forScope(scope) : std::nullopt;
    if (!state || !update || state->accepted(*update))
        co_return true;
    QPointer<QWidget> page;
    page = RemoteLegalUpdatePage::forUpdate(state, *update, [&page] {
        if (page)
            page->deleteLater();
    });
    auto shown = LegalPageStack::present(context, page);
    co_await std::move(shown);
    // Closing the page does not count as consent: the state is asked again, so a page closed
    // without acceptance gives false.
    const bool accepted = state->accepted(*update);
    co_return accepted;
}
