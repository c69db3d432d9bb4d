/*
 * Sorts Qt's network error codes two ways: into the client's failure kinds, and into codes that
 * stand for an HTTP answer. Both functions depend on their arguments alone. classify() gives
 * unknown for a content error such as ContentNotFoundError, so a status error has to be recognised
 * with isHttpStatusError() rather than read from the kind.
 */
#include "platform/http/network_error_classifier.h"

HttpErrorKind NetworkErrorClassifier::classify(QNetworkReply::NetworkError error, bool requestWentOut)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpErrorKind::connectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return requestWentOut ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::cancel;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HttpErrorKind::badResponse;
    default:
        return HttpErrorKind::unknown;
    }
}

bool NetworkErrorClassifier::isHttpStatusError(QNetworkReply::NetworkError error)
{
    // This code lies inside the content range tested below, but it reports a body that could not
    // be sent again, not a 4xx status.
    if (error == QNetworkReply::ContentReSendError)
        return false;
    // Qt numbers these errors in blocks, so two ranges cover most of them;
    // ProtocolInvalidOperationError, raised for a 400, lies outside both and is named by itself.
    const int code = int(error);
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}
