/*
 * Fixes the attachment rules a user meets when adding a file: how sizes and limits are worded,
 * when a file is refused, and which names count as images. The limits come from a message
 * configuration built without any settings, so its defaults are tested too. A refusal is compared
 * as the full text shown to the user, and an accepted file gives no text.
 */
#include "components/messages/desktop_attachment_rules.h"

#include "models/im/im_binary_source.h"
#include "models/im/im_message_config.h"

#include <gtest/gtest.h>

TEST(DesktopAttachmentRulesTest, SizesAndLimitsReadAsTheDraftShowsThem)
{
    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it reads
    // 1024.0 KB and not 1.0 MB.
    const QList<std::pair<qint64, QString>> sizes { { 0, QStringLiteral("0 B") }, { 1023, QStringLiteral("1023 B") },
        { 1024, QStringLiteral("1.0 KB") }, { 1536, QStringLiteral("1.5 KB") }, { 1048575, QStringLiteral("1024.0 KB") },
        { 1048576, QStringLiteral("1.0 MB") }, { 104857600, QStringLiteral("100.0 MB") } };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(DesktopAttachmentRules::formatSize(bytes), text) << bytes;
    // Unlike sizes, limits drop a zero decimal: 29360128 / 1048576 is exactly 28, while 1572864 /
    // 1048576 is 1.5 and keeps its digit.
    EXPECT_EQ(DesktopAttachmentRules::formatLimit(104857600), QStringLiteral("100 MB"));
    EXPECT_EQ(DesktopAttachmentRules::formatLimit(29360128), QStringLiteral("28 MB"));
    EXPECT_EQ(DesktopAttachmentRules::formatLimit(1572864), QStringLiteral("1.5 MB"));
}

TEST(DesktopAttachmentRulesTest, ConfiguredLimitsAcceptTheLimitAndRefuseOneByteMoreOrNothing)
{
    const ImMessageConfig config = ImMessageConfig::fromMap();
    const auto source = [](qint64 size) { return ImBinarySource { QStringLiteral("a.bin"), size, QStringLiteral("/tmp/a.bin") }; };
    const QString file = QStringLiteral("文件");
    const QString image = QStringLiteral("图片");
    EXPECT_FALSE(DesktopAttachmentRules::rejection(source(104857600), file, config.fileMaxBytes).has_value());
    EXPECT_EQ(DesktopAttachmentRules::rejection(source(104857601), file, config.fileMaxBytes), QStringLiteral("文件不能超过 100 MB"));
    EXPECT_FALSE(DesktopAttachmentRules::rejection(source(29360128), image, config.imageMaxBytes).has_value());
    EXPECT_EQ(DesktopAttachmentRules::rejection(source(29360129), image, config.imageMaxBytes), QStringLiteral("图片不能超过 28 MB"));
    // The kind is put in front of a fixed ending, which is why 文件 stands twice in this text. A
    // negative size is refused like an empty file.
    EXPECT_EQ(DesktopAttachmentRules::rejection(source(0), file, config.fileMaxBytes), QStringLiteral("文件文件不能为空"));
    EXPECT_EQ(DesktopAttachmentRules::rejection(source(-1), image, config.imageMaxBytes), QStringLiteral("图片文件不能为空"));
}

TEST(DesktopAttachmentRulesTest, ImageNamesAreRecognisedByTheirEnding)
{
    for (const char *name : { "photo.JPG", "a.jpeg", "b.Png", "c.webp", "d.heic", "e.HEIF", "f.avif", "g.bmp", "h.gif" })
        EXPECT_TRUE(DesktopAttachmentRules::isImageFileName(QString::fromLatin1(name))) << name;
    // The ending has to follow a dot and close the name. The name with a line break guards against
    // a pattern ending in $, which in a regular expression also matches just before a final line
    // break.
    for (const char *name : { "photo.jpg.txt", "jpg", "a.jpgx", "notes.pdf", "a.png\n", "" })
        EXPECT_FALSE(DesktopAttachmentRules::isImageFileName(QString::fromLatin1(name))) << name;
}
