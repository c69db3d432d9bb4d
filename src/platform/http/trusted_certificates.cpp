/*
 * Hands PEM certificates to the network module and answers 0 when the text is blank or no module
 * loads.
 */
#include "platform/http/trusted_certificates.h"

#include "config/trusted_certificate.h"
#include "platform/http/network_module.h"

namespace TrustedCertificates {

int install(const QByteArray &pem)
{
    if (pem.trimmed().isEmpty())
        return 0;
    network_module::NetworkModule *module = network_module::loadNetworkModule();
    return module ? module->addTrustedCertificates(pem) : 0;
}

int installBuiltIn()
{
    // The first answer is kept, a 0 included, so later calls do not try again.
    static const int installed = install(QByteArray(kBuildTrustedCertificate));
    return installed;
}

} // namespace TrustedCertificates
