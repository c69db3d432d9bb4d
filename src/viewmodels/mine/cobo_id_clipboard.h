#pragma once

#include <QString>

// Puts a CoBo ID on the clipboard as plain text; false for an empty ID (nothing is copied) or a refused write.
[[nodiscard]] bool copyCoboIdToClipboard(const QString &coboId);
