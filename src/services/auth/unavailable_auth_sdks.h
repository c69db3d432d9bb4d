/*
 * Implements the three sign-in interfaces with no state and no SDK behind them, so a caller can
 * hold and call them like working adapters and meets the refusal only when it awaits the result.
 */
#pragma once

#include "services/auth/third_party_auth_sdks.h"

// The desktop build's SDK adapters: no outside sign-in SDK exists here, so each reports that it is not configured.

class UnavailableWechatAuthSdk final : public WechatAuthSdk {
    Q_OBJECT

public:
    using WechatAuthSdk::WechatAuthSdk;
    // Refuses with false; the Douyin counterpart has no bool to return and throws.
    [[nodiscard]] QCoro::Task<bool> registerApp(QString appId) override;
    [[nodiscard]] QCoro::Task<bool> isInstalled() override;
    [[nodiscard]] QCoro::Task<bool> sendAuthRequest(QString scope, QString state) override;
};

class UnavailableDouyinAuthSdk final : public DouyinAuthSdk {
    Q_OBJECT

public:
    using DouyinAuthSdk::DouyinAuthSdk;
    // Fails with a missingHandler PlatformChannelError once awaited.
    [[nodiscard]] QCoro::Task<void> registerApp(QString clientKey) override;
    [[nodiscard]] QCoro::Task<void> sendAuthRequest(QString scope, QString state) override;
};

class UnavailableAppleIdSignIn final : public AppleIdSignIn {
    Q_OBJECT

public:
    using AppleIdSignIn::AppleIdSignIn;
    // Fails with AppleSignInFailure::notSupported, whatever the arguments.
    [[nodiscard]] QCoro::Task<AppleIdCredential> requestCredential(
        QStringList scopes, QString hashedNonce, QString state) override;
};
