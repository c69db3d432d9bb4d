/*
 * These tests check what the attachment picker hands back for a picked image and which files it
 * may delete later. A scripted image picker supplies the picks and records the requests. An image
 * that comes with bytes is written to the picker's own folder, while one that comes with only a
 * path is passed on where it lies. The picker has to remember which files it wrote, because
 * releasePicked() may remove those and no others.
 */
#include "services/im/platform_im_attachment_picker.h"

#include "platform/media/scripted_image_picker.h"
#include "models/im/im_message_config.h"
#include "support/run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

class PlatformImAttachmentPickerTest : public ::testing::Test {
protected:
    QTemporaryDir m_scratch;
    std::shared_ptr<ScriptedImagePicker> m_images = std::make_shared<ScriptedImagePicker>();
    // Has to stay below the two members it is built from, since members are initialised in the
    // order of their declaration.
    PlatformImAttachmentPicker m_picker{m_images, m_scratch.path()};
};

TEST_F(PlatformImAttachmentPickerTest, ScaledImageIsWrittenPrivatelyAndTheRequestCarriesTheConfig)
{
    PickedImageFile image;
    // Nothing exists at this path. The pick can only succeed by using the bytes, so a picker that
    // read the original instead would fail here.
    image.path = QStringLiteral("/nowhere/原图.png");
    image.name = QStringLiteral("原图.png");
    image.bytes = QByteArrayLiteral("scaled-bytes");
    m_images->next = {image};
    // The configuration arrives as text, and the request recorded below must carry it as numbers,
    // 800 and 70.
    const auto config = ImMessageConfig::fromMap({{"IM_IMAGE_MAX_WIDTH", "800"}, {"IM_IMAGE_QUALITY", "70"}});

    const auto source = runTask(m_picker.pickImage(nullptr, ImImagePickSource::camera, config));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->name, QStringLiteral("原图.png"));
    // The size is that of the scaled bytes, "scaled-bytes" being 12 characters long; the name is
    // still the original one.
    EXPECT_EQ(source->sizeBytes, 12);
    EXPECT_TRUE(source->path.startsWith(m_scratch.path() + QLatin1Char('/')));
    QFile file(source->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("scaled-bytes"));

    ASSERT_EQ(m_images->requests.size(), 1);
    EXPECT_EQ(m_images->requests.first().imageQuality, 70);
    EXPECT_EQ(m_images->requests.first().maxSize->width(), 800);
    EXPECT_EQ(m_images->requests.first().limit, 1);
}

TEST_F(PlatformImAttachmentPickerTest, UnscaledImageKeepsItsPathAndCancelGivesNone)
{
    const QString original = m_scratch.path() + QStringLiteral("/a.jpg");
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5, 'x'));
    // Closed before the pick, so all 5 bytes are on disk: the pick carries no bytes of its own,
    // and the size has to come from the file.
    file.close();
    PickedImageFile image;
    image.path = original;
    image.name = QStringLiteral("a.jpg");
    m_images->next = {image};
    const auto source = runTask(m_picker.pickImage(nullptr, ImImagePickSource::gallery, ImMessageConfig{}));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->path, original);
    EXPECT_EQ(source->sizeBytes, 5);
    EXPECT_TRUE(source->hasPath());

    // An empty pick stands for a user who cancelled. The result is an empty optional, not an
    // error.
    m_images->next = {};
    EXPECT_FALSE(runTask(m_picker.pickImage(nullptr, ImImagePickSource::gallery, ImMessageConfig{})).has_value());
}

// Releasing removes only the copies the picker wrote: an original picked as it is, or a file it never made,
// stays. A folder that does not exist yet is made, readable by the owner alone.
TEST(PlatformImAttachmentPickerCopiesTest, ReleaseRemovesOnlyTheCopiesItMade)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("not/yet/there"));
    auto images = std::make_shared<ScriptedImagePicker>();
    PlatformImAttachmentPicker picker(images, folder);

    PickedImageFile scaled;
    scaled.name = QStringLiteral("wide.png");
    scaled.bytes = QByteArrayLiteral("scaled");
    images->next = { scaled };
    const auto copy = runTask(picker.pickImage(nullptr, ImImagePickSource::gallery, ImMessageConfig{}));
    ASSERT_TRUE(copy.has_value());
    // Masks out the read bits of group and others, and both must be clear. The folder did not
    // exist before the pick, so these are the rights the picker gave it.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    const QString original = dir.filePath(QStringLiteral("a.jpg"));
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5, 'x'));
    file.close();
    PickedImageFile asIs;
    asIs.path = original;
    asIs.name = QStringLiteral("a.jpg");
    images->next = { asIs };
    const auto kept = runTask(picker.pickImage(nullptr, ImImagePickSource::gallery, ImMessageConfig{}));
    ASSERT_TRUE(kept.has_value());

    // This file lies in the picker's own folder under a similar name, so neither the place nor the
    // name may be enough to have it deleted.
    const QString stranger = folder + QStringLiteral("/pick-not-mine.png");
    QFile other(stranger);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    const struct {
        const char *name;
        ImBinarySource source;
        bool removed;
    } cases[] = {
        { "its scaled copy", *copy, true },
        { "the original picked as it is", *kept, false },
        { "a file it did not write", ImBinarySource { QStringLiteral("x.png"), 0, stranger }, false },
        { "its copy a second time", *copy, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = QFile::exists(c.source.path);
        picker.releasePicked(c.source);
        // A file must be missing afterwards if it was to be removed or was not there before. For
        // the second release of the copy, existed is false, so the right side is false || true and
        // the missing file is accepted; for the original, both parts are false and it must still
        // exist.
        EXPECT_EQ(!QFile::exists(c.source.path), c.removed || !existed);
    }
    EXPECT_TRUE(QFile::exists(original));
    EXPECT_TRUE(QFile::exists(stranger));
}

} // namespace
