/*
 * Runs outside sign-ins one at a time and turns a provider's answer into a ThirdPartyCredential.
 * startAuthorization() checks the config, takes the single m_current slot and starts
 * runAuthorization(), which waits for authorizeWith() under the attempt's cancellation and gives
 * the slot back at the end. authorizeWith() first needs the provider's SDK registration, shared
 * through m_registrations, and then enters that provider's own flow. Coroutines that use the
 * service after a suspension check a QPointer first, since it may have been destroyed meanwhile.
 */
#include "services/auth/third_party_auth_service.h"

#include "async/with_timeout.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/crypto/crypto.h"
#include "services/auth/application_lifecycle.h"
#include "services/auth/third_party_auth_attempt.h"
#include "services/auth/third_party_auth_sdks.h"
#include "utils/client_error.h"
#include "utils/text.h"

#include <QScopeGuard>

namespace {

using namespace std::chrono_literals;

constexpr QLatin1StringView kWeixin("weixin");
constexpr QLatin1StringView kDouyin("douyin");
constexpr QLatin1StringView kApple("apple");
constexpr QStringView kUnsupported = u"不支持的登录方式";

// Shared by WeChat and Douyin, whose answers carry nothing but a code; the Apple flow builds its
// own, larger set of fields.
ThirdPartyCredential codeCredential(const QString &provider, const QString &code)
{
    return ThirdPartyCredential { provider,
        { { QStringLiteral("platform"), QStringLiteral("windows") }, { QStringLiteral("authorization_code"), code } } };
}

} // namespace

ThirdPartyAuthService::ThirdPartyAuthService(ThirdPartyAuthConfig config, ThirdPartyAuthSdks sdks, Clock &clock,
    std::shared_ptr<ApplicationLifecycle> lifecycle)
    : m_config(std::move(config))
    , m_sdks(std::move(sdks))
    , m_clock(clock)
    , m_lifecycle(std::move(lifecycle))
{
}

ThirdPartyAuthService::~ThirdPartyAuthService() = default;

QString ThirdPartyAuthService::randomState()
{
    // 16 bytes give 24 Base64 characters, two of them padding, so the result has 22 characters,
    // all usable in a URL. It serves as the request state and as Apple's nonce.
    return QString::fromLatin1(
        Crypto::randomBytes(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<bool> ThirdPartyAuthService::isAppInstalled(QString provider)
{
    // The local copy keeps the SDK object alive during the wait, and nothing after the wait
    // touches the service.
    const auto wechat = m_sdks.wechat;
    if (provider != kWeixin || !wechat)
        co_return false;
    auto asking = wechat->isInstalled();
    const bool installed = co_await std::move(asking);
    co_return installed;
}

ThirdPartyAuthorization ThirdPartyAuthService::startLoginAuthorization(const QString &provider)
{
    // The lifecycle is not watched here: coming back without an answer does not end the attempt.
    // The returned cancel function or the time-out does.
    return startAuthorization(provider, false);
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::authorize(QString provider)
{
    // The caller gets no cancel function, so this run does watch the lifecycle. A refusal by
    // startAuthorization() arrives through the returned task, whereas startLoginAuthorization()
    // throws it directly.
    const ThirdPartyAuthorization authorization = startAuthorization(provider, true);
    auto waiting = authorization.credential.wait();
    ThirdPartyCredential credential = co_await std::move(waiting);
    co_return credential;
}

ThirdPartyAuthorization ThirdPartyAuthService::startAuthorization(const QString &provider, bool observeLifecycle)
{
    if (!m_config.isConfigured(provider))
        throw ClientError::thirdPartyAuth(QStringLiteral("该登录方式尚未完成配置"));
    if (m_current)
        throw ClientError::thirdPartyAuth(QStringLiteral("授权正在进行，请稍候"));
    const Attempt attempt = std::make_shared<ThirdPartyAuthAttempt>(observeLifecycle, m_clock, m_lifecycle.get());
    // Must come before the run starts. The coroutine can finish without ever suspending, and its
    // release() would then find nothing to clear; setting the slot afterwards would leave it taken
    // by a finished attempt.
    m_current = attempt;
    SharedTask<ThirdPartyCredential> run(runAuthorization(provider, attempt));
    const QPointer<ThirdPartyAuthService> self(this);
    // The cancel function holds the attempt weakly: keeping it does not prolong the attempt, and
    // calling it after the attempt is gone does nothing.
    const std::weak_ptr<ThirdPartyAuthAttempt> weak = attempt;
    return ThirdPartyAuthorization { run, [self, weak] {
                                        const auto cancelled = weak.lock();
                                        if (!cancelled)
                                            return;
                                        cancelled->cancel(QStringLiteral("本次授权已结束"));
                                        // Frees the slot at once, so a new authorization can start
                                        // before the cancelled run has unwound.
                                        if (self)
                                            self->release(cancelled.get());
                                    } };
}

void ThirdPartyAuthService::release(const ThirdPartyAuthAttempt *attempt)
{
    // The comparison protects a successor. If A is cancelled and B takes the slot, A's own cleanup
    // calls this later with A, and B stays in place.
    if (m_current.get() == attempt)
        m_current.reset();
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::runAuthorization(QString provider, Attempt attempt)
{
    const QPointer<ThirdPartyAuthService> self(this);
    // Runs on success and on failure alike. Disposing makes the attempt inactive, so SDK answers
    // that arrive later are ignored.
    const auto finish = qScopeGuard([&] {
        attempt->dispose();
        if (self)
            self->release(attempt.get());
    });
    // A cancellation ends this wait immediately, while authorizeWith() keeps running; that is why
    // the flows check the attempt again themselves.
    auto authorizing = attempt->wait(authorizeWith(provider, attempt));
    ThirdPartyCredential credential = co_await std::move(authorizing);
    co_return credential;
}

SharedTask<void> ThirdPartyAuthService::registration(const QString &provider)
{
    // A running or successful registration is reused, so a provider is registered once per service
    // unless it fails.
    if (const auto found = m_registrations.value(provider))
        return found->task;
    const quint64 id = ++m_lastRegistration;
    // The coroutine may fail inside this expression, before the entry is in the map. With id 3 it
    // then sets m_droppedRegistration to 3, and the check below sees the match; keeping the entry
    // would repeat the old failure for later authorizations.
    auto entry = std::make_shared<Registration>(Registration { id, SharedTask<void>(registerProvider(provider, id)) });
    // A registration that failed at once could not forget itself yet: it is not kept.
    if (!(entry->task.isFinished() && m_droppedRegistration == id))
        m_registrations.insert(provider, entry);
    return entry->task;
}

QCoro::Task<void> ThirdPartyAuthService::registerProvider(QString provider, quint64 id)
{
    const QPointer<ThirdPartyAuthService> self(this);
    // Copies, because the service may be gone when the SDK answers.
    const auto sdks = m_sdks;
    const ThirdPartyAuthConfig config = m_config;
    bool failed = false;
    try {
        if (provider == kWeixin && sdks.wechat) {
            // WeChat reports a refusal as false, which is turned into an exception to join the
            // path of a time-out. Douyin's task fails by itself.
            auto registering = withTimeout(sdks.wechat->registerApp(Text::trim(config.wechatAppId)), 5s);
            const bool registered = co_await std::move(registering);
            if (!registered)
                throw ClientError::thirdPartyAuth(QStringLiteral("微信 SDK 初始化失败"));
        } else if (provider == kDouyin && sdks.douyin) {
            auto registering = withTimeout(sdks.douyin->registerApp(Text::trim(config.douyinClientKey)), 5s);
            co_await std::move(registering);
        } else {
            throw ClientError::thirdPartyAuth(kUnsupported.toString());
        }
    } catch (...) {
        failed = true;
    }
    if (!failed)
        co_return;
    // Forgotten, so that the next authorization registers again; the inner reason never reaches the caller.
    if (self) {
        const auto entry = self->m_registrations.value(provider);
        // The id makes sure that a registration removes only its own entry, not another one stored
        // for the same provider.
        if (entry && entry->id == id)
            self->m_registrations.remove(provider);
        self->m_droppedRegistration = id;
    }
    throw ClientError::thirdPartyAuth(QStringLiteral("登录服务暂不可用，请稍后重试"));
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::authorizeWith(QString provider, Attempt attempt)
{
    const QPointer<ThirdPartyAuthService> self(this);
    // Cancelling stops only this attempt's waiting. The shared registration goes on and can serve
    // the next attempt.
    auto registering = attempt->wait(registration(provider).wait());
    co_await std::move(registering);
    if (!attempt->isActive())
        throw ClientError::thirdPartyAuth(attempt->cancelReason());
    // The flows read m_sdks before they first suspend, so the service has to exist at the moment
    // they are called.
    if (!self)
        throw ClientError::thirdPartyAuth(attempt->cancelReason());
    if (provider == kApple) {
        auto flow = self->authorizeApple(attempt);
        ThirdPartyCredential credential = co_await std::move(flow);
        co_return credential;
    }
    if (provider == kWeixin) {
        auto flow = self->authorizeWechat(attempt);
        ThirdPartyCredential credential = co_await std::move(flow);
        co_return credential;
    }
    if (provider == kDouyin) {
        auto flow = self->authorizeDouyin(attempt);
        ThirdPartyCredential credential = co_await std::move(flow);
        co_return credential;
    }
    throw ClientError::thirdPartyAuth(kUnsupported.toString());
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::authorizeWechat(Attempt attempt)
{
    const auto wechat = m_sdks.wechat;
    auto asking = attempt->wait(wechat->isInstalled());
    const bool installed = co_await std::move(asking);
    if (!installed)
        throw ClientError::thirdPartyAuth(QStringLiteral("手机暂未安装微信，请选择其他登录方式"));

    const QString state = randomState();
    Completer<QString> code;
    const std::weak_ptr<ThirdPartyAuthAttempt> weak = attempt;
    const QMetaObject::Connection subscription = connect(wechat.get(), &WechatAuthSdk::responded, attempt.get(),
        [code, weak, state](const WechatAuthResponse &response) mutable {
            // An answer whose state is absent or different is skipped without settling anything,
            // so the wait goes on for the matching one. Only the first matching answer counts.
            const auto current = weak.lock();
            if (code.isCompleted() || !current || !current->isActive() || !response.isAuthorization
                || response.state != state)
                return;
            // The error code decides first; a code of 0 with a missing or empty authorization code
            // still fails, with its own message.
            if (response.errorCode != 0)
                code.fail(ClientError::thirdPartyAuth(QStringLiteral("用户取消或微信授权失败")));
            else if (response.code && !response.code->isEmpty())
                code.complete(*response.code);
            else
                code.fail(ClientError::thirdPartyAuth(QStringLiteral("微信未返回授权码")));
        });
    // The SDK object outlives this flow, so the connection is dropped on every way out, exceptions
    // included.
    const auto unsubscribe = qScopeGuard([subscription] { QObject::disconnect(subscription); });
    // Waiting starts before the request goes out, so an answer that beats it is not lost.
    const Completer<QString> answer = attempt->race(code.future());
    // Watching begins just before the request that opens WeChat, so that the switch away from the
    // app is noticed. It also throws if the attempt has ended by now, before anything is sent.
    attempt->observeExternalApp();
    auto sending = attempt->wait(wechat->sendAuthRequest(QStringLiteral("snsapi_userinfo"), state));
    const bool sent = co_await std::move(sending);
    if (!sent)
        throw ClientError::thirdPartyAuth(QStringLiteral("无法唤起微信授权"));
    auto receiving = answer.future();
    const QString authorizationCode = co_await std::move(receiving);
    co_return codeCredential(kWeixin, authorizationCode);
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::authorizeDouyin(Attempt attempt)
{
    // There is no installed check as for WeChat, because DouyinAuthSdk has no such question; a
    // failed sendAuthRequest() shows the problem instead.
    const auto douyin = m_sdks.douyin;
    const QString state = randomState();
    Completer<QString> code;
    const std::weak_ptr<ThirdPartyAuthAttempt> weak = attempt;
    const QMetaObject::Connection subscription = connect(douyin.get(), &DouyinAuthSdk::responded, attempt.get(),
        [code, weak, state](const DouyinAuthResponse &response) mutable {
            const auto current = weak.lock();
            if (code.isCompleted() || !current || !current->isActive() || response.state != state)
                return;
            // One message covers both an error code and a missing authorization code.
            if (response.code == 0 && response.authCode && !response.authCode->isEmpty())
                code.complete(*response.authCode);
            else
                code.fail(ClientError::thirdPartyAuth(QStringLiteral("用户取消或抖音授权失败")));
        });
    const auto unsubscribe = qScopeGuard([subscription] { QObject::disconnect(subscription); });
    const Completer<QString> answer = attempt->race(code.future());
    std::exception_ptr failure;
    QString authorizationCode;
    // Only a PlatformChannelError is replaced by a readable message. Other failures, such as the
    // cancel reason or the one set by the answer handler, pass through unchanged.
    try {
        attempt->observeExternalApp();
        auto sending = attempt->wait(douyin->sendAuthRequest(QStringLiteral("user_info"), state));
        co_await std::move(sending);
        auto receiving = answer.future();
        authorizationCode = co_await std::move(receiving);
    } catch (const PlatformChannelError &) {
        failure = std::make_exception_ptr(ClientError::thirdPartyAuth(QStringLiteral("抖音授权失败，请稍后重试")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return codeCredential(kDouyin, authorizationCode);
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::authorizeApple(Attempt attempt)
{
    const auto apple = m_sdks.apple;
    const QString nonce = randomState();
    // Apple receives only the hash, while the credential carries the plain nonce, so whoever
    // checks the identity token can hash the nonce and compare.
    const QString hashedNonce = Crypto::sha256Hex(nonce.toUtf8());
    std::exception_ptr failure;
    AppleIdCredential credential;
    try {
        auto requesting = attempt->wait(apple->requestCredential(
            { QStringLiteral("email"), QStringLiteral("fullName") }, hashedNonce, randomState()));
        credential = co_await std::move(requesting);
    } catch (const ClientError &error) {
        const std::optional<AppleSignInFailure> reported = appleSignInFailureOf(error);
        QString message;
        // The fallback only gives the switch a value. An error with code 1 becomes the "cancelled"
        // message, but the attempt's own cancel reason has code 0, gives no reported failure and
        // is passed on as it is.
        switch (reported.value_or(AppleSignInFailure::authorization)) {
        case AppleSignInFailure::cancelled:
            message = QStringLiteral("已取消 Apple 登录");
            break;
        case AppleSignInFailure::authorization:
            message = QStringLiteral("Apple 授权失败，请稍后重试");
            break;
        case AppleSignInFailure::notSupported:
            message = QStringLiteral("当前设备不支持 Apple 登录");
            break;
        case AppleSignInFailure::credentials:
            message = QStringLiteral("Apple 未返回有效身份凭证");
            break;
        }
        failure = reported ? std::make_exception_ptr(ClientError::thirdPartyAuth(message)) : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // The SDK may leave the identity token out, but the credential needs it; this check also makes
    // the dereference below valid.
    if (!credential.identityToken || credential.identityToken->isEmpty())
        throw ClientError::thirdPartyAuth(QStringLiteral("Apple 未返回身份凭证"));
    co_return ThirdPartyCredential { kApple,
        { { QStringLiteral("platform"), QStringLiteral("ios") },
            { QStringLiteral("authorization_code"), credential.authorizationCode },
            { QStringLiteral("identity_token"), *credential.identityToken }, { QStringLiteral("nonce"), nonce } } };
}
