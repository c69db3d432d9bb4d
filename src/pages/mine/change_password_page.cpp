/*
 * Builds the password change form and hands its three entries to a view model, which decides
 * whether the change went through. passwordRow() creates each field and stores it in the member
 * passed by reference, so the rows have to be built before the focus chain is connected. Return in
 * the last field and the button both lead to submit(). Errors and the busy state return through
 * the subscription, while success leaves the page through the navigation with true as its result.
 */
#include "pages/mine/change_password_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_detail_scaffold.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/change_password_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ChangePasswordPage::ChangePasswordPage(
    std::unique_ptr<ChangePasswordViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    const MineStyle &style = MineStyle::standard();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, style.account.rowGap, 0, style.account.rowInset);
    layout->setSpacing(0);
    layout->addWidget(passwordRow(QStringLiteral("原密码"), QStringLiteral("请输入原密码"), m_current));
    layout->addWidget(passwordRow(QStringLiteral("新密码"), QStringLiteral("请输入新密码"), m_new));
    layout->addWidget(passwordRow(QStringLiteral("确认密码"), QStringLiteral("请再次输入新密码"), m_confirm));
    // Text only: the page does not check length or content itself, and submit() passes the fields
    // on as typed.
    auto *rule = new NuvoLabel(QStringLiteral("密码长度为8到64位，需包含字母和数字"));
    rule->setFont(style.account.caption.font);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    rule->setContentsMargins(style.account.rowInset, style.account.rowGap, style.account.rowInset, 0);
    layout->addWidget(rule);
    m_error = new NuvoLabel;
    m_error->setObjectName(QStringLiteral("change-password-error"));
    m_error->setFont(style.account.error.font);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.account.error.color)));
    m_error->setContentsMargins(style.account.rowInset, style.account.rowGap, style.account.rowInset, 0);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    m_submit = new QPushButton(QStringLiteral("确认修改"));
    m_submit->setObjectName(QStringLiteral("change-password-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(style.account.rowInset, style.account.rowInset * 2, style.account.rowInset, 0);
    buttonRow->addWidget(m_submit);
    layout->addLayout(buttonRow);
    layout->addStretch();
    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    // qOverload<> picks the setFocus() without arguments; the bare name is ambiguous because
    // QWidget also has setFocus(Qt::FocusReason).
    connect(m_current, &QLineEdit::returnPressed, m_new, qOverload<>(&QWidget::setFocus));
    connect(m_new, &QLineEdit::returnPressed, m_confirm, qOverload<>(&QWidget::setFocus));
    connect(m_confirm, &QLineEdit::returnPressed, this, [this] { fireAndForget(submit()); });

    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("修改密码");
    options.body = column;
    options.key = QStringLiteral("change-password-page");
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    scaffold->setBackAction([this] {
        // The navigation is held by a QPointer and can be gone before the page, in which case back
        // does nothing.
        if (m_navigation)
            m_navigation->leave(this);
    });
    // Subscribed once m_error and m_submit exist. A state without an error hides the label and
    // also clears its text.
    m_viewModel->subscribe(this, [this](const ChangePasswordState &state) {
        m_error->setVisible(state.error.has_value());
        m_error->setText(state.error.value_or(QString()));
        m_submit->setEnabled(!state.submitting);
    });
}

// The unique_ptr deletes the view model here, where its type is complete; the header only
// forward-declares it.
ChangePasswordPage::~ChangePasswordPage() = default;

// Returns the row without a parent; adding it to the column's layout gives it one. The field
// parameter is output only, so its earlier value does not matter.
QWidget *ChangePasswordPage::passwordRow(const QString &label, const QString &hint, QLineEdit *&field)
{
    const MineStyle &style = MineStyle::standard();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("change-password-row"));
    row->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and bottom line on the row itself; a bare rule would
    // also reach the label, field and toggle inside it.
    row->setStyleSheet(QStringLiteral("#change-password-row { background: %1; border-bottom: 1px solid %2; }")
                           .arg(nuvoCssColor(style.surface), nuvoCssColor(style.hairline)));
    row->setMinimumHeight(style.account.choiceMinHeight + style.account.rowGap);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(style.account.rowInset, 0, style.account.rowInset / 2, 0);
    auto *title = new NuvoLabel(label);
    title->setFont(style.account.body.font);
    // The title gets the width of 确认密码, the longest of the three labels, plus a gap, so the three
    // fields start at the same x position.
    title->setFixedWidth(title->fontMetrics().horizontalAdvance(QStringLiteral("确认密码")) + style.account.rowGap);
    layout->addWidget(title);
    field = new QLineEdit;
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    field->setFrame(false);
    field->setFont(style.account.body.font);
    layout->addWidget(field, 1);
    auto *toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("change-password-toggle-") + label);
    toggle->setAutoRaise(true);
    QLineEdit *edit = field;
    // Reads the echo mode instead of keeping a flag, so icon and tooltip follow the field. For 原密码
    // the masked field gives EyeOff and 显示原密码; after one click it is Eye and 隐藏原密码.
    const auto show = [toggle, edit, label, style] {
        const bool hidden = edit->echoMode() == QLineEdit::Password;
        toggle->setIcon(NuvoIcons::icon(hidden ? NuvoIconShape::EyeOff : NuvoIconShape::Eye, style.muted, style.account.iconSize));
        toggle->setToolTip(nuvoPlainToolTip((hidden ? QStringLiteral("显示") : QStringLiteral("隐藏")) + label));
    };
    show();
    connect(toggle, &QToolButton::clicked, this, [edit, show] {
        edit->setEchoMode(edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        show();
    });
    layout->addWidget(toggle);
    return row;
}

QCoro::Task<void> ChangePasswordPage::submit()
{
    // Guards against the page being destroyed while the request is pending: the fields are read
    // before the await, and the page is touched after it only if self still holds.
    const QPointer<ChangePasswordPage> self(this);
    auto submitting = m_viewModel->submit(m_current->text(), m_new->text(), m_confirm->text());
    const bool changed = co_await std::move(submitting);
    if (self && changed && self->m_navigation)
        self->m_navigation->popIfCurrent(self, true);
}
