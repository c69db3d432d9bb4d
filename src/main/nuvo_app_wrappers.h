#pragma once

#include <functional>

class ProviderContainer;
class QWidget;

// The two outer layers of the root view's wrapper stack that other features draw: the kicked-out notice
// and the display-name scope. Each registers its wrapper once; a wrapper takes the page stack below it and
// returns the widget that shows it (the child itself when it adds nothing). Unregistered layers add nothing.
class NuvoAppWrappers final {
public:
    using Wrapper = std::function<QWidget *(ProviderContainer &container, QWidget *child)>;

    NuvoAppWrappers() = delete;

    static void setKickedOutNotice(Wrapper wrapper);
    static void setDisplayNameScope(Wrapper wrapper);

    // The stack below wrapped in the display-name scope, then in the kicked-out notice.
    [[nodiscard]] static QWidget *wrap(ProviderContainer &container, QWidget *child);
};
