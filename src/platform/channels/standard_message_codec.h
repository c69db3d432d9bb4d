#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The platform's standard binary message encoding: a type byte per value, little-endian numbers, sizes in one,
// three or five bytes, 8-byte alignment for doubles (relative to the start of the message). JSON values map on
// it as null, booleans, 32/64-bit integers, doubles, UTF-8 texts, byte arrays (Json binary), lists and maps with
// text keys; typed numeric lists decode to lists.
class StandardMessageCodec final {
public:
    [[nodiscard]] static QByteArray encode(const Json &value);
    // None unless the bytes hold exactly one value this mapping can represent.
    [[nodiscard]] static std::optional<Json> decode(QByteArrayView bytes);

    static void writeValue(QByteArray &buffer, const Json &value);

    // Reads values one after the other from one message; every read checks the bounds first.
    class Reader final {
    public:
        explicit Reader(QByteArrayView bytes)
            : m_bytes(bytes)
        {
        }

        [[nodiscard]] std::optional<Json> readValue();
        [[nodiscard]] std::optional<quint8> readByte();
        [[nodiscard]] bool atEnd() const { return m_position == m_bytes.size(); }

    private:
        [[nodiscard]] std::optional<quint32> readSize();
        [[nodiscard]] bool skipPadding(int alignment);
        [[nodiscard]] std::optional<QByteArrayView> take(qint64 count);
        template<typename T>
        [[nodiscard]] std::optional<T> readNumber();
        template<typename T>
        [[nodiscard]] std::optional<Json> readNumberList(int alignment);

        QByteArrayView m_bytes;
        qsizetype m_position = 0;
    };
};
