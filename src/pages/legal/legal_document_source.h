#pragma once

#include "models/legal/legal_document_read_scope.h"
#include "models/legal/legal_document_type.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class LegalRuntime;

// Where LegalDocumentPage gets its text: the verified text of the newest remote update (latest), of the
// "bootstrap" update (authentication) or the text consented to at start-up (login), through the given runtime.
namespace LegalDocumentSource {
[[nodiscard]] QCoro::Task<QString> load(
    std::shared_ptr<LegalRuntime> legal, LegalDocumentType type, LegalDocumentReadScope scope);
}
