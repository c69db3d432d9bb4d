/*
 * Checks that the certificates built into the program appear once each in the default TLS
 * configuration, even after two transports and a direct install.
 */
#include "platform/http/trusted_certificates.h"

#include "config/trusted_certificate.h"
#include "platform/http/http_transport.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

TEST(TrustedCertificatesTest, AnHttpTransportTrustsTheBuildsCertificateOnceHoweverManyOwnersAsk)
{
    const QList<QSslCertificate> builtIn = QSslCertificate::fromData(QByteArray(kBuildTrustedCertificate));
    HttpTransport first;
    HttpTransport second;
    TrustedCertificates::installBuiltIn();

    const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
    // With no built-in certificate this loop checks nothing, and the call below must return 0.
    for (const QSslCertificate &certificate : builtIn)
        EXPECT_EQ(trusted.count(certificate), 1) << certificate.subjectDisplayName().toStdString();
    // The result counts the built-in certificates, not newly added ones, so a repeated call
    // returns the same number.
    EXPECT_EQ(TrustedCertificates::installBuiltIn(), int(builtIn.size()));
}

} // namespace
