/*
 * Shows the sheet and waits for it to close, turning its signal and its result into one optional
 * answer: the selection if it was confirmed, otherwise nothing.
 */
#include "pages/auth/interest_multi_select_sheet_show.h"

#include <memory>

QCoro::Task<std::optional<QStringList>> showInterestMultiSelectSheet(
    QWidget *context, QList<InterestCategory> categories, QStringList initialSelection, InterestSheetOptions options)
{
    // The sheet deletes itself once closed: its answer is kept here before it goes.
    const auto chosen = std::make_shared<std::optional<QStringList>>();
    auto *sheet = new InterestMultiSelectSheet(context, std::move(categories), std::move(initialSelection), options);
    QObject::connect(sheet, &InterestMultiSelectSheet::confirmed, sheet,
        [chosen](const QStringList &selection) { *chosen = selection; });
    auto closing = sheet->result();
    const std::optional<int> closed = co_await std::move(closing);
    std::optional<QStringList> answer;
    // An empty result never equals kConfirmed, so closing without a code also leaves the answer
    // empty.
    if (closed == InterestMultiSelectSheet::kConfirmed)
        answer = *chosen;
    co_return answer;
}
