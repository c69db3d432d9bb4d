#pragma once

#include "api/mine/mine_privacy_settings.h"
#include "components/common/nuvo_bottom_sheet.h"

#include <QList>

#include <optional>

class QAbstractButton;

// "谁可以看我的动态": the three choices as radio rows; "确定" closes with the choice, "取消" or a dismissal with
// nothing. Nothing is sent from here.
class PostVisibilitySheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    PostVisibilitySheet(QWidget *anchor, PostVisibility initial);

    [[nodiscard]] static QCoro::Task<std::optional<PostVisibility>> choose(QWidget *anchor, PostVisibility initial);

    [[nodiscard]] PostVisibility selected() const { return m_selected; }
    void select(PostVisibility visibility);

private:
    PostVisibility m_selected;
    QList<QAbstractButton *> m_options;
};
