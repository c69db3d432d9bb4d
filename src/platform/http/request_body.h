#pragma once

#include "platform/http/form_data.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <variant>

// The body of a request: nothing, a JSON value, raw bytes with their content type, or a multi-section form.
class RequestBody final {
public:
    enum class Kind { none, json, raw, form };

    struct Raw {
        QByteArray bytes;
        QString contentType;
    };

    RequestBody() = default;
    // Implicit so a JSON value or a form can be passed where a body is expected. A JSON null is no body,
    // as an absent "data" means none.
    RequestBody(Json json);
    RequestBody(FormData form);

    [[nodiscard]] static RequestBody raw(QByteArray bytes, QString contentType = QString());

    [[nodiscard]] Kind kind() const;
    [[nodiscard]] bool isNone() const { return kind() == Kind::none; }
    // Each accessor is valid only for its kind.
    [[nodiscard]] const Json &json() const { return std::get<Json>(m_value); }
    [[nodiscard]] const Raw &rawBody() const { return std::get<Raw>(m_value); }
    [[nodiscard]] const FormData &form() const { return std::get<FormData>(m_value); }

private:
    std::variant<std::monostate, Json, Raw, FormData> m_value;
};
