#include "models/legal/legal_asset_bundle.h"

#include <QFile>

// The resources live in a static library: without an explicit reference the linker drops them. Declared at
// global scope because Q_INIT_RESOURCE may not be used inside a namespace.
static void initLegalResources()
{
    Q_INIT_RESOURCE(legal);
}

namespace LegalAssetBundle {

std::optional<QByteArray> read(const QString &assetPath)
{
    static const bool initialised = (initLegalResources(), true);
    Q_UNUSED(initialised);

    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace LegalAssetBundle
