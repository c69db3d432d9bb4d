#pragma once

#include "platform/http/http_error.h"

#include <QNetworkReply>

// How a failed QNetworkReply becomes an HttpErrorKind. Aborts the client starts itself (time-outs, cancel
// tokens, close) are classified where they happen and never reach this table.
//
//   QNetworkReply::NetworkError                                      HttpErrorKind
//   ConnectionRefused, RemoteHostClosed, HostNotFound,               connectionError
//   TemporaryNetworkFailure, NetworkSessionFailed,
//   BackgroundRequestNotAllowed, UnknownNetwork, Proxy{ConnectionRefused,
//   ConnectionClosed, NotFound}
//   Timeout, ProxyTimeout (the system's own time-out)                connectionTimeout before the request went
//                                                                    out, receiveTimeout after
//   SslHandshakeFailed                                               badCertificate
//   OperationCanceled (an abort from elsewhere)                      cancel
//   TooManyRedirects, InsecureRedirect                               badResponse (with the last response
//                                                                    when a status was received)
//   any other (protocol, proxy authentication, re-send, unknown)     unknown
//
// Replies that carry an HTTP status and one of the content, protocol-operation or server errors (Qt's names
// for 4xx and 5xx) are responses, not failures: see isHttpStatusError.
class NetworkErrorClassifier final {
public:
    [[nodiscard]] static HttpErrorKind classify(QNetworkReply::NetworkError error, bool requestWentOut);
    // True for the errors Qt raises for an answer whose status is 4xx or 5xx.
    [[nodiscard]] static bool isHttpStatusError(QNetworkReply::NetworkError error);
};
