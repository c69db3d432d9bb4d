#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

// The server's JSON value: keeps the order keys were written in and tells 3 from 3.0, as the client compares.
using Json = nlohmann::ordered_json;

namespace json {

// Arrays and objects nested deeper than this are refused: copying or printing a value recurses once per level,
// so a few kilobytes of "[[[[" would otherwise run the server out of stack.
inline constexpr int kMaxDepth = 64;

[[nodiscard]] inline std::string utf8(const QString &text) { return text.toStdString(); }
[[nodiscard]] inline QString text(const std::string &text) { return QString::fromStdString(text); }
[[nodiscard]] inline QByteArray bytes(const Json &value) { return QByteArray::fromStdString(value.dump()); }

// Parses a document; nullopt when it is not JSON or nests deeper than kMaxDepth. Never throws. Every document
// the server reads goes through here.
[[nodiscard]] std::optional<Json> parse(const QByteArray &bytes);

// A JSON integer that fits in 64 signed bits; nullopt for anything else (an unsigned value past 2^63-1, a
// fraction, a text).
[[nodiscard]] std::optional<qint64> exactInteger(const Json &value);

// The text at key when it is a string, else nullopt.
[[nodiscard]] std::optional<QString> string(const Json &object, const char *key);
// The integer at key: an integer, a whole number, or a decimal text, within 64 signed bits; else nullopt.
[[nodiscard]] std::optional<qint64> integer(const Json &object, const char *key);
// The flag at key: true/false, 1/0, or the texts "true"/"false"; else nullopt.
[[nodiscard]] std::optional<bool> boolean(const Json &object, const char *key);

} // namespace json
