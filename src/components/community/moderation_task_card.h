#pragma once

#include "api/community/moderation_case.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One report task as its community's managers read it: in the list a compact card with "查看详情", on the
// task's own page the full card with its case number.
class ModerationTaskCard final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { ListEntry, Detail };

    ModerationTaskCard(const ModerationCase &task, Kind kind, QWidget *parent = nullptr);

    // The title, or the kind of content when the task has none.
    [[nodiscard]] static QString titleOf(const ModerationCase &task);
    // "举报原因：" and the reason's label, or "待平台判断" for a code outside the reason table.
    [[nodiscard]] static QString reasonLine(const ModerationCase &task);

    [[nodiscard]] QPushButton *detailButton() const { return m_detail; }

Q_SIGNALS:
    void detailRequested(qint64 caseId);

private:
    QPushButton *m_detail = nullptr;
};
