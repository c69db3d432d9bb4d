#include "api/client/api_decoders.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

const Json &ApiDecoders::object(const Json &value)
{
    if (!value.is_object())
        throw JsonFormatError("响应 data 必须是 JSON 对象");
    return value;
}

void ApiDecoders::requireArray(const Json &value)
{
    if (!value.is_array())
        throw JsonFormatError("响应 data 必须是 JSON 数组");
}

qint64 ApiDecoders::integer(const Json &value)
{
    // null's text form "null" does not parse, so none fails here too.
    const auto number = JsonRead::toInt(value);
    if (!number)
        throw JsonFormatError("响应 data 必须是整数");
    return *number;
}
