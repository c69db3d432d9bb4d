#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

struct CoboIdSettings;

// The signed-in user's own public ID: its settings and its change. The caller holds the ID rules; the repository
// sends what it is given. Failures are the network client's ApiException, passed on unchanged (business codes
// 40901 and 40904 are conflicts with another change).
class CoboIdRepository {
public:
    virtual ~CoboIdRepository() = default;

    // GET "/me/cobo-id".
    [[nodiscard]] virtual QCoro::Task<CoboIdSettings> fetch() = 0;
    // PUT "/me/cobo-id" with {"cobo_id", "expected_current_id"} exactly as given: the server refuses a change made
    // against an ID the user no longer has.
    [[nodiscard]] virtual QCoro::Task<CoboIdSettings> change(QString newId, QString expectedCurrentId) = 0;
};
