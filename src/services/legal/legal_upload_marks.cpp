/*
 * Keeps one preference boolean per proof, account and kind. Reading and writing build the key with
 * the same function, so a mark is found again only when all of its parts are identical.
 */
#include "services/legal/legal_upload_marks.h"

#include "platform/storage/preferences_store.h"
#include "utils/json_read.h"

namespace LegalUploadMarks {

QString key(const Json &proof, const QString &accountId, const QString &kind)
{
    return QStringLiteral("legal_uploaded_") + JsonRead::lenientString(proof, "environment") + QLatin1Char('_')
        + accountId + QLatin1Char('_') + JsonRead::lenientString(proof, "event_id") + QLatin1Char('_') + kind;
}

bool isUploaded(const PreferencesStore &preferences, const Json &proof, const QString &accountId, const QString &kind)
{
    // A mark that was never written reads as false.
    return preferences.getBool(key(proof, accountId, kind)).value_or(false);
}

bool markUploaded(PreferencesStore &preferences, const Json &proof, const QString &accountId, const QString &kind)
{
    return preferences.setBool(key(proof, accountId, kind), true);
}

} // namespace LegalUploadMarks
