/*
 * Builds the what() text from name and message before both are moved into the fields.
 */
#include "utils/invalid_argument_error.h"

InvalidArgumentError::InvalidArgumentError(QString name, QString value, QString message)
    : std::invalid_argument(QStringLiteral("Invalid argument (%1): %2").arg(name, message).toStdString())
    , m_name(std::move(name))
    , m_value(std::move(value))
    , m_message(std::move(message))
{
}
