#pragma once

#include <QByteArray>

// Certificates the client trusts besides the system's: the one a build names at build time (the developer
// build's local platform, a self-signed certificate for 127.0.0.1). A packaged build names none.
namespace TrustedCertificates {

// Adds the PEM certificates to the default TLS configuration of every connection the process opens (HTTP,
// pictures, the chat socket). Call at start-up, before the first connection. Answers how many were added.
int install(const QByteArray &pem);
// install() of the build's own certificate; 0 when the build names none.
int installBuiltIn();

} // namespace TrustedCertificates
