#include "platform/media/file_dialog_image_picker.h"
#include "support/run_task.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileDialogImagePickerTest, TheDialogAnswersAtMostTheLimitWithoutBlocking)
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : { "a.png", "b.png", "c.png" }) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QImage(40, 20, QImage::Format_RGB32).save(path);
        paths << path;
    }
    FileDialogImagePicker picker;
    ImagePickRequest request;
    request.limit = 2;
    auto picking = picker.pickImages(nullptr, request);
    QFileDialog *dialog = nullptr;
    testsupport::runUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if ((dialog = qobject_cast<QFileDialog *>(top)) && dialog->isVisible())
                return true;
        return false;
    });
    Q_EMIT dialog->filesSelected(paths);
    const QList<PickedImageFile> picked = testsupport::runTask(std::move(picking));
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.at(0).name, QStringLiteral("a.png"));
    EXPECT_EQ(picked.at(0).mimeType, QStringLiteral("image/png"));
    EXPECT_FALSE(picked.at(0).bytes);
    EXPECT_FALSE(picked.at(1).readBytes().isEmpty());
    dialog->close();
}

TEST(FileDialogImagePickerTest, OnlyPicturesLargerThanTheMaximumAreScaled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage(400, 100, QImage::Format_RGB32).save(path);
    ImagePickRequest request;
    request.limit = 1;
    request.maxSize = QSize(200, 200);
    const QList<PickedImageFile> scaled = FileDialogImagePicker::toPickedFiles({ path }, request);
    ASSERT_EQ(scaled.size(), 1);
    ASSERT_TRUE(scaled.front().bytes);
    EXPECT_EQ(QImage::fromData(*scaled.front().bytes).size(), QSize(200, 50));
    request.maxSize = QSize(400, 400);
    EXPECT_FALSE(FileDialogImagePicker::toPickedFiles({ path }, request).front().bytes);
}

} // namespace
