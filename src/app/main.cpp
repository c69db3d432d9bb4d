#include "client_module_location.h"
#include "main/client_module.h"
#include "main/first_window.h"
#include "utils/module_library.h"

#include <QApplication>
#include <QLocale>
#include <QThreadPool>


int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MaroVane"));
    QApplication::setOrganizationName(QStringLiteral("MaroVane"));
    // The toolkit paints every fill taller than 64 rows on the shared pool, one worker per 64 rows: the first
    // window alone would start eight of them, each keeping its stack and malloc arena, for fills a phone-sized
    // window does in microseconds. Two workers serve those fills and the short jobs of the shared pool (response
    // decoding); pictures decode on a pool of their own.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    // Every user text is a fixed Chinese text; the locale only names the toolkit's own labels.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The first window is on screen before the loader binds the application's code, which the client module holds.
    std::unique_ptr<QWidget> window = FirstWindow::open([argc, argv](QWidget *first) {
        QString error;
        client_module::ClientModule *client = ModuleLibrary::loadModule<client_module::ClientModule>(
            ModuleLibrary::folders(kClientModuleBuildFolder), kClientModuleFileName, client_module::kEntryName,
            client_module::kInterfaceVersion, QStringLiteral("the client module"), &error);
        if (!client) {
            qWarning("%s", qPrintable(error));
            FirstWindow::showFailure(first, FirstWindow::kStartFailure);
            return;
        }
        client->start(first, argc, argv);
    });
    const int code = QApplication::exec();
    window.reset();
    return code;
}
