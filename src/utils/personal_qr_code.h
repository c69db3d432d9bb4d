#pragma once

#include <QString>
#include <QStringView>

// The text carried by a user's personal QR code: the scheme followed by the user's CoBo ID (or a
// legacy 24-digit public user code).
inline constexpr QStringView kPersonalQrCodePrefix = u"marovane://user/";

// Throws an invalid-argument ClientError (argument "coboId", message "不是有效的 CoBo_ID") when the id is
// neither a CoBo ID (a letter, then 5 to 19 letters, digits or underscores) nor a legacy code
// (exactly 24 lower-case hexadecimal digits).
[[nodiscard]] QString personalQrPayload(const QString &coboId);
