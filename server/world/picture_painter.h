#pragma once

#include <QByteArray>
#include <QString>

// The sample world's pictures, painted rather than shipped: the same name and seed always give the same PNG.
namespace picturePainter {

enum class Scene { Mountains, Sea, City, Food, Flowers, Abstract };

// A square avatar: a soft two-colour gradient with the name's letter (see avatarLetter).
[[nodiscard]] QByteArray avatar(const QString &name, quint32 seed, int size = 256);
// The first letter, digit or pictograph of the name (markup or punctuation in front of it passed over), else its
// first character.
[[nodiscard]] QString avatarLetter(const QString &name);
// A landscape or still life of the given scene, optionally with a caption in its lower left corner.
[[nodiscard]] QByteArray scene(Scene scene, quint32 seed, int width, int height, const QString &caption = {});
// The scene a word names ("mountains", "sea", "city", "food", "flowers"); Abstract for any other.
[[nodiscard]] Scene sceneNamed(const QString &name);

} // namespace picturePainter
