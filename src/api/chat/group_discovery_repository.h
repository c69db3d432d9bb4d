#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct ChatGroupDetail;
struct ChatGroupSummary;

// Finding a group by its group code, and the switch that lets a group be found that way.
class GroupDiscoveryRepository {
public:
    virtual ~GroupDiscoveryRepository() = default;

    // None when no group has the code; more than one answer, or "items" that is not a list, fails. The code is sent
    // unchanged.
    [[nodiscard]] virtual QCoro::Task<std::optional<ChatGroupSummary>> search(QString groupCode) = 0;
    // Sends the detail's version as bare If-Match text; answers the changed group.
    [[nodiscard]] virtual QCoro::Task<ChatGroupDetail> update(ChatGroupDetail detail, bool enabled) = 0;
};
