/*
 * Lays out a titled sheet in one column: a drag handle, the heading, then an empty body layout
 * that is filled later. The constructor builds that column and hands it to the base sheet, so
 * whatever is added to body() afterwards lands below the title. addButtons() appends its row at
 * the current end of the body, so it belongs after the other content. Pressing cancel finishes the
 * sheet without a value, while confirm only signals and leaves closing to whoever listens.
 */
#include "components/mine/mine_bottom_sheet.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class MineSheetHandle final : public QWidget {
public:
    MineSheetHandle()
    {
        const MineStyle &style = MineStyle::standard();
        setFixedSize(style.account.handle);
        // Half the height as radius rounds both ends fully: a handle 4 high gets a radius of 2.
        setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                          .arg(nuvoCssColor(style.hairline))
                          .arg(style.account.handle.height() / 2));
        setAttribute(Qt::WA_StyledBackground);
    }
};

} // namespace

// A topRadius of 0 or less takes the style's own sheet radius, which is what the default argument
// does.
MineBottomSheet::MineBottomSheet(QWidget *anchor, const QString &title, int topRadius)
    : NuvoBottomSheet(anchor, MineStyle::standard().surface, MineStyle::standard().sheetBarrier,
          topRadius > 0 ? topRadius : MineStyle::standard().account.sheetTopRadius, 0.9)
{
    const MineStyle &style = MineStyle::standard();
    auto *content = new QWidget;
    m_content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(style.account.sheetPadding);
    column->setSpacing(0);
    m_handle = new MineSheetHandle;
    column->addWidget(m_handle, 0, Qt::AlignHCenter);
    column->addSpacing(style.account.handleGap);
    auto *heading = new NuvoLabel(title);
    heading->setObjectName(QStringLiteral("mine-sheet-title"));
    heading->setAccessibleName(title);
    m_heading = heading;
    heading->setFont(style.account.sheetTitle.font);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.account.sheetTitle.color)));
    column->addWidget(heading);
    column->addSpacing(style.account.titleGap);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body);
    setContent(content);
}

// Until this has run, confirmButton() and cancelButton() return null. A second call would add
// another row and point both at the newer buttons.
QPushButton *MineBottomSheet::addButtons(const QString &confirmLabel)
{
    const MineStyle &style = MineStyle::standard();
    auto *row = new QHBoxLayout;
    row->setSpacing(style.account.buttonGap);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("mine-sheet-cancel"));
    NuvoTheme::setButtonKind(m_cancel, NuvoButtonKind::Outlined);
    m_confirm = new QPushButton(confirmLabel);
    m_confirm->setObjectName(QStringLiteral("mine-sheet-confirm"));
    NuvoTheme::setButtonKind(m_confirm, NuvoButtonKind::Filled);
    row->addWidget(m_cancel, 1);
    row->addWidget(m_confirm, 1);
    m_body->addLayout(row);
    // A tap while the sheet is already closing does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isFinished())
            finish(std::nullopt);
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!isFinished())
            Q_EMIT confirmed();
    });
    return m_confirm;
}

// The null checks cover a sheet without buttons. Buttons made by a later addButtons() would keep
// their default mine-sheet names, hence the order of calls.
void MineBottomSheet::setKeys(const QString &key)
{
    m_content->setObjectName(key + QStringLiteral("-sheet"));
    m_handle->setObjectName(key + QStringLiteral("-drag-handle"));
    m_heading->setObjectName(key + QStringLiteral("-title"));
    if (m_cancel)
        m_cancel->setObjectName(key + QStringLiteral("-cancel"));
    if (m_confirm)
        m_confirm->setObjectName(key + QStringLiteral("-confirm"));
}
