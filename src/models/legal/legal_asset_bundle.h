#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The legal assets shipped inside the executable (Qt resources under ":/assets/legal/").
namespace LegalAssetBundle {

// The bytes of an asset named by its path in the release ("assets/legal/releases/prod.json"), or none when
// the app does not ship it.
[[nodiscard]] std::optional<QByteArray> read(const QString &assetPath);

} // namespace LegalAssetBundle
