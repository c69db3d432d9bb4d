/*
 * Runs the clean-up, login and reset of the chat SDK's identity as coroutine steps. logIn() and
 * queueCleanup() put their steps into one serial queue, while resetAndLogIn() runs directly and
 * relies on its caller to hold a slot. Two flags say what is left of the old identity; each is
 * cleared only once its step is done, and both login paths clean before they use the client. The
 * object can be destroyed while a step is suspended, so the steps check a QPointer before they
 * touch members again.
 */
#include "services/im/im_sdk_identity.h"

#include "async/with_timeout.h"
#include "models/im/im_client_exception.h"
#include "platform/logging/named_log.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_host.h"
#include "services/im/im_connection_push_side.h"
#include "services/im/im_connection_texts.h"

#include <QPointer>

namespace {

constexpr std::chrono::milliseconds kImReadCacheBindLimit { 2000 };

// Gives m_cleanup a task with nothing to do, so that lastCleanup() can be awaited before the first
// queueCleanup().
QCoro::Task<void> imSdkNothingQueued()
{
    co_return;
}

// The QPointer turns null when the object is destroyed; throwing then abandons the remaining
// clean-up steps before they reach a member.
void requireIdentityOwner(const QPointer<ImSdkIdentity> &self)
{
    if (!self)
        throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
}

} // namespace

ImSdkIdentity::ImSdkIdentity(ImConnectionHost &host, std::shared_ptr<ImChatClient> client, Ref ref,
    ImConnectionPushSide &push, Clock &clock, std::chrono::milliseconds waitBound)
    : m_host(host)
    , m_client(std::move(client))
    , m_ref(std::move(ref))
    , m_push(push)
    , m_clock(clock)
    , m_waitBound(waitBound)
    , m_cleanup(imSdkNothingQueued())
{
}

ImSdkIdentity::~ImSdkIdentity() = default;

QCoro::Task<void> ImSdkIdentity::serialize(std::function<QCoro::Task<void>()> operation)
{
    return m_queue.enqueue<void>(std::move(operation));
}

void ImSdkIdentity::requireLogout()
{
    m_sdkLogoutPending = true;
    m_pushCleanupPending = true;
}

void ImSdkIdentity::queueCleanup()
{
    m_cleanup = SharedTask<void>(serialize([this] { return clean(); }));
}

QCoro::Task<void> ImSdkIdentity::clean()
{
    // Tested when the queue reaches this call, not when it was queued, so a second queued clean-up
    // does nothing if the first one finished the work.
    if (!m_sdkLogoutPending && !m_pushCleanupPending)
        co_return;
    bool failed = false;
    try {
        auto steps = cleanSteps();
        co_await std::move(steps);
    } catch (...) {
        failed = true;
    }
    // Whatever went wrong in the steps, the caller gets this one Transient failure and does not go
    // on to log in.
    if (failed)
        throw ImClientException(imConnectionTexts::oldIdentityPending(), std::nullopt, ImFailureKind::Transient);
}

QCoro::Task<void> ImSdkIdentity::cleanSteps()
{
    const QPointer<ImSdkIdentity> self(this);
    // Cleared before the first wait, so the old user id is already gone while the preference
    // writes finish.
    m_push.setRecipient(std::nullopt);
    auto writes = m_push.waitForPreferenceWrites();
    co_await std::move(writes);
    requireIdentityOwner(self);
    // The failure is kept for later so that the owner check comes before any member access, on
    // success and failure alike.
    std::exception_ptr pushFailure;
    try {
        auto cleaning = m_push.cleanRegistration();
        co_await std::move(cleaning);
    } catch (...) {
        pushFailure = std::current_exception();
    }
    requireIdentityOwner(self);
    if (!pushFailure) {
        m_pushCleanupPending = false;
    } else if (const std::optional<qint64> code = ImConnectionPushSide::cleanupFailureCode(pushFailure)) {
        // A failure with such a code leaves the push flag set for the next clean-up but lets the
        // SDK logout below go ahead; any other failure stops here with both flags as they were.
        NamedLog::imRecovery().line(
            QStringLiteral("phase=push_cleanup result=deferred_no_local_identity code=%1").arg(*code));
    } else {
        std::rethrow_exception(pushFailure);
    }
    if (m_sdkLogoutPending) {
        if (m_client) {
            // The local copy keeps the client alive during the logout even if this object is
            // destroyed meanwhile.
            const std::shared_ptr<ImChatClient> client = m_client;
            auto loggingOut = client->logout();
            co_await std::move(loggingOut);
            requireIdentityOwner(self);
        }
        m_sdkLogoutPending = false;
    }
}

QCoro::Task<void> ImSdkIdentity::bindReadCache(ImSession ticket)
{
    const std::shared_ptr<ChatReadCache> cache = m_ref.read(chatReadCacheProvider);
    if (!cache || !cache->isEnabled())
        co_return;
    try {
        auto binding = withTimeout(cache->bind(std::move(ticket)), m_clock, kImReadCacheBindLimit,
            QStringLiteral("chat read cache bind"));
        co_await std::move(binding);
    } catch (...) {
        // The cache logs its own failures; a slow bind does not hold the login.
    }
}

QCoro::Task<bool> ImSdkIdentity::logIn(ImSession ticket, std::function<bool()> reauthenticate, StillCurrent stillCurrent)
{
    // The queue carries only void tasks, so the answer travels through this shared flag. It stays
    // false on each early return and turns true after the client's login has been awaited.
    const auto loggedIn = std::make_shared<bool>(false);
    auto queued = serialize([this, ticket, reauthenticate, stillCurrent, loggedIn] {
        return logInSteps(ticket, reauthenticate, stillCurrent, loggedIn);
    });
    co_await std::move(queued);
    co_return *loggedIn;
}

QCoro::Task<void> ImSdkIdentity::logInSteps(
    ImSession ticket, std::function<bool()> reauthenticate, StillCurrent stillCurrent, std::shared_ptr<bool> loggedIn)
{
    const QPointer<ImSdkIdentity> self(this);
    // `self` is tested first because the host is reached through `this`, which must not be used
    // after destruction.
    const auto stillOn = [this, &self, &stillCurrent] { return self && stillCurrent() && m_host.inForeground(); };
    if (!stillOn())
        co_return;
    // Comes before the clean-up, so work captured under the former binding is stale even if the
    // clean-up then fails.
    m_push.beginLogin();
    auto cleaning = clean();
    co_await std::move(cleaning);
    if (!stillOn())
        co_return;
    auto binding = bindReadCache(ticket);
    co_await std::move(binding);
    if (!stillOn())
        co_return;
    if (!m_client)
        throw ImClientException(imConnectionTexts::serviceUnavailable(), std::nullopt, ImFailureKind::Configuration);
    const std::shared_ptr<ImChatClient> client = m_client;
    // Asked only here, after the waits, so the choice reflects the state at this moment and not
    // the one when the login was queued.
    auto login = reauthenticate() ? client->reauthenticate(ticket) : client->initialize(ticket);
    // Bounded so that a login that never answers is abandoned and frees the queue for the hard reset.
    auto answered = withTimeout(std::move(login), m_clock, m_waitBound, QStringLiteral("IM SDK login"));
    co_await std::move(answered);
    *loggedIn = true;
}

QCoro::Task<void> ImSdkIdentity::resetAndLogIn(ImSession ticket, StillCurrent stillCurrent)
{
    const QPointer<ImSdkIdentity> self(this);
    if (!self || !stillCurrent())
        co_return;
    // Called directly: awaiting a newly queued clean-up from inside the caller's slot would wait
    // for that same slot to end.
    auto cleaning = clean();
    co_await std::move(cleaning);
    if (!self || !stillCurrent())
        co_return;
    auto binding = bindReadCache(ticket);
    co_await std::move(binding);
    // The foreground counts only from here on; the clean-up and the cache binding may also run in
    // the background.
    if (!self || !stillCurrent() || !m_host.inForeground())
        co_return;
    if (!m_client)
        throw ImClientException(imConnectionTexts::serviceUnavailable(), std::nullopt, ImFailureKind::Configuration);
    const std::shared_ptr<ImChatClient> client = m_client;
    auto reset = withTimeout(client->resetAndLogin(ticket), m_clock, m_waitBound, QStringLiteral("IM SDK reset"));
    co_await std::move(reset);
}
