#pragma once

#include <functional>

class ProviderContainer;
class QObject;
class Ref;

// Whether bookmark groups may be chosen where that depends on the membership benefits switch: false while the
// module capabilities load (a refresh over an earlier value included) or failed, else their benefits switch.
// Reads without watching.
[[nodiscard]] bool bookmarkGroupSelectionEnabled(Ref &ref);
[[nodiscard]] bool bookmarkGroupSelectionEnabled(ProviderContainer &container);
// Keeps the capabilities loaded while context lives and calls onChange whenever they change.
void listenBookmarkGroupSelection(QObject *context, ProviderContainer &container, std::function<void()> onChange);
