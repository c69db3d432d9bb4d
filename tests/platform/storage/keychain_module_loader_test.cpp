/*
 * Checks how the keychain module is found and loaded: the process-wide loader gives back one
 * shared module, and the loader that takes a list of folders tries them in turn and collects the
 * reason for each failure.
 */
#include "platform/storage/keychain_module.h"

#include "platform/storage/keychain_module_location.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(KeychainModuleLoaderTest, TheBuiltModuleLoadsOnceForTheProcess)
{
    // The text set beforehand shows that a successful load empties the error instead of leaving it
    // untouched.
    QString error = QStringLiteral("unset");
    keychain_module::KeychainModule *module = keychain_module::loadKeychainModule(&error);
    ASSERT_NE(module, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(keychain_module::loadKeychainModule(), module);
}

TEST(KeychainModuleLoaderTest, FoldersWithoutAUsableModuleGiveEveryReasonAndNoModule)
{
    QTemporaryDir empty;
    QTemporaryDir broken;
    // Has the right file name but no library inside, so this folder fails at loading while the
    // other fails for lack of a file.
    QFile notALibrary(broken.filePath(QString::fromUtf8(kKeychainModuleFileName)));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    notALibrary.close();

    QString error;
    EXPECT_EQ(keychain_module::loadKeychainModuleFrom({empty.path(), broken.path()}, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("the keychain module cannot be loaded"))) << error.toStdString();
    EXPECT_TRUE(error.contains(empty.path() + QStringLiteral("/") + QString::fromUtf8(kKeychainModuleFileName)
        + QStringLiteral(" is missing")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(broken.path())) << error.toStdString();
    // An unusable first folder must not end the search: the built module in the second one is
    // still loaded.
    EXPECT_NE(keychain_module::loadKeychainModuleFrom(
                  {empty.path(), QString::fromUtf8(kKeychainModuleBuildFolder)}, &error),
        nullptr)
        << error.toStdString();
}

} // namespace
