#pragma once

#include "utils/client_error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The outside sign-in SDKs as this client reaches them: only what is sent to each and what comes back. A platform
// adapter implements each; the desktop build has none and uses the unavailable ones.

struct WechatAuthResponse final {
    // False for WeChat answers that are not authorization answers (shares, payments).
    bool isAuthorization = true;
    int errorCode = 0;
    std::optional<QString> state;
    std::optional<QString> code;
};

class WechatAuthSdk : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // False when WeChat refused the registration.
    [[nodiscard]] virtual QCoro::Task<bool> registerApp(QString appId) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> isInstalled() = 0;
    // False when the request could not be handed to WeChat.
    [[nodiscard]] virtual QCoro::Task<bool> sendAuthRequest(QString scope, QString state) = 0;

Q_SIGNALS:
    void responded(const WechatAuthResponse &response);
};

struct DouyinAuthResponse final {
    int code = 0;
    std::optional<QString> state;
    std::optional<QString> authCode;
};

class DouyinAuthSdk : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Fail with a PlatformChannelError when the SDK refuses on the platform side (or none is there), or another
    // error.
    [[nodiscard]] virtual QCoro::Task<void> registerApp(QString clientKey) = 0;
    [[nodiscard]] virtual QCoro::Task<void> sendAuthRequest(QString scope, QString state) = 0;

Q_SIGNALS:
    void responded(const DouyinAuthResponse &response);
};

struct AppleIdCredential final {
    QString authorizationCode;
    std::optional<QString> identityToken;
};

// The failures of an Apple ID credential request: ThirdPartyAuth ClientErrors (not user-facing) whose code() is
// the failure, so they never read as the user-facing ones of that domain, whose code is 0.
enum class AppleSignInFailure : qint64 { cancelled = 1, authorization, notSupported, credentials };
[[nodiscard]] inline ClientError appleSignInError(AppleSignInFailure failure, const QString &what)
{
    return ClientError(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State, what, false)
        .withCode(qint64(failure));
}
// The failure an Apple ID credential request reported, none for any other error.
[[nodiscard]] inline std::optional<AppleSignInFailure> appleSignInFailureOf(const ClientError &error)
{
    const qint64 code = error.code();
    if (error.domain() != ClientError::Domain::ThirdPartyAuth || code < qint64(AppleSignInFailure::cancelled)
        || code > qint64(AppleSignInFailure::credentials))
        return std::nullopt;
    return AppleSignInFailure(code);
}

class AppleIdSignIn : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] virtual QCoro::Task<AppleIdCredential> requestCredential(
        QStringList scopes, QString hashedNonce, QString state) = 0;
};
