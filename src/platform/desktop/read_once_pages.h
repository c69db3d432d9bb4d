#pragma once

#include <QByteArrayView>
#include <QList>

#include <cstdint>

// Pages the start reads once and the process goes on holding though nothing reads them again:
// - the font files the toolkit's font engine maps whole. Drawing a few dozen glyphs of a CJK face brings in the
//   file cache's blocks around each glyph and each table it reads (about 10 MiB for the first window's two faces),
//   while what the window goes on drawing comes from the toolkit's glyph cache;
// - the relocation tables of the program and its libraries, which the loader reads once when it binds each of
//   them (over a megabyte for the client module alone).
// Once the start has settled the process hands those pages back: they stay in the system's file cache, and a page
// read later maps again from there, as fast as a cached read.
class ReadOncePages {
public:
    struct Range {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;

        [[nodiscard]] bool operator==(const Range &other) const = default;
    };

    virtual ~ReadOncePages() = default;

    // Hands back the resident pages of every font file and relocation table mapped now; the number of bytes of
    // mappings released.
    virtual std::uint64_t release() = 0;

    // The read-only private mappings of font files (".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa", any case)
    // in a text laid out as /proc/PID/maps is.
    [[nodiscard]] static QList<Range> fontMappingsIn(QByteArrayView maps);
};
