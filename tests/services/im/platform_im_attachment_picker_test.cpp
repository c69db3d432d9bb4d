#include "services/im/platform_im_attachment_picker.h"

#include "platform/media/scripted_image_picker.h"
#include "services/im/im_message_config.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

class PlatformImAttachmentPickerTest : public ::testing::Test {
protected:
    QTemporaryDir m_scratch;
    std::shared_ptr<ScriptedImagePicker> m_images = std::make_shared<ScriptedImagePicker>();
    PlatformImAttachmentPicker m_picker{m_images, m_scratch.path()};
};

TEST_F(PlatformImAttachmentPickerTest, ScaledImageIsWrittenPrivatelyAndTheRequestCarriesTheConfig)
{
    PickedImageFile image;
    image.path = QStringLiteral("/nowhere/原图.png");
    image.name = QStringLiteral("原图.png");
    image.bytes = QByteArrayLiteral("scaled-bytes");
    m_images->next = {image};
    const auto config = ImMessageConfig::fromMap({{"IM_IMAGE_MAX_WIDTH", "800"}, {"IM_IMAGE_QUALITY", "70"}});

    const auto source = runTask(m_picker.pickImage(nullptr, ImImagePickSource::camera, config));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->name, QStringLiteral("原图.png"));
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

    m_images->next = {};
    EXPECT_FALSE(runTask(m_picker.pickImage(nullptr, ImImagePickSource::gallery, ImMessageConfig{})).has_value());
}

} // namespace
