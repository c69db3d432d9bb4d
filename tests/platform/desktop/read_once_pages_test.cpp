/*
 * Checks that the right address ranges are picked for handing back to the kernel and that their
 * pages read the same afterwards. Two tests feed made-up mapping lines and program headers to the
 * functions that pick ranges, so the results don't depend on the machine. The other two call
 * release() on the running process and measure it through /proc. There the order of steps matters:
 * pages are read in, counted, released, counted again and compared last, because comparing reads
 * them in once more.
 */
#include "platform/desktop/linux_read_once_pages.h"
#include "platform/desktop/read_once_pages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// One line in the format of /proc/self/maps, and whether it should yield a range.
struct MapsCase {
    const char *line;
    bool font;
};

// Only read-only private mappings of font files: a written or shared page, a cache file or a path that merely
// holds a font's name are left alone.
TEST(ReadOncePagesTest, OnlyReadOnlyPrivateMappingsOfFontFilesAreFound)
{
    // The three x.otf rows differ from an accepted one in their permissions, so a path check alone
    // would wrongly take them. The accepted rows also cover an upper-case ending and a path with
    // blanks. The last row ends below its start, which would give a negative length.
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
        // Each line goes in alone and without a line break, so a wrong row is named by its own
        // text.
        const QList<ReadOncePages::Range> found = ReadOncePages::fontMappingsIn(QByteArrayView(row.line));
        EXPECT_EQ(found.size(), row.font ? 1 : 0) << row.line;
    }

    // The same rows as one text. The four accepted ones touch end to start, 0x7f0000100000 being
    // both the end of the first and the start of the second, yet they must come back as four
    // ranges in the order of the lines, not joined.
    QByteArray maps;
    for (const MapsCase &row : cases)
        maps += QByteArray(row.line) + '\n';
    const QList<ReadOncePages::Range> all = ReadOncePages::fontMappingsIn(maps);
    // Stops here on a wrong count, since front() and back() need a list that isn't empty.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.front(), (ReadOncePages::Range { 0x7f0000000000, 0x7f0000100000 }));
    EXPECT_EQ(all.back(), (ReadOncePages::Range { 0x7f0000300000, 0x7f0000400000 }));
}

// Sums the resident size of the mappings that start inside the given range, as /proc/self/smaps
// reports it. A sum is needed because the kernel may list one range as several mappings. Gives -1
// if smaps can't be opened, which fails the lower bounds checked below.
long residentKiB(const void *begin, std::size_t length)
{
    const long page = sysconf(_SC_PAGESIZE);
    // Clears the low bits to reach the start of the page, which works because a page size is a
    // power of two: 0x12345 becomes 0x12000 with 4 KiB pages.
    const auto start = reinterpret_cast<std::uintptr_t>(begin) & ~std::uintptr_t(page - 1);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    // Carries the verdict on a mapping's header line over to the field lines that follow it, up to
    // the next header.
    bool inside = false;
    long rss = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        // A header reads "from-to perms ...", with a dash before its first blank. A field such as
        // "Rss:  4096 kB" has no such dash and falls through to the other branch.
        if (dash > 0 && blank > dash) {
            bool ok = false;
            const auto from = line.left(dash).toULongLong(&ok, 16);
            inside = ok && from >= start && from < start + length;
        } else if (inside && line.startsWith("Rss:")) {
            // "Rss:      4096 kB" loses its first four characters and outer blanks, and the part
            // before the next blank, 4096, is added.
            rss += line.mid(4).trimmed().split(' ').front().toLong();
        }
    }
    return rss;
}

// Writes a file with a known pattern and keeps it mapped for the object's lifetime, owning both
// the descriptor and the mapping. If a step fails, data stays null, so a test must check it before
// calling touch() or intact().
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
        // The low byte of i * 7 + 3 gives 3, 10, 17 and so on, wrapping from 255 at i = 36 to 6 at
        // i = 37. A page that came back zeroed would therefore not pass intact().
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + 3);
        file.write(content);
        file.close();
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // PROT_READ with MAP_PRIVATE shows up as "r--p" in the maps, the one kind of mapping
        // accepted for fonts. A failed open leaves fd at -1, and mmap then reports MAP_FAILED.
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
    // Reads a byte in every 4096 so that the pages become resident. The volatile access keeps the
    // compiler from dropping reads whose sum nobody uses.
    unsigned touch() const
    {
        unsigned sum = 0;
        for (std::size_t i = 0; i < size; i += 4096)
            sum += *static_cast<volatile unsigned char *>(data + i);
        return sum;
    }
    // Compares every byte with the pattern written by the constructor. This reads released pages
    // in again, so residency has to be measured before it.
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
TEST(ReadOncePagesTest, AFontFilesPagesGoBackAndReadTheSameAfterwards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr std::size_t kBytes = 4 << 20;
    // Both files have the same size, content and kind of mapping; only the file name's ending
    // tells the font from the other.
    const Mapped font(dir.filePath(QStringLiteral("Face.ttc")), kBytes);
    const Mapped other(dir.filePath(QStringLiteral("data.bin")), kBytes);
    ASSERT_TRUE(font.data && other.data);
    font.touch();
    other.touch();
    // The font must be resident first, or the drop measured below would show nothing. 3072 of the
    // 4096 KiB are enough, which leaves some slack.
    ASSERT_GE(residentKiB(font.data, kBytes), 3 * 1024);

    LinuxReadOncePages pages;
    // A lower bound, because other font mappings and relocation tables in the process may add to
    // the total.
    EXPECT_GE(pages.release(), std::uint64_t(kBytes));

    EXPECT_LT(residentKiB(font.data, kBytes), 256) << "the font's pages are handed back";
    EXPECT_GE(residentKiB(other.data, kBytes), 3 * 1024) << "other files keep theirs";
    EXPECT_TRUE(font.intact()) << "read again from the file as they were";
}

// A dynamic section and the ranges that may be released for it. An empty expectation means that
// the object's tables must be left alone.
struct TableCase {
    const char *name;
    std::vector<ElfW(Dyn)> dynamic;
    std::vector<ReadOncePages::Range> expected; // offsets from the load address
};

// An object of three segments as a link lays them out: read-only (the tables), code, and data whose first part
// turns read-only once relocated.
TEST(ReadOncePagesTest, OnlyWholePagesOfFinishedTablesInTheReadOnlySegment)
{
    constexpr std::uintptr_t kBase = 0x7f0000000000;
    constexpr std::uintptr_t kPage = 0x1000;
    // Offsets from the load address: tables in 0 to 0x10000, code up to 0x20000, data from there
    // to 0x29000 in memory. The relocated read-only part covers 0x20000 to 0x24000, and the
    // dynamic section starts right after it.
    const std::vector<ElfW(Phdr)> headers {
        { PT_LOAD, PF_R, 0, 0, 0, 0x10000, 0x10000, kPage },
        { PT_LOAD, PF_R | PF_X, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, kPage },
        { PT_LOAD, PF_R | PF_W, 0x20000, 0x20000, 0x20000, 0x8000, 0x9000, kPage },
        { PT_GNU_RELRO, PF_R, 0x20000, 0x20000, 0x20000, 0x4000, 0x4000, 1 },
        { PT_DYNAMIC, PF_R | PF_W, 0x24000, 0x24000, 0x24000, 0x200, 0x200, 8 },
    };
    // Addresses and sizes both go through d_val, which shares its storage with d_ptr.
    auto entry = [](ElfW(Sxword) tag, std::uintptr_t value) {
        ElfW(Dyn) dyn {};
        dyn.d_tag = tag;
        dyn.d_un.d_val = value;
        return dyn;
    };
    // Starts round up and ends round down, after neighbouring tables are joined. In the first row
    // 0x1008 + 0x5000 meets the calls' table at 0x6008, which ends at 0x7008, so the whole pages
    // are 0x2000 to 0x7000. Rounded separately, the page at 0x6000 would be lost. With "less than
    // a page", 0x1008 to 0x1808 holds no whole page. Calls bound lazily still need their table at
    // the first call, so it counts only with immediate binding.
    const std::vector<TableCase> cases {
        { "bound at load: the data's table and the calls' table, joined",
            { entry(DT_RELA, 0x1008), entry(DT_RELASZ, 0x5000), entry(DT_JMPREL, 0x6008), entry(DT_PLTRELSZ, 0x1000),
                entry(DT_FLAGS, DF_BIND_NOW) },
            { { 0x2000, 0x7000 } } },
        { "bound at load, said by the other flags",
            { entry(DT_RELA, 0x1008), entry(DT_RELASZ, 0x5000), entry(DT_JMPREL, 0x6008), entry(DT_PLTRELSZ, 0x1000),
                entry(DT_FLAGS_1, DF_1_NOW) },
            { { 0x2000, 0x7000 } } },
        { "calls bound as they come: their table stays",
            { entry(DT_RELA, 0x1008), entry(DT_RELASZ, 0x5000), entry(DT_JMPREL, 0x6008), entry(DT_PLTRELSZ, 0x1000) },
            { { 0x2000, 0x6000 } } },
        { "addresses the loader has already moved",
            { entry(DT_RELA, kBase + 0x1008), entry(DT_RELASZ, 0x5000), entry(DT_BIND_NOW, 0) },
            { { 0x2000, 0x6000 } } },
        { "packed relative relocations and the older form",
            { entry(DT_RELR, 0x2000), entry(DT_RELRSZ, 0x2000), entry(DT_REL, 0x8000), entry(DT_RELSZ, 0x3000) },
            { { 0x2000, 0x4000 }, { 0x8000, 0xb000 } } },
        { "less than a page", { entry(DT_RELA, 0x1008), entry(DT_RELASZ, 0x800) }, {} },
        { "relocations that write into the code", { entry(DT_RELA, 0x1008), entry(DT_RELASZ, 0x5000), entry(DT_TEXTREL, 0) },
            {} },
        { "the same, said by the flags",
            { entry(DT_RELA, 0x1008), entry(DT_RELASZ, 0x5000), entry(DT_FLAGS, DF_TEXTREL | DF_BIND_NOW) }, {} },
        { "a table in the code", { entry(DT_RELA, 0x11000), entry(DT_RELASZ, 0x3000) }, {} },
        { "a table in the written data", { entry(DT_RELA, 0x24000), entry(DT_RELASZ, 0x3000) }, {} },
        { "a table across the end of its segment", { entry(DT_RELA, 0xe000), entry(DT_RELASZ, 0x4000) }, {} },
        { "no size", { entry(DT_RELA, 0x1000) }, {} },
    };
    for (const TableCase &row : cases) {
        // The tables hold offsets while the function returns absolute addresses, so the load
        // address is added here.
        QList<ReadOncePages::Range> expected;
        for (const ReadOncePages::Range &range : row.expected)
            expected.append({ kBase + range.begin, kBase + range.end });
        // The page size is passed in, so the expected numbers hold on a system with larger pages
        // too.
        EXPECT_EQ(LinuxReadOncePages::relocationTablesOf(kBase, headers, row.dynamic, kPage), expected) << row.name;
    }
}

// Whether the process holds the page at address, from /proc/self/pagemap.
bool resident(int pagemap, std::uintptr_t address)
{
    std::uint64_t entry = 0;
    // The file holds one 64-bit entry per virtual page. With 4 KiB pages, address 0x5000 is page 5
    // and its entry is at byte 40.
    const off_t at = off_t(address / std::uintptr_t(sysconf(_SC_PAGESIZE)) * sizeof entry);
    // Bit 63 of an entry means the page is in memory. A failed or short read counts as not
    // resident.
    return pread(pagemap, &entry, sizeof entry, at) == sizeof entry && (entry >> 63) != 0;
}

// Callback for dl_iterate_phdr that keeps the widest range in the caller's Range. Returning 0
// makes the walk go on to the next object; another value would end it early.
int largestTables(dl_phdr_info *info, std::size_t, void *data)
{
    auto *largest = static_cast<ReadOncePages::Range *>(data);
    for (const ReadOncePages::Range &range : LinuxReadOncePages::relocationTablesOf(*info)) {
        if (range.end - range.begin > largest->end - largest->begin)
            *largest = range;
    }
    return 0;
}

// The largest relocation table of this test program and its libraries leaves the process and reads the same
// afterwards; a plugin loaded after that binds as before.
TEST(ReadOncePagesTest, TheLoadersTablesGoBackAndReadTheSameAfterwards)
{
    ReadOncePages::Range table;
    dl_iterate_phdr(&largestTables, &table);
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    ASSERT_GE(table.end - table.begin, 4 * page) << "no relocation table of a few pages";
    // Multiplying by 31 makes the sum depend on the order of the words. The volatile reads really
    // touch memory, so a call also brings the whole table in.
    auto checksum = [&table] {
        std::uint64_t sum = 0;
        for (std::uintptr_t at = table.begin; at < table.end; at += sizeof(std::uint64_t))
            sum = sum * 31 + *reinterpret_cast<const volatile std::uint64_t *>(at);
        return sum;
    };
    auto residentPages = [&table, page](int pagemap) {
        int count = 0;
        for (std::uintptr_t at = table.begin; at < table.end; at += page)
            count += resident(pagemap, at) ? 1 : 0;
        return count;
    };
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY);
    ASSERT_GE(pagemap, 0);
    // Has to run before the first count, as it is what makes the table's pages resident.
    const std::uint64_t before = checksum();
    const int pages = int((table.end - table.begin) / page);
    EXPECT_EQ(residentPages(pagemap), pages);

    LinuxReadOncePages readOnce;
    EXPECT_GE(readOnce.release(), table.end - table.begin);

    // Counted before the second checksum, which reads the pages in again.
    EXPECT_EQ(residentPages(pagemap), 0) << "the table's pages are handed back";
    EXPECT_EQ(checksum(), before) << "read again from the file as they were";
    ::close(pagemap);

    // Goes through the image plugin after the release, so the loader works with objects whose
    // tables were dropped.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QBuffer bytes;
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&bytes, "JPEG")) << "the toolkit's JPEG plugin loads";
    // Compares the size alone, since JPEG doesn't keep pixels exactly.
    EXPECT_EQ(QImage::fromData(bytes.data(), "JPEG").size(), QSize(8, 8));
}

} // namespace
