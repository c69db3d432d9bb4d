#pragma once

#include "core/json.h"
#include "core/sms_delivery.h"
#include "support/platform_harness.h"

#include <QHash>
#include <QString>

namespace servertest {

// Catches the codes the platform sends while it lives (instead of printing them), by phone and scene.
class SmsInbox final {
public:
    SmsInbox()
    {
        m_previous = smsDelivery::setSink([this](const QString &phone, const QString &scene, const QString &code) {
            m_codes.insert(phone + QLatin1Char('|') + scene, code);
            ++m_count;
        });
    }
    ~SmsInbox() { smsDelivery::setSink(std::move(m_previous)); }
    SmsInbox(const SmsInbox &) = delete;
    SmsInbox &operator=(const SmsInbox &) = delete;

    [[nodiscard]] QString code(const QString &phone, const QString &scene) const
    {
        return m_codes.value(phone + QLatin1Char('|') + scene);
    }
    [[nodiscard]] int count() const { return m_count; }

private:
    smsDelivery::Sink m_previous;
    QHash<QString, QString> m_codes;
    int m_count = 0;
};

inline constexpr const char *kSamplePassword = "marovane123";

// The consent proof of the shipped legal release, as a client that accepted it sends it.
inline Json legalProof(const char *eventId = "6f1c2a9e-3b4d-4c5e-8f70-112233445566")
{
    return Json{{"event_id", eventId}, {"release_id", "legal-20250301"}, {"environment", "prod"}, {"accepted", true},
        {"documents", Json::array({
                          Json{{"type", "user_agreement"}, {"revision", "user-agreement-20250301"},
                              {"sha256", "3ea668ab2b64338235225a94fa5b5f62dd2da36b370054070b98fdbb24c7fb30"}},
                          Json{{"type", "privacy_policy"}, {"revision", "privacy-policy-20250301"},
                              {"sha256", "7e28589e82e9fa0fedf9114c578ed7b28bca0d02bc15b0e42570c2c64e16760c"}},
                      })}};
}

inline Json loginConsents()
{
    return Json::array({Json{{"document_type", "user_agreement"}, {"document_version", "user-agreement-20250301"}, {"accepted", true}},
        Json{{"document_type", "privacy_policy"}, {"document_version", "privacy-policy-20250301"}, {"accepted", true}}});
}

// The body of a consent-bearing request: {"legal_proof", "auth"}.
inline Json consentBearing(Json auth, bool withConsents = true)
{
    if (withConsents)
        auth["consents"] = loginConsents();
    return Json{{"legal_proof", legalProof()}, {"auth", std::move(auth)}};
}

inline Json passwordSignInBody(const char *phone, const char *password = kSamplePassword)
{
    return Json{{"auth_request_id", "req-1"}, {"login_type", "password"}, {"phone_country_code", "+86"}, {"phone", phone},
        {"password", password}};
}

// Signs a phone in by password (current-page form) and answers the session data.
inline Json signIn(PlatformHarness &harness, const char *phone, const char *password = kSamplePassword)
{
    return harness.call("POST", QStringLiteral("/api/v1/auth/sessions"), passwordSignInBody(phone, password)).data();
}

inline QString accessTokenOf(const Json &session)
{
    return json::string(session, "access_token").value_or(QString());
}

// Registers a new phone through an SMS code and the consent-bearing registration; answers the session data.
inline Json registerPhone(PlatformHarness &harness, SmsInbox &inbox, const char *phone, const char *password = "newpass123")
{
    harness.call("POST", QStringLiteral("/api/v1/auth/sms-codes"),
        Json{{"phone_country_code", "+86"}, {"phone", phone}, {"scene", "sign_up"}});
    const QString code = inbox.code(QString::fromLatin1(phone), QStringLiteral("sign_up"));
    return harness
        .call("POST", QStringLiteral("/api/v2/auth/registrations"),
            consentBearing(Json{{"auth_request_id", "reg-1"}, {"phone_country_code", "+86"}, {"phone", phone},
                {"sms_code", json::utf8(code)}, {"password", password}}))
        .data();
}

} // namespace servertest
