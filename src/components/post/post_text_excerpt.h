#pragma once

#include <QString>

// Cuts of a server's post text made before any layout: a body may be megabytes long, and laying all of it out
// on the UI loop stalls the window, so cards and the detail screen lay out only a bounded chunk at a time.
namespace PostTextExcerpt {

// Where a chunk of at most `limit` UTF-16 units that starts at `from` ends: the end of the text when the rest
// fits; else just after the chunk's last line break when that lies in its final quarter; else the last
// grapheme boundary within the limit (never inside a surrogate pair or a cluster), at least one unit on.
[[nodiscard]] qsizetype chunkEnd(const QString &text, qsizetype from, qsizetype limit);
// The text from its first non-blank character on, cut to a chunk of at most `limit` units and followed by "…"
// when something was left out.
[[nodiscard]] QString excerpt(const QString &text, qsizetype limit);

} // namespace PostTextExcerpt
