/*
 * Loads the audio module from its build folder and from folders made for the test, and checks both
 * the returned pointer and the error text. Folders are tried in the given order, and a failing one
 * does not end the search.
 */
#include "platform/audio/audio_module.h"

#include "platform/audio/audio_module_location.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AudioModuleLoaderTest, TheBuiltModuleLoadsFromTheBuildTree)
{
    // Starts with a text so that the check below proves a successful load clears it.
    QString error = QStringLiteral("unset");
    audio_module::AudioModule *module = audio_module::loadAudioModule(&error);
    ASSERT_NE(module, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // A second call gives the same module, and the error argument may be left out.
    EXPECT_EQ(audio_module::loadAudioModule(), module);
}

TEST(AudioModuleLoaderTest, FoldersWithoutAUsableModuleGiveEveryReasonAndNoModule)
{
    QTemporaryDir empty;
    QTemporaryDir broken;
    // Has the right file name but plain text inside, so it gets past the search for the file and
    // fails in the loading itself.
    QFile notALibrary(broken.filePath(QString::fromUtf8(kAudioModuleFileName)));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    notALibrary.close();

    QString error;
    EXPECT_EQ(audio_module::loadAudioModuleFrom({empty.path(), broken.path()}, &error), nullptr);
    EXPECT_TRUE(error.contains(empty.path() + QStringLiteral("/") + QString::fromUtf8(kAudioModuleFileName)
        + QStringLiteral(" is missing")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(broken.path())) << error.toStdString();
    // With no folders at all there is still an error text, with the same general beginning.
    EXPECT_EQ(audio_module::loadAudioModuleFrom({}, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("the audio module cannot be loaded"))) << error.toStdString();
}

TEST(AudioModuleLoaderTest, AFolderAfterAFailingOneStillGivesTheModule)
{
    QTemporaryDir empty;
    QString error;
    EXPECT_NE(audio_module::loadAudioModuleFrom({empty.path(), QString::fromUtf8(kAudioModuleBuildFolder)}, &error),
        nullptr)
        << error.toStdString();
}

} // namespace
