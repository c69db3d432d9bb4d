#pragma once

#include "e2e/app_journey_test.h"
#include "platform/http/trusted_certificates.h"
#include "support/local_platform_process.h"

namespace e2e {

// The documented accounts of the local platform's sample world.
inline const QString kFirstPhone = QStringLiteral("13800000001");
inline const QString kSecondPhone = QStringLiteral("13800000002");
inline const QString kSamplePassword = QStringLiteral("marovane123");

// The real app against the local platform of this build, started as a process of its own for the test on a fresh
// copy of the sample world: every request and chat message goes to a server that keeps state.
class PlatformJourneyTest : public AppJourneyDriver {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(platform.start()) << platform.error().toStdString();
        TrustedCertificates::install(testsupport::LocalPlatformProcess::certificatePem());
        AppConfig::overrideCurrent(platformConfig());
    }

    [[nodiscard]] AppConfig platformConfig() const
    {
        AppConfig config;
        config.apiOrigin = platform.origin();
        config.webOrigin = platform.origin();
        config.environment = QStringLiteral("prod");
        config.channel = QStringLiteral("prod");
        config.version = QStringLiteral("1.0.0");
        config.platform = QStringLiteral("windows");
        config.networkTimeout = 15000;
        config.imEndpoint = platform.chatEndpoint();
        return config;
    }

    testsupport::LocalPlatformProcess platform;
};

} // namespace e2e
