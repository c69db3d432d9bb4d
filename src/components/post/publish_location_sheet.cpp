/*
 * Asks for a place name and a show-or-hide choice in a bottom sheet. The constructor fills the
 * controls from the values given, and m_show follows the switch. The button and the Enter key both
 * lead to confirm(), which emits the trimmed name with m_show and then closes the sheet.
 */
#include "components/post/publish_location_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_setting_switch_row.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPublishLocationMaxLength = 100;
}

PublishLocationSheet::PublishLocationSheet(QWidget *anchor, const QString &text, bool show)
    : NuvoBottomSheet(anchor, NuvoMenuStyle::standard().surface, NuvoMenuStyle::standard().sheetBarrier, 16, 0.9)
    , m_show(show)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 20);
    layout->setSpacing(12);
    auto *title = new NuvoLabel(QStringLiteral("添加位置"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_field = new QLineEdit(text);
    m_field->setPlaceholderText(QStringLiteral("例如：杭州·西湖"));
    // Also cuts a longer initial text down to 100 characters. The limit applies to the raw input,
    // before confirm() trims it.
    m_field->setMaxLength(kPublishLocationMaxLength);
    layout->addWidget(m_field);
    m_switch = new MineSettingSwitchRow({ .title = QStringLiteral("在动态中展示位置"),
        .subtitle = QStringLiteral("关闭后仅随本次发布保存，不对外展示"), .value = show,
        .onChanged = [this](bool value) {
            // The choice is kept in m_show, which confirm() reads, and written back to the row so
            // that it displays the new value.
            m_show = value;
            m_switch->setValue(value);
        } });
    layout->addWidget(m_switch);
    auto *ok = new QPushButton(QStringLiteral("确认"));
    NuvoTheme::setButtonKind(ok, NuvoButtonKind::Filled);
    layout->addWidget(ok);
    setContent(content);
    connect(ok, &QPushButton::clicked, this, &PublishLocationSheet::confirm);
    connect(m_field, &QLineEdit::returnPressed, this, &PublishLocationSheet::confirm);
}

PublishLocationSheet::~PublishLocationSheet() = default;

void PublishLocationSheet::open()
{
    // Nobody waits for the sheet's result here; the answer travels through the confirmed signal.
    fireAndForget(result());
    m_field->setFocus();
}

void PublishLocationSheet::confirm()
{
    const QString trimmed = m_field->text().trimmed();
    // A name of spaces alone counts as empty: the toast appears and the sheet stays open with its
    // input.
    if (trimmed.isEmpty()) {
        NuvoToast::show(this, QStringLiteral("请输入位置"));
        return;
    }
    Q_EMIT confirmed(trimmed, m_show);
    finish(1);
}
