#pragma once

#include "components/common/nuvo_anchored_menu.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One row of the anchored action menu; value is what the menu returns when the row is chosen.
template<typename T> struct AnchoredActionMenuEntry final {
    T value;
    QIcon icon;
    QString label;
    // Object name of the row's button, so that tests and accessibility can find it.
    QString key;
};

// Opens the small action card next to the box (right edges aligned, below it or above when there is no
// room), a box in `within`'s coordinates such as a painted button of a list row, and resolves with the chosen
// entry's value; none when dismissed or when there are no entries (then nothing is shown).
template<typename T>
QCoro::Task<std::optional<T>> showAnchoredActionMenu(
    QWidget *within, QRect box, QList<AnchoredActionMenuEntry<T>> entries, QString surfaceKey = {})
{
    if (entries.isEmpty() || !within)
        co_return std::nullopt;
    QList<NuvoAnchoredMenuRow> rows;
    for (const AnchoredActionMenuEntry<T> &entry : entries)
        rows.append(NuvoAnchoredMenuRow { entry.icon, entry.label, entry.key });
    auto *menu = new NuvoAnchoredMenu(within, box, rows, surfaceKey);
    const std::optional<int> chosen = co_await menu->result();
    if (!chosen || *chosen < 0 || *chosen >= entries.size())
        co_return std::nullopt;
    co_return entries.at(*chosen).value;
}

// The same, next to the anchor widget.
template<typename T>
QCoro::Task<std::optional<T>> showAnchoredActionMenu(
    QWidget *anchor, QList<AnchoredActionMenuEntry<T>> entries, QString surfaceKey = {})
{
    return showAnchoredActionMenu<T>(
        anchor, anchor ? anchor->rect() : QRect(), std::move(entries), std::move(surfaceKey));
}
