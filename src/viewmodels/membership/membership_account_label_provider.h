#pragma once

#include "providers/provider.h"

#include <QString>

#include <optional>

// Which account a membership purchase or restore belongs to, as the pages that show it write it: none while
// signed out, "正在读取 CoBo 号…" while the own profile loads, "CoBo 号 " and the public id when the profile is
// the signed-in account's, otherwise "CoBo 号暂不可用". Kept alive.
extern const Provider<std::optional<QString>> membershipAccountLabelProvider;

[[nodiscard]] std::optional<QString> membershipAccountLabel(
    const std::optional<QString> &userId, bool profileLoading, const std::optional<qint64> &profileId, const QString &coboId);
