/*
 * Drives the file-dialog image picker in two ways: one test answers the live dialog from the event
 * loop, the other hands paths straight to the static conversion from paths to picked files. Both
 * save real PNG files into a temporary directory first. The rule under test is that a picked file
 * carries bytes in memory only when it had to be scaled; otherwise its content is read later
 * through readBytes.
 */
#include "platform/media/file_dialog_image_picker.h"
#include "support/png_bytes.h"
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
    // The dialog appears while the event loop turns, so it is looked up among the top-level
    // widgets until a visible one turns up. The cast leaves it in dialog, which the rest of the
    // test uses.
    testsupport::runUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if ((dialog = qobject_cast<QFileDialog *>(top)) && dialog->isVisible())
                return true;
        return false;
    });
    // Emitting the signal takes the place of a user's choice. Three paths against a limit of 2
    // means c.png has to be dropped.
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
    // The width is the tighter side: 400 to 200 halves the picture, so 100 becomes 50 and the
    // proportions stay.
    EXPECT_EQ(QImage::fromData(*scaled.front().bytes).size(), QSize(200, 50));
    // A 400 by 400 box already holds the 400 by 100 picture, so no scaled bytes are made.
    request.maxSize = QSize(400, 400);
    EXPECT_FALSE(FileDialogImagePicker::toPickedFiles({ path }, request).front().bytes);

    // A 1-bit palette drawing shrunk to a fifth keeps its two colours.
    const QColor green(30, 160, 90);
    const QColor grey(150, 150, 150);
    const QString drawing = dir.filePath(QStringLiteral("drawing.png"));
    ASSERT_TRUE(testsupport::onePaletteBitPicture({ 1000, 500 }, green, grey, 100).save(drawing));
    request.maxSize = QSize(200, 200);
    const QList<PickedImageFile> shrunk = FileDialogImagePicker::toPickedFiles({ drawing }, request);
    ASSERT_TRUE(shrunk.front().bytes);
    const QImage image = QImage::fromData(*shrunk.front().bytes);
    ASSERT_EQ(image.size(), QSize(200, 100));
    // At a fifth of the size, x 10 and x 30 come from about x 50 and x 150 of the drawing, which
    // lie in different colours.
    EXPECT_TRUE(testsupport::showsColour(image.pixel(10, 10), green)) << std::hex << image.pixel(10, 10);
    EXPECT_TRUE(testsupport::showsColour(image.pixel(30, 10), grey)) << std::hex << image.pixel(30, 10);
}

} // namespace
