#pragma once

#include <memory>

class SessionStartupGate;
struct StartupDependencies;

// The entry point: installs the consent-first binding, applies the light theme and shows the first start-up
// gate over the consent loader; the application itself comes up behind the consent gate.
class AppEntry final {
public:
    AppEntry() = delete;

    // Joins the features that are built into this library to the root view's registries (the kick-out notice,
    // the page registrars); idempotent. The entry point calls it; tests of the root view may too.
    static void registerBuiltInFeatures();

    // Brings the application up over the given dependencies inside the running QApplication: installs the
    // consent-first binding, applies the light theme, joins the built-in features and shows the first start-up gate
    // as the main window. Destroying the window tears the application down.
    [[nodiscard]] static std::unique_ptr<SessionStartupGate> start(StartupDependencies dependencies);

    // Runs the application over StartupDependencies::defaults(); returns when it quits.
    static int run(int argc, char **argv);
};
