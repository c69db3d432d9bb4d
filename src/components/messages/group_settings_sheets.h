#pragma once

#include "models/chat/chat_group_member.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// "修改群昵称": one line of at most 30 characters with its "n/30" count; "确定" (and the keyboard's done) closes
// with the trimmed text while it has 1 to 30 characters. None when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showEditGroupNameSheet(QWidget *context, QString initial);

// "编辑群公告": a 120 px field of at most 500 characters; "发布" closes with the trimmed text while it has 1 to 500
// characters, so an empty notice is never published from here.
QCoro::Task<std::optional<QString>> showEditGroupNoticeSheet(QWidget *context, QString initial);

// Whether a trimmed text of that many UTF-16 units may be sent.
[[nodiscard]] bool groupTextFits(const QString &text, int limit);

// A candidate of the admin selection: the member with the name shown for it.
struct GroupAdminCandidate final {
    ChatGroupMember member;
    QString displayName;
};

// The candidates whose shown name, nickname or sort key contains the trimmed search text (any case); all of
// them for an empty search.
[[nodiscard]] QList<GroupAdminCandidate> filterGroupAdminCandidates(
    const QList<GroupAdminCandidate> &candidates, const QString &search);

// "设置管理员": a searchable list of the candidates, each with a selection ring, and "确认（已选 N）", which closes
// with the selected ids (the present admins preselected). None when dismissed.
QCoro::Task<std::optional<QSet<qint64>>> showGroupAdminSelectionSheet(
    QWidget *context, QList<GroupAdminCandidate> candidates, QSet<qint64> admins);
