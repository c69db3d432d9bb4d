#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The exact document text a consent record names, fetched from the public legal web address (a client of
// its own: no app headers, no token, 15 s time-outs, no redirects) and given only when its SHA-256 equals the
// record's digest. Throws ClientError::legalFormat "Invalid historical document" (nothing is sent) or "Historical
// document hash mismatch", or the HTTP failure as it came.
[[nodiscard]] QCoro::Task<QString> loadHistoricalLegalDocument(Json document, QString webOrigin);
[[nodiscard]] QCoro::Task<QString> loadHistoricalLegalDocument(Json document);
