/*
 * Stores a request body in a variant and derives its kind from whichever alternative is held.
 */
#include "platform/http/request_body.h"

RequestBody::RequestBody(Json json)
{
    if (!json.is_null())
        m_value = std::move(json);
}

RequestBody::RequestBody(FormData form)
    : m_value(std::move(form))
{
}

RequestBody RequestBody::raw(QByteArray bytes, QString contentType)
{
    RequestBody body;
    body.m_value = Raw { std::move(bytes), std::move(contentType) };
    return body;
}

RequestBody::Kind RequestBody::kind() const
{
    // These numbers follow the order of m_value's alternatives, so reordering the variant means
    // changing them too; index 0 is the empty state.
    switch (m_value.index()) {
    case 1:
        return Kind::json;
    case 2:
        return Kind::raw;
    case 3:
        return Kind::form;
    default:
        return Kind::none;
    }
}
