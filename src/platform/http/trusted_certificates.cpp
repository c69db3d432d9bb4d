#include "platform/http/trusted_certificates.h"

#include "config/trusted_certificate.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace TrustedCertificates {

int install(const QByteArray &pem)
{
    if (pem.trimmed().isEmpty())
        return 0;
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty())
        return 0;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return int(certificates.size());
}

int installBuiltIn()
{
    static const int installed = install(QByteArray(kBuildTrustedCertificate));
    return installed;
}

} // namespace TrustedCertificates
