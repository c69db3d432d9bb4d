#pragma once

#include <QString>

// Whether the chat SDK has a user logged in, as the chat client answers it.
enum class ImSdkLoginStatus { LoggedIn, LoggingIn, LoggedOut, Unknown };

// "ImSdkLoginStatus." followed by the value name.
[[nodiscard]] QString toString(ImSdkLoginStatus status);
