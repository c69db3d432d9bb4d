/*
 * Checks that font file mappings are picked out of Linux memory map text, and that releasing them
 * lowers resident memory without changing what is read later. The first test gives the parser
 * handwritten lines. The second maps two real files, touches their pages, releases, and measures
 * both through /proc/self/smaps. The order there matters: the pages must be resident before the
 * release, and the measuring must come before intact(), which reads them all back in.
 */
#include "platform/desktop/font_pages.h"
#include "platform/desktop/linux_font_pages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

struct MapsCase {
    const char *line;
    bool font;
};

// Only read-only private mappings of font files: a written or shared page, a cache file or a path that merely
// holds a font's name are left alone.
TEST(FontPagesTest, OnlyReadOnlyPrivateMappingsOfFontFilesAreFound)
{
    // The accepted rows include an upper-case extension and a path with spaces, so the path runs
    // to the end of the line. Among the refused are a deleted file, an anonymous mapping whose
    // label ends in .ttf, and a range whose end lies below its start.
    const MapsCase cases[] = {
        { "7f0000000000-7f0000100000 r--p 00000000 fe:00 1 /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", true },
        { "7f0000100000-7f0000200000 r--p 00000000 fe:00 2 /usr/share/fonts/truetype/dejavu/DejaVuSans.TTF", true },
        { "7f0000200000-7f0000300000 r--p 00000000 fe:00 3 /home/a b/.fonts/My Face.otf", true },
        { "7f0000300000-7f0000400000 r--p 00000000 fe:00 4 /usr/share/fonts/type1/a.pfb", true },
        { "7f0000400000-7f0000500000 rw-p 00000000 fe:00 5 /usr/share/fonts/opentype/x.otf", false },
        { "7f0000500000-7f0000600000 r--s 00000000 fe:00 6 /usr/share/fonts/opentype/x.otf", false },
        { "7f0000600000-7f0000700000 r-xp 00000000 fe:00 7 /usr/share/fonts/opentype/x.otf", false },
        { "7f0000700000-7f0000800000 r--p 00000000 fe:00 8 /var/cache/fontconfig/abc-le64.cache-8", false },
        { "7f0000800000-7f0000900000 r--p 00000000 fe:00 9 /usr/share/fonts/x.ttf (deleted)", false },
        { "7f0000900000-7f0000a00000 r--p 00000000 00:00 0 ", false },
        { "7f0000a00000-7f0000b00000 r--p 00000000 00:00 0 [anon:.ttf]", false },
        { "not a mapping", false },
        { "7f0000c00000-7f0000b00000 r--p 00000000 fe:00 10 /x.ttf", false },
    };
    for (const MapsCase &row : cases) {
        const QList<FontPages::Range> found = FontPages::fontMappingsIn(QByteArrayView(row.line));
        EXPECT_EQ(found.size(), row.font ? 1 : 0) << row.line;
    }

    // The same rows as one text: refused lines in between must not stop the scan, and the four
    // ranges keep their order.
    QByteArray maps;
    for (const MapsCase &row : cases)
        maps += QByteArray(row.line) + '\n';
    const QList<FontPages::Range> all = FontPages::fontMappingsIn(maps);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.front(), (FontPages::Range { 0x7f0000000000, 0x7f0000100000 }));
    EXPECT_EQ(all.back(), (FontPages::Range { 0x7f0000300000, 0x7f0000400000 }));
}

// Adds up the resident size of the mappings that start inside the given range, in KiB, or returns
// -1 if smaps cannot be opened.
long residentKiB(const void *begin, std::size_t length)
{
    const long page = sysconf(_SC_PAGESIZE);
    // Rounds down to the page start, since mappings begin on page boundaries: with 4096-byte
    // pages, 0x1234 becomes 0x1000.
    const auto start = reinterpret_cast<std::uintptr_t>(begin) & ~std::uintptr_t(page - 1);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    bool inside = false;
    long rss = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        // A mapping's header starts with "from-to ", so its dash comes before the first blank.
        // Detail lines such as "Rss:  4096 kB" have no dash there and belong to the last header
        // seen.
        if (dash > 0 && blank > dash) {
            bool ok = false;
            const auto from = line.left(dash).toULongLong(&ok, 16);
            // Assigned at each header, so the flag also drops back to false when a mapping outside
            // the range begins.
            inside = ok && from >= start && from < start + length;
        } else if (inside && line.startsWith("Rss:")) {
            rss += line.mid(4).trimmed().split(' ').front().toLong();
        }
    }
    return rss;
}

// Owns the descriptor and the mapping and releases both when destroyed, so it must not be copied.
// If a step fails, data stays null, which the test asserts on before touching any page.
struct Mapped {
    int fd = -1;
    unsigned char *data = nullptr;
    std::size_t size = 0;

    Mapped(const QString &path, std::size_t bytes)
        : size(bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray content(qsizetype(bytes), '\0');
        // A pattern of 3, 10, 17 and so on, wrapping at 256, so that a page coming back filled
        // with zeros would be noticed.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + 3);
        file.write(content);
        // Closing writes out what QFile still buffers, so the mapping below sees the whole file.
        file.close();
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // Read-only and private gives the r--p permissions that the parser requires of a font
        // mapping.
        void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        data = map == MAP_FAILED ? nullptr : static_cast<unsigned char *>(map);
    }
    ~Mapped()
    {
        if (data)
            munmap(data, size);
        if (fd >= 0)
            ::close(fd);
    }
    // One read in every 4096 bytes brings each page into memory: 1024 reads for 4 MiB. The
    // volatile access keeps the compiler from dropping reads whose sum the test ignores.
    unsigned touch() const
    {
        unsigned sum = 0;
        for (std::size_t i = 0; i < size; i += 4096)
            sum += *static_cast<volatile unsigned char *>(data + i);
        return sum;
    }
    [[nodiscard]] bool intact() const
    {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] != static_cast<unsigned char>(char(i * 7 + 3)))
                return false;
        }
        return true;
    }
};

// The font's pages leave the process and come back whole at the next read; other files' pages stay.
TEST(FontPagesTest, AFontFilesPagesGoBackAndReadTheSameAfterwards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 4 MiB is 4096 KiB. The limits of 3072 and 256 KiB used below leave room for pages the kernel
    // handles differently.
    constexpr std::size_t kBytes = 4 << 20;
    const Mapped font(dir.filePath(QStringLiteral("Face.ttc")), kBytes);
    // Same size and contents as the font, differing only in its name, so it shows that the release
    // goes by file type.
    const Mapped other(dir.filePath(QStringLiteral("data.bin")), kBytes);
    ASSERT_TRUE(font.data && other.data);
    font.touch();
    other.touch();
    // Without this check, a low figure after the release could just mean that the pages were never
    // loaded.
    ASSERT_GE(residentKiB(font.data, kBytes), 3 * 1024);

    LinuxFontPages pages;
    // At least, not exactly, because the process may have other fonts mapped that are counted as
    // well.
    EXPECT_GE(pages.release(), std::uint64_t(kBytes));

    EXPECT_LT(residentKiB(font.data, kBytes), 256) << "the font's pages are handed back";
    EXPECT_GE(residentKiB(other.data, kBytes), 3 * 1024) << "other files keep theirs";
    EXPECT_TRUE(font.intact()) << "read again from the file as they were";
}

} // namespace
