/*
 * Picks the font files out of the text of a maps listing; it only reads the text and leaves the
 * mappings alone. The text is walked line by line, each field being cut off the front of the line
 * until only the path remains. A line that does not parse or does not qualify is skipped, and the
 * ranges found keep the order of the listing.
 */
#include "platform/desktop/read_once_pages.h"

#include <QLatin1StringView>

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

bool endsWithFontSuffix(std::string_view path)
{
    const QLatin1StringView name(path.data(), qsizetype(path.size()));
    for (const char *suffix : { ".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa" }) {
        if (name.size() > qsizetype(std::strlen(suffix)) && name.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool readHex(std::string_view text, std::uintptr_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is no hex digit, so the check of the end turns
    // down text such as "12g4"; empty text comes back as an error.
    return error == std::errc() && end == text.data() + text.size();
}

// The next field of a maps line, separated by blanks; the rest of the line (the path, which may hold blanks)
// when it is the last.
std::string_view nextField(std::string_view &line)
{
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    // The blank after the field stays in the line, and the next call skips it.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

} // namespace

QList<ReadOncePages::Range> ReadOncePages::fontMappingsIn(QByteArrayView maps)
{
    QList<Range> ranges;
    std::string_view rest(maps.data(), std::size_t(maps.size()));
    while (!rest.empty()) {
        // The last line may lack its newline: substr then takes all that is left and the rest
        // becomes empty, which ends the loop.
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);

        const std::string_view addresses = nextField(line);
        const std::string_view permissions = nextField(line);
        for (int skipped = 0; skipped < 3; ++skipped) // offset, device, inode
            nextField(line);
        // Only the leading blanks go, so a path such as "/fonts/My Font.ttf" stays whole.
        const std::size_t pathStart = line.find_first_not_of(' ');
        const std::string_view path = pathStart == std::string_view::npos ? std::string_view() : line.substr(pathStart);

        const std::size_t dash = addresses.find('-');
        Range range;
        if (dash == std::string_view::npos || !readHex(addresses.substr(0, dash), range.begin)
            || !readHex(addresses.substr(dash + 1), range.end) || range.end <= range.begin)
            continue;
        // Read-only and private: pages nobody wrote, so the file gives them back as they were.
        if (permissions != "r--p" || !path.starts_with('/') || !endsWithFontSuffix(path))
            continue;
        ranges.append(range);
    }
    return ranges;
}
