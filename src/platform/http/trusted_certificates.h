#pragma once

#include <QByteArray>

// Certificates the client trusts besides the system's: the one a build names at build time (the developer
// build's local platform, a self-signed certificate for 127.0.0.1). A packaged build names none.
namespace TrustedCertificates {

// Adds the PEM certificates to the default TLS configuration of every connection the process opens (HTTP,
// pictures, the chat socket), from then on. Answers how many were added.
int install(const QByteArray &pem);
// install() of the build's own certificate, once per process; answers how many that added (0 when the build
// names none). Every owner of connections calls it before its first one rather than start-up: reading a
// certificate loads the network module, the TLS backends and OpenSSL, which the first window does not need.
int installBuiltIn();

} // namespace TrustedCertificates
