/*
 * Converts JSON values to and from a tagged binary form. Every value starts with a type byte;
 * strings, byte arrays, lists and maps follow it with a size, and containers then hold further
 * values written and read by recursion. Encoding appends to one growing buffer, while decoding
 * moves a single position through a view of the input, and a failed read anywhere makes the whole
 * decode return nothing. Writer and reader must agree on tags, size forms and padding, so a change
 * to one side needs the same change to the other.
 */
#include "platform/channels/standard_message_codec.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// These values are the bytes on the wire and must not be renumbered. The typed number lists are
// only read: writeValue stores every array as kList, so a decoded kInt32List is encoded again as a
// general list. A tag without an entry, such as 5, fails in readValue.
enum Type : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

template<typename T>
void appendLittleEndian(QByteArray &buffer, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    buffer.append(bytes, qsizetype(sizeof(T)));
}

void appendDouble(QByteArray &buffer, double value)
{
    // The bit pattern is copied into an integer so that the byte order can be fixed without
    // converting the number itself.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(buffer, bits);
}

void writeSize(QByteArray &buffer, quint64 size)
{
    // Sizes below 254 take one byte; 254 and 255 are markers for the longer forms. For example,
    // 253 is the single byte 253, 300 becomes 254, 44, 1, and 70000 becomes 255, 112, 17, 1, 0.
    if (size < 254) {
        buffer.append(char(size));
    } else if (size <= 0xffff) {
        buffer.append(char(254));
        appendLittleEndian(buffer, quint16(size));
    } else {
        buffer.append(char(255));
        appendLittleEndian(buffer, quint32(size));
    }
}

void align(QByteArray &buffer, int alignment)
{
    // Padding counts from the start of the buffer, not of the value. A float that opens the buffer
    // has its tag at offset 0, so 7 zero bytes follow and the number starts at offset 8.
    const qsizetype remainder = buffer.size() % alignment;
    if (remainder != 0)
        buffer.append(alignment - remainder, '\0');
}

void writeInteger(QByteArray &buffer, std::int64_t value)
{
    // The narrowest form that holds the value is chosen: 5 takes a tag and 4 bytes, 3000000000 a
    // tag and 8 bytes. Both read back as the same JSON integer type.
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        buffer.append(char(kInt32));
        appendLittleEndian(buffer, qint32(value));
    } else {
        buffer.append(char(kInt64));
        appendLittleEndian(buffer, qint64(value));
    }
}

void writeBytes(QByteArray &buffer, Type type, const char *data, std::size_t size)
{
    buffer.append(char(type));
    writeSize(buffer, size);
    buffer.append(data, qsizetype(size));
}

} // namespace

QByteArray StandardMessageCodec::encode(const Json &value)
{
    QByteArray buffer;
    writeValue(buffer, value);
    return buffer;
}

std::optional<Json> StandardMessageCodec::decode(QByteArrayView bytes)
{
    Reader reader(bytes);
    std::optional<Json> value = reader.readValue();
    // Leftover bytes are an error too, so a valid value followed by anything else is rejected.
    if (!value || !reader.atEnd())
        return std::nullopt;
    return value;
}

void StandardMessageCodec::writeValue(QByteArray &buffer, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        buffer.append(char(value.get<bool>() ? kTrue : kFalse));
        return;
    case Json::value_t::number_integer:
        writeInteger(buffer, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // The format's widest integer is signed 64-bit. An unsigned value from 9223372036854775808
        // upwards is therefore written as a float, which may round it.
        if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            writeInteger(buffer, std::int64_t(number));
        else
            writeValue(buffer, Json(double(number)));
        return;
    }
    case Json::value_t::number_float:
        buffer.append(char(kFloat64));
        // The tag has to be in the buffer before aligning, because the reader skips the padding
        // after it has read the tag.
        align(buffer, 8);
        appendDouble(buffer, value.get<double>());
        return;
    case Json::value_t::string: {
        const auto &text = value.get_ref<const std::string &>();
        writeBytes(buffer, kString, text.data(), text.size());
        return;
    }
    case Json::value_t::binary: {
        const auto &bytes = value.get_binary();
        writeBytes(buffer, kUint8List, reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return;
    }
    case Json::value_t::array:
        buffer.append(char(kList));
        writeSize(buffer, value.size());
        for (const Json &element : value)
            writeValue(buffer, element);
        return;
    case Json::value_t::object:
        buffer.append(char(kMap));
        writeSize(buffer, value.size());
        for (const auto &[key, element] : value.items()) {
            // Keys are written as complete string values with their own tag, since the reader runs
            // readValue for keys as well.
            writeBytes(buffer, kString, key.data(), key.size());
            writeValue(buffer, element);
        }
        return;
    case Json::value_t::null:
    case Json::value_t::discarded:
        break;
    }
    buffer.append(char(kNull));
}

std::optional<quint8> StandardMessageCodec::Reader::readByte()
{
    const auto bytes = take(1);
    if (!bytes)
        return std::nullopt;
    return quint8(bytes->at(0));
}

std::optional<QByteArrayView> StandardMessageCodec::Reader::take(qint64 count)
{
    // Comparing with the bytes that remain avoids a sum that could overflow. The position moves
    // only on success, and the returned view points into the input without copying it.
    if (count < 0 || count > m_bytes.size() - m_position)
        return std::nullopt;
    const QByteArrayView bytes = m_bytes.sliced(m_position, qsizetype(count));
    m_position += qsizetype(count);
    return bytes;
}

template<typename T>
std::optional<T> StandardMessageCodec::Reader::readNumber()
{
    const auto bytes = take(sizeof(T));
    if (!bytes)
        return std::nullopt;
    // Floating-point numbers are read as an integer of the same width and then copied bit by bit,
    // the reverse of appendDouble.
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        using Bits = std::conditional_t<std::is_same_v<T, double>, quint64, quint32>;
        const Bits bits = qFromLittleEndian<Bits>(bytes->data());
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    } else {
        return qFromLittleEndian<T>(bytes->data());
    }
}

std::optional<quint32> StandardMessageCodec::Reader::readSize()
{
    const auto first = readByte();
    if (!first)
        return std::nullopt;
    if (*first < 254)
        return *first;
    // Marker 254 announces a 16-bit size; the one value left after both tests, 255, announces a
    // 32-bit size.
    if (*first == 254) {
        const auto size = readNumber<quint16>();
        return size ? std::optional<quint32>(*size) : std::nullopt;
    }
    return readNumber<quint32>();
}

bool StandardMessageCodec::Reader::skipPadding(int alignment)
{
    // Mirrors align: at position 1 with alignment 8 it skips 7 bytes, and at position 8 none. The
    // content of the padding is not checked.
    const qsizetype remainder = m_position % alignment;
    return remainder == 0 || take(alignment - remainder).has_value();
}

template<typename T>
std::optional<Json> StandardMessageCodec::Reader::readNumberList(int alignment)
{
    const auto size = readSize();
    // The order matters: the size comes before the padding, and the remaining length is measured
    // after it. The product is formed in 64 bits, as 4294967295 elements of 8 bytes would not fit
    // in 32. Because the whole list is known to be present, the loop can dereference each number
    // unchecked.
    if (!size || !skipPadding(alignment) || qint64(*size) * qint64(sizeof(T)) > m_bytes.size() - m_position)
        return std::nullopt;
    Json list = Json::array();
    for (quint32 index = 0; index < *size; ++index)
        list.push_back(*readNumber<T>());
    return list;
}

std::optional<Json> StandardMessageCodec::Reader::readValue()
{
    const auto type = readByte();
    if (!type)
        return std::nullopt;
    switch (*type) {
    case kNull:
        return Json(nullptr);
    case kTrue:
        return Json(true);
    case kFalse:
        return Json(false);
    case kInt32: {
        const auto number = readNumber<qint32>();
        return number ? std::optional<Json>(std::int64_t(*number)) : std::nullopt;
    }
    case kInt64: {
        const auto number = readNumber<qint64>();
        return number ? std::optional<Json>(std::int64_t(*number)) : std::nullopt;
    }
    case kFloat64: {
        if (!skipPadding(8))
            return std::nullopt;
        const auto number = readNumber<double>();
        return number ? std::optional<Json>(*number) : std::nullopt;
    }
    case kString:
    case kUint8List: {
        const auto size = readSize();
        // A size larger than the remaining input fails in take, before any memory is reserved for
        // the copy.
        const auto bytes = size ? take(*size) : std::nullopt;
        if (!bytes)
            return std::nullopt;
        if (*type == kString)
            return Json(std::string(bytes->data(), std::size_t(bytes->size())));
        return Json::binary(Json::binary_t::container_type(bytes->begin(), bytes->end()));
    }
    case kInt32List:
        return readNumberList<qint32>(4);
    case kInt64List:
        return readNumberList<qint64>(8);
    case kFloat32List:
        return readNumberList<float>(4);
    case kFloat64List:
        return readNumberList<double>(8);
    case kList: {
        const auto size = readSize();
        if (!size)
            return std::nullopt;
        Json list = Json::array();
        // The declared count is not used to reserve space. Each element needs at least its tag
        // byte, so an exaggerated count ends at the first read past the input.
        for (quint32 index = 0; index < *size; ++index) {
            std::optional<Json> element = readValue();
            if (!element)
                return std::nullopt;
            list.push_back(std::move(*element));
        }
        return list;
    }
    case kMap: {
        const auto size = readSize();
        if (!size)
            return std::nullopt;
        Json map = Json::object();
        for (quint32 index = 0; index < *size; ++index) {
            std::optional<Json> key = readValue();
            // JSON objects allow only text keys, so a map with a number or null as key fails the
            // whole decode.
            if (!key || !key->is_string())
                return std::nullopt;
            std::optional<Json> element = readValue();
            if (!element)
                return std::nullopt;
            // When a key occurs twice, the later value replaces the earlier one.
            map[key->get<std::string>()] = std::move(*element);
        }
        return map;
    }
    default:
        return std::nullopt;
    }
}
