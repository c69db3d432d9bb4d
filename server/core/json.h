#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

// The server's JSON value: keeps the order keys were written in and tells 3 from 3.0, as the client compares.
using Json = nlohmann::ordered_json;

namespace json {

[[nodiscard]] inline std::string utf8(const QString &text) { return text.toStdString(); }
[[nodiscard]] inline QString text(const std::string &text) { return QString::fromStdString(text); }
[[nodiscard]] inline QByteArray bytes(const Json &value) { return QByteArray::fromStdString(value.dump()); }

// Parses a document; nullopt when it is not JSON. Never throws.
[[nodiscard]] std::optional<Json> parse(const QByteArray &bytes);

// The text at key when it is a string, else nullopt.
[[nodiscard]] std::optional<QString> string(const Json &object, const char *key);
// The integer at key: an integer, a whole number, or a decimal text; else nullopt.
[[nodiscard]] std::optional<qint64> integer(const Json &object, const char *key);
// The flag at key: true/false, 1/0, or the texts "true"/"false"; else nullopt.
[[nodiscard]] std::optional<bool> boolean(const Json &object, const char *key);

} // namespace json
