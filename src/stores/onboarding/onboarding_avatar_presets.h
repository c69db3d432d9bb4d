#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The twelve built-in avatars a new account starts with. Preset X is the shipped image
// "assets/images/avatar/X.webp".
namespace OnboardingAvatarPresets {

[[nodiscard]] const QStringList &ids();
[[nodiscard]] bool contains(const QString &id);
// "X.webp"
[[nodiscard]] QString fileName(const QString &id);
[[nodiscard]] QString mimeType();
// The image's bytes; throws ClientError::onboardingState "默认头像资源不存在，请重新选择头像" for an unknown or missing
// one.
[[nodiscard]] QByteArray read(const QString &id);

} // namespace OnboardingAvatarPresets
