#pragma once

#include <QString>

// The keyword of a list filter or a people search, matched inside a name.
namespace searchKeyword {

// A LIKE pattern (with ESCAPE '\') that finds the keyword anywhere: "%" and "_" in it match themselves.
[[nodiscard]] QString containing(const QString &keyword);

} // namespace searchKeyword
