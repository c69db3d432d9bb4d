#pragma once

#include "api/mine/creator_homepage_settings.h"
#include "components/mine/mine_bottom_sheet.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

// "社交链接": the three outside links as typed (not checked as links); "完成" hands them back once, the close
// button or a dismissal hands back nothing. Trimming and blanks are the save's business.
class SocialLinksSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    SocialLinksSheet(QWidget *anchor, const CreatorSocialLinks &links);

    [[nodiscard]] static QCoro::Task<std::optional<CreatorSocialLinks>> edit(QWidget *anchor, CreatorSocialLinks links);

    [[nodiscard]] CreatorSocialLinks typed() const;
    [[nodiscard]] QLineEdit *field(int index) const { return m_fields[index]; }

private:
    void complete();

    QLineEdit *m_fields[3] = { nullptr, nullptr, nullptr };
};
