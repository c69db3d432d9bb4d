/*
 * Pins down how names for saved attachments are cleaned and given an extension. General files have
 * unsafe characters replaced, chat images take the extension that their bytes call for, and QR
 * images end in .png. Unusable names fall back to a fixed one, while unrecognised image bytes
 * raise an error.
 */
#include "services/im/chat_attachment_names.h"

#include "utils/client_error.h"

#include <gtest/gtest.h>

namespace {

using namespace ChatAttachmentNames;

TEST(ChatAttachmentNamesTest, AttachmentFileNameReplacesUnsafeCharacters)
{
    // Replacement is one for one, so the nine characters of the second row stay nine, with five
    // underscores in a row for its five adjacent symbols. Outer blanks are trimmed, and a name
    // that is then empty, "." or ".." takes the fallback.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a/b:c?.txt"), QStringLiteral("a_b_c_.txt")},
        {QStringLiteral("x\\y*\"<>|z"), QStringLiteral("x_y_____z")},
        {QStringLiteral("tab\tnew\nline"), QStringLiteral("tab_new_line")},
        {QStringLiteral("  报告.pdf  "), QStringLiteral("报告.pdf")},
        {QStringLiteral("   "), QStringLiteral("附件")},
        {QStringLiteral(".."), QStringLiteral("附件")},
        {QStringLiteral("."), QStringLiteral("附件")},
        {QString(), QStringLiteral("附件")},
        // Traversal cannot survive: every separator is gone.
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(attachmentFileName(name), expected);
    }
}

TEST(ChatAttachmentNamesTest, ChatImageFileNameTakesTheDetectedExtension)
{
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A");
    const QByteArray jpeg = QByteArray::fromHex("FFD8FFE0");
    const QByteArray gif = QByteArrayLiteral("GIF89a");
    EXPECT_EQ(chatImageFileName(png, QStringLiteral("photo.jpeg")), QStringLiteral("photo.png"));
    // Just the last suffix is swapped: a.tar.gz loses .gz and keeps .tar. A name without a suffix
    // has one appended.
    EXPECT_EQ(chatImageFileName(jpeg, QStringLiteral("a.tar.gz")), QStringLiteral("a.tar.jpg"));
    EXPECT_EQ(chatImageFileName(gif, QStringLiteral("anim")), QStringLiteral("anim.gif"));
    // The length of 12 must be given because the literal contains null bytes; otherwise the array
    // would end after its first five bytes.
    EXPECT_EQ(chatImageFileName(QByteArray("RIFF\x10\0\0\0WEBP", 12), QStringLiteral("s.webp")),
        QStringLiteral("s.webp"));
    EXPECT_EQ(chatImageFileName(png, QStringLiteral("..")), QStringLiteral("附件.png"));

    // The middle sample is the first half of the PNG signature used above, so a partial match must
    // not count as PNG.
    for (const QByteArray &bytes : {QByteArrayLiteral("abcde"), QByteArray::fromHex("89504E47"), QByteArray()}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        try {
            (void)chatImageFileName(bytes, QStringLiteral("x.png"));
            ADD_FAILURE() << "expected a format error";
        } catch (const ClientError &error) {
            EXPECT_EQ(error.kind(), ClientError::Kind::Format);
            EXPECT_EQ(error.message(), QStringLiteral("不支持的图片格式"));
            EXPECT_TRUE(error.isUserFacing());
        }
    }
}

TEST(ChatAttachmentNamesTest, QrImageFileNameKeepsOrAppendsPng)
{
    // The suffix is compared without regard to case and kept as typed. Another image suffix is not
    // replaced: a.jpg gains .png after it.
    EXPECT_EQ(qrImageFileName(QStringLiteral("  Poster.PNG ")), QStringLiteral("Poster.PNG"));
    EXPECT_EQ(qrImageFileName(QStringLiteral("我的二维码")), QStringLiteral("我的二维码.png"));
    EXPECT_EQ(qrImageFileName(QStringLiteral("a.jpg")), QStringLiteral("a.jpg.png"));
}

} // namespace
