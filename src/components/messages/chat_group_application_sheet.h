#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// "申请加入社群": the text an applicant sends with a request to join. Gives the trimmed text ("提交申请", possibly
// empty), or none when the sheet was dismissed or "取消" was pressed.
[[nodiscard]] QCoro::Task<std::optional<QString>> showChatGroupApplicationSheet(QWidget *context);
