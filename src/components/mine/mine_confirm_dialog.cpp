#include "components/mine/mine_confirm_dialog.h"

#include "components/common/nuvo_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/mine/mine_style.h"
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
        const MineStyle &s = MineStyle::standard();
        setFixedSize(s.home.confirmBadgeSize, s.home.confirmBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &s = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(nuvoWithAlpha(m_accent, 0.10));
        painter.drawEllipse(rect());
        const qreal inset = (width() - s.home.confirmIconSize) / 2.0;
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
    const MineStyle &s = MineStyle::standard();
    const MineStyle &settings = MineStyle::standard();
    const QColor accent = destructive ? settings.danger : settings.brand;
    auto *dialog = new NuvoDialog(context);
    dialog->setObjectName(QStringLiteral("mine-confirm-dialog"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.home.dialogPadding, s.home.dialogPadding + 2, s.home.dialogPadding, s.home.dialogPadding - 4);
    column->setSpacing(0);
    column->addWidget(new ConfirmBadge(accent, destructive, content), 0, Qt::AlignHCenter);
    column->addSpacing(s.home.cardPadding + 2);
    auto *heading = new QLabel(title, content);
    heading->setFont(s.home.dialogTitle.font);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(s.home.identityLineGap * 2);
    auto *text = new QLabel(message, content);
    text->setFont(s.home.body.font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(s.muted.name()));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(s.home.dialogPadding);
    auto *confirm = new QPushButton(confirmLabel, content);
    confirm->setObjectName(QStringLiteral("mine-confirm-dialog-confirm"));
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    if (destructive)
        confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(settings.danger.name()));
    column->addWidget(confirm);
    column->addSpacing(s.home.identityLineGap * 2);
    auto *cancel = new QPushButton(QStringLiteral("取消"), content);
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    column->addWidget(cancel);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(kConfirmed); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finishWith(kCancelled); });
    dialog->setContent(content);
    const std::optional<int> choice = co_await dialog->choose();
    co_return choice == kConfirmed;
}
