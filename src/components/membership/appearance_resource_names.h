#pragma once

#include <QString>

#include <optional>

// The display name of a frame or theme id: "不佩戴" for none, "默认主题" for "default", the name of a built-in
// frame ("林间" … "晚霞") or theme ("青苔", "晴日", "静夜") by the number after its last "_", else "资源暂不可用".
[[nodiscard]] QString membershipResourceName(const std::optional<QString> &id);
