#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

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

// The typed failures of an Apple ID credential request.
class AppleSignInError final : public std::runtime_error {
public:
    enum class Kind { cancelled, authorization, notSupported, credentials };

    AppleSignInError(Kind kind, const std::string &what)
        : std::runtime_error(what)
        , m_kind(kind)
    {
    }

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class AppleIdSignIn : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] virtual QCoro::Task<AppleIdCredential> requestCredential(
        QStringList scopes, QString hashedNonce, QString state) = 0;
};
