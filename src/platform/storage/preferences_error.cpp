/*
 * Builds the exception text from path and detail, keeping kind and path for the catcher.
 */
#include "platform/storage/preferences_error.h"

PreferencesError::PreferencesError(Kind kind, const QString &path, const QString &detail)
    : std::runtime_error(
        QString(QStringLiteral("preferences file ") + path + QStringLiteral(": ") + detail).toStdString())
    , m_kind(kind)
    , m_path(path)
{
}
