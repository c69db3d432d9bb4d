/*
 * Answers each sign-in call without contacting an outside app. The WeChat calls resolve to false,
 * while the Douyin and Apple calls end in an exception, their results having no value that says
 * no.
 */
#include "services/auth/unavailable_auth_sdks.h"

#include "platform/channels/platform_channel_error.h"

QCoro::Task<bool> UnavailableWechatAuthSdk::registerApp(QString)
{
    co_return false;
}

QCoro::Task<bool> UnavailableWechatAuthSdk::isInstalled()
{
    co_return false;
}

QCoro::Task<bool> UnavailableWechatAuthSdk::sendAuthRequest(QString, QString)
{
    co_return false;
}

QCoro::Task<void> UnavailableDouyinAuthSdk::registerApp(QString)
{
    throw PlatformChannelError(PlatformChannelError::Kind::missingHandler, QString(),
        QStringLiteral("the Douyin SDK is not configured on this platform"));
    // Never reached, but a co_return makes the function a coroutine, so the exception is kept in
    // the task and surfaces at the co_await rather than at the call.
    co_return;
}

QCoro::Task<void> UnavailableDouyinAuthSdk::sendAuthRequest(QString, QString)
{
    throw PlatformChannelError(PlatformChannelError::Kind::missingHandler, QString(),
        QStringLiteral("the Douyin SDK is not configured on this platform"));
    co_return;
}

QCoro::Task<AppleIdCredential> UnavailableAppleIdSignIn::requestCredential(QStringList, QString, QString)
{
    throw appleSignInError(
        AppleSignInFailure::notSupported, QStringLiteral("Apple ID sign-in is not configured on this platform"));
    co_return AppleIdCredential {};
}
