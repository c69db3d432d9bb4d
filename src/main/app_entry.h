#pragma once

#include <memory>

class QWidget;
struct StartupDependencies;

// The entry point: installs the consent-first binding, applies the light theme and puts the first start-up gate,
// over the consent loader, in the first window; the application itself comes up behind the consent gate.
class AppEntry final {
public:
    AppEntry() = delete;

    // Joins the features that are built into this library to the root view's registries (the kick-out notice,
    // the page registrars); idempotent. The entry point calls it; tests of the root view may too.
    static void registerBuiltInFeatures();

    // Brings the application up over the given dependencies inside the running QApplication, as the executable
    // does: shows the first window and, after its first frame, starts the application in it (startIn).
    // Destroying the window tears the application down.
    [[nodiscard]] static std::unique_ptr<QWidget> start(StartupDependencies dependencies);

    // Starts the application in the first window, which is on screen: installs the consent-first binding, applies
    // the light theme, joins the built-in features and puts the first start-up gate in the window.
    static void startIn(QWidget *window, StartupDependencies dependencies);
};
