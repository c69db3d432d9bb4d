#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The texts of the search results: counts and the stretches of a text that show the keyword.
namespace searchResultText {

// Below 10,000 the plain number; otherwise tens of thousands with one decimal and "万", ".0万" shortened to "万".
[[nodiscard]] QString count(qint64 value);

struct Stretch final {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const Stretch &, const Stretch &) = default;
};
// Every occurrence of the keyword in the text, compared lower-cased, left to right and not overlapping, as
// stretches of the unchanged text. Where lower-casing changes the length of a letter, the stretches still
// start and end on whole characters inside the text. An empty keyword marks nothing.
[[nodiscard]] QList<Stretch> highlights(const QString &text, const QString &keyword);

} // namespace searchResultText
