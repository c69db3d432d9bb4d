#pragma once

class QWidget;

// The application as the client module gives it: all of the client's code but its first window, in a library of
// ours beside the executable. The executable shows the first window, then loads the module and starts the
// application in that window, so that the loader binds the application's code after the first frame rather than
// before it. The module is built with this header and the same compiler as the executable.
namespace client_module {

// Raised with every change of this header's class, so that a module left from another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function: ClientModule *marovaneClientModule(int interfaceVersion), null when the
// version is not its own.
inline constexpr char kEntryName[] = "marovaneClientModule";

class ClientModule {
public:
    virtual ~ClientModule() = default;

    // Starts the application in window, the first window on screen, with the process's arguments: its start-up
    // gate takes the window's content. Destroying the window tears the application down.
    virtual void start(QWidget *window, int argc, char **argv) = 0;
};

} // namespace client_module
