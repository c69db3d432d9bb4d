#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MaroVane"));
    QApplication::setOrganizationName(QStringLiteral("MaroVane"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("MaroVane"));
    window.resize(390, 844);
    window.show();
    return app.exec();
}
