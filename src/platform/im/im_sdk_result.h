#pragma once

#include <QString>

// One answer of a chat SDK call: `code` 0 is success; `desc` is the service's own explanation, for
// diagnosis only (never shown to users and never logged, it may echo what was sent); `data` is the
// answer of a query and is default-constructed on failure.
template<typename T> struct ImSdkResult final {
    int code = 0;
    QString desc;
    T data{};

    [[nodiscard]] bool ok() const { return code == 0; }
};

template<> struct ImSdkResult<void> final {
    int code = 0;
    QString desc;

    [[nodiscard]] bool ok() const { return code == 0; }
};
