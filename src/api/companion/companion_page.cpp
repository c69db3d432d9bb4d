/*
 * Checks a page's list in one place, outside the template that reads its elements.
 */
#include "api/companion/companion_page.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

const Json &companionPageItems(const Json &json)
{
    const Json &items = JsonRead::fieldOrNull(json, "items");
    if (!items.is_array())
        throw JsonFormatError("服务列表格式异常");
    return items;
}
