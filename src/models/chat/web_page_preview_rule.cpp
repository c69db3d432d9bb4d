#include "models/chat/web_page_preview_rule.h"

#include <QRegularExpression>

bool canPreviewWebPage(const QUrl &uri)
{
    static const QRegularExpression actionSegment(
        QStringLiteral("(^|[/._-])(login|signin|signup|auth|oauth2?|callback|password|reset|payments?|pay|checkout|"
                       "activate|verify|confirm|unsubscribe|logout|delete|accept|invite)([/._-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tokenSegment(QStringLiteral("/[A-Za-z0-9_-]{32,}(/|$)"));
    if (uri.hasQuery() || uri.hasFragment())
        return false;
    // "$" of these patterns must not stop before a final line feed that a decoded "%0A" would put there.
    const QString path = uri.path(QUrl::FullyEncoded);
    return !actionSegment.match(path).hasMatch() && !tokenSegment.match(path).hasMatch();
}
