#pragma once

#include "pages/auth/interest_multi_select_sheet.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Opens the interest sheet over context's window, starting from a copy of initialSelection (the caller's list is
// never changed). Resolves with the chosen ids in the order chosen, or none when the sheet was closed without
// "确定".
[[nodiscard]] QCoro::Task<std::optional<QStringList>> showInterestMultiSelectSheet(QWidget *context,
    QList<InterestCategory> categories, QStringList initialSelection, InterestSheetOptions options = {});
