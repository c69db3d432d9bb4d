#pragma once

#include "core/json.h"

#include <QString>

class Database;

// The consents an account gave, as the proofs that came with them: at sign-in and registration, by the
// client's consent uploads, and for remote updates of a scope. One record per account, event and purpose: a
// proof sent again (the client repeats an upload with the same event id) changes nothing.
class LegalConsentStore final {
public:
    explicit LegalConsentStore(Database &db);

    void createSchema();
    // Records the proof (already checked) for the user; answers whether it was new.
    bool record(qint64 userId, const QString &purpose, const Json &proof);
    // The user's records newest first, those with an id below `before` (0: from the newest), at most `limit`:
    // {"items": [{"accepted_at","documents","purpose"}...], "next_cursor": "" or the id to continue before}.
    [[nodiscard]] Json page(qint64 userId, qint64 before, int limit) const;

private:
    Database &m_db;
};
