#include "components/mine/mine_confirm_dialog.h"

#include "components/common/nuvo_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/mine/mine_home_style.h"
#include "components/mine/mine_settings_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kConfirmed = 1;
constexpr int kCancelled = 0;

// The tinted circle with the accent icon.
class ConfirmBadge final : public QWidget {
public:
    ConfirmBadge(const QColor &accent, bool destructive, QWidget *parent)
        : QWidget(parent)
        , m_accent(accent)
        , m_destructive(destructive)
    {
        const MineHomeStyle &s = MineHomeStyle::standard();
        setFixedSize(s.confirmBadgeSize, s.confirmBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineHomeStyle &s = MineHomeStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(nuvoWithAlpha(m_accent, 0.10));
        painter.drawEllipse(rect());
        const qreal inset = (width() - s.confirmIconSize) / 2.0;
        NuvoIcons::paint(painter, m_destructive ? NuvoIconShape::Warning : NuvoIconShape::Info,
            QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_accent);
    }

private:
    QColor m_accent;
    bool m_destructive;
};

} // namespace

QCoro::Task<bool> showMineConfirmDialog(
    QWidget *context, QString confirmLabel, QString message, QString title, bool destructive)
{
    const MineHomeStyle &s = MineHomeStyle::standard();
    const MineSettingsStyle &settings = MineSettingsStyle::standard();
    const QColor accent = destructive ? settings.danger : settings.brand;
    auto *dialog = new NuvoDialog(context);
    dialog->setObjectName(QStringLiteral("mine-confirm-dialog"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.dialogPadding, s.dialogPadding + 2, s.dialogPadding, s.dialogPadding - 4);
    column->setSpacing(0);
    column->addWidget(new ConfirmBadge(accent, destructive, content), 0, Qt::AlignHCenter);
    column->addSpacing(s.cardPadding + 2);
    auto *heading = new QLabel(title, content);
    heading->setFont(s.dialogTitle.font);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(s.identityLineGap * 2);
    auto *text = new QLabel(message, content);
    text->setFont(s.body.font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(s.muted.name()));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(s.dialogPadding);
    auto *confirm = new QPushButton(confirmLabel, content);
    confirm->setObjectName(QStringLiteral("mine-confirm-dialog-confirm"));
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    if (destructive)
        confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(settings.danger.name()));
    column->addWidget(confirm);
    column->addSpacing(s.identityLineGap * 2);
    auto *cancel = new QPushButton(QStringLiteral("取消"), content);
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    column->addWidget(cancel);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(kConfirmed); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(kCancelled); });
    dialog->setContent(content);
    const std::optional<int> choice = co_await dialog->choose();
    co_return choice == kConfirmed;
}
