#pragma once

#include <QString>

#include <exception>

// The title the mine tab shows above a failed load of the own profile.
[[nodiscard]] QString mineErrorTitle(std::exception_ptr error);
