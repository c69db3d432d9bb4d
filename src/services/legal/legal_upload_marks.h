#pragma once

#include "utils/json.h"

#include <QString>

class PreferencesStore;

// Upload marks: the preferences boolean "legal_uploaded_" + environment + "_" + account id + "_" + event id +
// "_" + kind, set once the server confirmed a proof for an account ("base" for the base proof, the scope for an
// update proof). A marked proof is never sent again for that account; nothing removes a mark.
namespace LegalUploadMarks {

[[nodiscard]] QString key(const Json &proof, const QString &accountId, const QString &kind);
[[nodiscard]] bool isUploaded(const PreferencesStore &preferences, const Json &proof, const QString &accountId,
    const QString &kind);
// False when the store could not keep the mark (the proof is then sent again next time).
bool markUploaded(PreferencesStore &preferences, const Json &proof, const QString &accountId, const QString &kind);

} // namespace LegalUploadMarks
