#include "platform/desktop/qt_translations.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A packaged client's own copy beside it comes before the system's Qt.
TEST(QtTranslationsTest, TheCatalogueIsLookedForBesideTheClientThenInQt)
{
    EXPECT_EQ(QtTranslations::folders(),
        (QStringList { QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) }));
}

// Installed once the first window is on screen, after which the file chooser and the standard buttons read
// Chinese.
TEST(QtTranslationsTest, TheToolkitsTextsAreChineseOnceTheFirstWindowIsShown)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QtTranslations::installOnceExposed(&window);
    testsupport::runUntil(
        [] { return QCoreApplication::translate("QFileDialog", "File &name:") != QLatin1String("File &name:"); });
    EXPECT_TRUE(QtTranslations::install()) << "installed once, and it stays";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("文件名称(&N)："));

    QFileDialog chooser(&window, QStringLiteral("选择图片"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto *name = chooser.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("文件名称(&N)："));
}

} // namespace
