/*
 * Prepares the typed text once with query() and tests recipients against it with matches(), which
 * lower-cases only the recipient's side and so needs a query that is already lower-cased.
 */
#include "viewmodels/share/share_recipient_search.h"

#include "utils/text.h"

namespace ShareRecipientSearch {

QString query(const QString &typed)
{
    return Text::trim(typed).toLower();
}

bool matches(const ChatShareRecipient &recipient, const QString &query)
{
    if (query.isEmpty())
        return true;
    const QString text = recipient.title + QLatin1Char(' ') + recipient.searchText;
    return text.toLower().contains(query);
}

} // namespace ShareRecipientSearch
