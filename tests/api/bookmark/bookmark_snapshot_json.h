/*
 * Builds the JSON of a bookmark group snapshot whose totals, limit and editable ids agree with one
 * another, so a test can break one field and know that this field caused the failure.
 */
#pragma once

#include "utils/json.h"

#include <QtGlobal>

#include <string>

namespace testsupport {

// A consistent snapshot reply of count groups "g1".."gN", each editable unless the account must choose.
inline Json bookmarkSnapshotJson(int count, bool member = true, qint64 revision = 1)
{
    // A non-member with 5 groups is over the limit of 3, so g1 to g3 stay editable, g4 and g5 do
    // not, and reordering is off.
    const bool choose = !member && count > 3;
    Json groups = Json::array();
    Json editable = Json::array();
    for (int i = 1; i <= count; ++i) {
        const std::string id = "g" + std::to_string(i);
        const bool isEditable = !choose || i <= 3;
        groups.push_back({ { "id", id }, { "name", "分组" + std::to_string(i) }, { "editable", isEditable },
            { "count", i } });
        if (isEditable)
            editable.push_back(id);
    }
    return Json {
        { "revision", revision },
        { "member_active", member },
        { "group_limit", member ? 20 : 3 },
        { "needs_editable_selection", choose },
        { "can_reorder", !choose },
        { "total_count", count },
        { "groups", groups },
        { "editable_group_ids", editable },
        { "management_notice", nullptr },
        { "ungrouped_count", 4 },
    };
}

} // namespace testsupport
