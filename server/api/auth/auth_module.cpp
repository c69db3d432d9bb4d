#include "api/auth/auth_module.h"

#include "api/auth/auth_services.h"
#include "api/auth/current_session_resource.h"
#include "api/auth/me_password_resource.h"
#include "api/auth/outside_account_resource.h"
#include "api/auth/password_reset_resource.h"
#include "api/auth/password_setup_resource.h"
#include "api/auth/registration_resource.h"
#include "api/auth/sign_in_resource.h"
#include "api/auth/sms_code_resource.h"
#include "api/auth/token_refresh_resource.h"

AuthModule::AuthModule() = default;
AuthModule::~AuthModule() = default;

void AuthModule::createSchema(ServerContext &context)
{
    m_services = std::make_unique<AuthServices>(context);
    // The consents table belongs to the legal family, set up before this one; the code table to its store.
    m_services->setups.createSchema();
}

void AuthModule::seed(ServerContext &, const Json &)
{
    // The sample world's accounts and their passwords are the accounts family's.
}

void AuthModule::registerRoutes(ServerContext &)
{
    SignInResource::registerRoutes(*m_services);
    SmsCodeResource::registerRoutes(*m_services);
    RegistrationResource::registerRoutes(*m_services);
    PasswordResetResource::registerRoutes(*m_services);
    PasswordSetupResource::registerRoutes(*m_services);
    MePasswordResource::registerRoutes(*m_services);
    OutsideAccountResource::registerRoutes(*m_services);
    TokenRefreshResource::registerRoutes(*m_services);
    CurrentSessionResource::registerRoutes(*m_services);
}
