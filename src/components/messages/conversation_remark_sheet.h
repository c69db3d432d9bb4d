#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// What a remark sheet says: the subject label names what the remark is for ("好友", "群"), the input key names
// its field for the pages and tests that look it up.
struct ConversationRemarkSheetOptions final {
    QString description;
    QString initialRemark;
    QString inputKey;
    QString subjectLabel;
};

// The remark editor of a chat's settings, a bottom sheet over context: "修改" + subject + "备注", one field of at
// most 64 characters, the description, then "取消" and "确定". Completes with the field's trimmed text (possibly
// empty) on "确定", with none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showConversationRemarkSheet(QWidget *context, ConversationRemarkSheetOptions options);
