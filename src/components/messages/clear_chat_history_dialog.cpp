#include "components/messages/clear_chat_history_dialog.h"

#include "components/common/nuvo_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/messages/chat_settings_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kConfirmed = 1;
constexpr int kCancelled = 0;

QLabel *centredLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

QWidget *trashBadge(QWidget *parent)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    auto *badge = new QLabel(parent);
    badge->setFixedSize(s.dialogIconCircle, s.dialogIconCircle);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(NuvoIcons::icon(NuvoIconShape::Trash, s.danger, s.dialogIcon).pixmap(s.dialogIcon, s.dialogIcon));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
            .arg(s.trashCircle.name(QColor::HexArgb))
            .arg(s.dialogIconCircle / 2));
    return badge;
}

} // namespace

QCoro::Task<bool> showClearChatHistoryDialog(QWidget *context)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    auto *dialog = new NuvoDialog(context);
    dialog->setObjectName(QStringLiteral("clear-chat-history-dialog"));
    dialog->setBarrierColor(s.dialogBarrier);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.dialogPadding, s.dialogPadding, s.dialogPadding, s.dialogPadding);
    column->setSpacing(s.dialogGap);
    column->addWidget(trashBadge(content), 0, Qt::AlignHCenter);
    column->addWidget(centredLabel(QStringLiteral("清空聊天记录？"), s.dialogTitle, content));
    column->addWidget(centredLabel(QStringLiteral("清空后将无法恢复，请谨慎操作"), s.dialogText, content));
    column->addSpacing(s.dialogGap / 2);

    auto *confirm = new QPushButton(QStringLiteral("确认清空"), content);
    confirm->setObjectName(QStringLiteral("clear-chat-history-confirm"));
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; }")
            .arg(s.danger.name(), s.onDanger.name())
            .arg(s.dialogButtonHeight / 2));
    auto *cancel = new QPushButton(QStringLiteral("取消"), content);
    cancel->setObjectName(QStringLiteral("clear-chat-history-cancel"));
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    cancel->setStyleSheet(QStringLiteral("QPushButton { border-radius: %1px; }").arg(s.dialogButtonHeight / 2));
    for (QPushButton *button : { confirm, cancel }) {
        button->setFixedHeight(s.dialogButtonHeight);
        column->addWidget(button);
    }
    dialog->setContent(content);

    // The buttons close the dialog only while it is still the one shown.
    const QPointer<NuvoDialog> guard(dialog);
    const auto closeWith = [guard](int result) {
        if (guard && guard->isVisible() && !guard->choice())
            guard->finishWith(result);
    };
    QObject::connect(confirm, &QPushButton::clicked, dialog, [closeWith] { closeWith(kConfirmed); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [closeWith] { closeWith(kCancelled); });
    const std::optional<int> choice = co_await dialog->choose();
    co_return choice == kConfirmed;
}
