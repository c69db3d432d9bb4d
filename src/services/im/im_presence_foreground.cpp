/*
 * Holds a boolean that takes AppForeground's present value at construction and then follows its
 * resumed and wentToBackground signals.
 */
#include "services/im/im_presence_foreground.h"

#include "platform/lifecycle/app_foreground.h"

#include <QGuiApplication>

ImPresenceForeground::ImPresenceForeground()
    : StateHolder<bool>(true)
{
    // Without a GUI application nothing is connected, so the initial true stays until
    // setForeground() is called.
    if (!qGuiApp)
        return;
    AppForeground &foreground = AppForeground::instance();
    setState(foreground.isInForeground());
    // Connections end with this holder when the provider releases it.
    connect(&foreground, &AppForeground::resumed, this, [this]() { setForeground(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this]() { setForeground(false); });
}

void ImPresenceForeground::setForeground(bool foreground)
{
    setState(foreground);
}
