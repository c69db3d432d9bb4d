/*
 * Holds two process-wide wrapper functions and applies them around a widget. wrap() looks them up
 * when called, so a layer registered afterwards does not affect a stack already built.
 */
#include "main/nuvo_app_wrappers.h"

namespace {

NuvoAppWrappers::Wrapper &kickedOutNotice()
{
    // Constructed on first use, so registering works even during static initialization.
    static NuvoAppWrappers::Wrapper wrapper;
    return wrapper;
}

NuvoAppWrappers::Wrapper &displayNameScope()
{
    static NuvoAppWrappers::Wrapper wrapper;
    return wrapper;
}

QWidget *applyLayer(const NuvoAppWrappers::Wrapper &wrapper, ProviderContainer &container, QWidget *child)
{
    if (!wrapper)
        return child;
    QWidget *wrapped = wrapper(container, child);
    // A wrapper that returns null is skipped, which keeps the child in the stack.
    return wrapped ? wrapped : child;
}

} // namespace

void NuvoAppWrappers::setKickedOutNotice(Wrapper wrapper)
{
    kickedOutNotice() = std::move(wrapper);
}

void NuvoAppWrappers::setDisplayNameScope(Wrapper wrapper)
{
    displayNameScope() = std::move(wrapper);
}

QWidget *NuvoAppWrappers::wrap(ProviderContainer &container, QWidget *child)
{
    return applyLayer(kickedOutNotice(), container, applyLayer(displayNameScope(), container, child));
}
