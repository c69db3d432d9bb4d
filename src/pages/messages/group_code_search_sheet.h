#pragma once

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class GroupCodeSearchViewModel;
class QWidget;

// The "按群号查找" bottom sheet: the user types a full group code, searches, and taps the group found; gives that
// group's id, or none when the sheet was closed otherwise. isCurrent says whether the caller (its page and its
// session) is still valid: searching and choosing do nothing once it is not; makeHolder builds the sheet's holder
// (over that isCurrent) when the sheet opens.
QCoro::Task<std::optional<qint64>> showGroupCodeSearchSheet(
    QWidget *context, std::function<GroupCodeSearchViewModel *()> makeHolder);
