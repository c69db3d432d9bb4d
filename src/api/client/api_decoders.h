#pragma once

#include "utils/json.h"

#include <QList>

#include <functional>

// The shared decoders of an envelope's "data". Each throws JsonFormatError with a fixed text, which NetworkClient
// turns into an invalidResponse ApiException; the texts are for logs only.
namespace ApiDecoders {

// The value itself when it is a JSON object.
[[nodiscard]] const Json &object(const Json &value);
// itemDecoder(object(element)) for each element of an array, in order.
template<typename T> [[nodiscard]] QList<T> list(const Json &value, const std::function<T(const Json &)> &itemDecoder);
// An integer; another number truncated toward zero; a value whose text form is a decimal integer.
[[nodiscard]] qint64 integer(const Json &value);

// Throws the list decoder's format error unless value is an array.
void requireArray(const Json &value);

} // namespace ApiDecoders

template<typename T> QList<T> ApiDecoders::list(const Json &value, const std::function<T(const Json &)> &itemDecoder)
{
    requireArray(value);
    QList<T> items;
    items.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value)
        items.append(itemDecoder(object(element)));
    return items;
}
