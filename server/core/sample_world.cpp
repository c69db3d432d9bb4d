/*
 * Reads a module's document from the Qt resources; a file that cannot be opened gives null, one
 * that is not JSON throws.
 */
#include "core/sample_world.h"

#include <QFile>

#include <stdexcept>

namespace sampleWorld {

Json document(const QString &moduleName)
{
    QFile file(QStringLiteral(":/world/data/%1.json").arg(moduleName));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const std::optional<Json> parsed = json::parse(file.readAll());
    if (!parsed)
        throw std::runtime_error("sample world document is not JSON: " + moduleName.toStdString());
    return *parsed;
}

} // namespace sampleWorld
