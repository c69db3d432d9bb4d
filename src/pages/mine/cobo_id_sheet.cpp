/*
 * Shows the CoBo ID in a bottom sheet and lets it be changed when the loaded settings allow it.
 * showCoboIdSheet() creates the view model with a confirmation callback, opens the sheet, starts
 * the load and waits for the sheet to close. The content redraws itself from the view model's
 * state on stateChanged and sends presses back as load, save or a close request. The value carried
 * by closeRequested closes the sheet and becomes the caller's result.
 */
#include "pages/mine/cobo_id_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/text_input_bottom_sheet.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/mine_clipboard.h"
#include "viewmodels/mine/cobo_id_sheet_view_model.h"

#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *mutedLabel(QWidget *parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *label = new NuvoLabel(parent);
    label->setWordWrap(true);
    // Shows later texts literally; by default a QLabel guesses whether a string is rich text and
    // would interpret markup in it.
    label->setTextFormat(Qt::PlainText);
    label->setFont(s.home.body.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(s.muted.name()));
    return label;
}

// The confirmation of a change: "再想想" and "确认修改" side by side, no icon.
QCoro::Task<bool> confirmChange(QPointer<QWidget> anchor, QString title, QString message)
{
    auto *dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("cobo-id-confirm"));
    dialog->setTitle(title);
    dialog->setMessage(message);
    dialog->setInlineActions(true);
    dialog->addAction(QStringLiteral("再想想"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("确认修改"), NuvoAlertDialog::kConfirmed);
    // A dialog that ends without a choice yields an empty optional, which is unequal to kConfirmed
    // and so counts as a refusal, just like 再想想.
    const std::optional<int> choice = co_await dialog->choose();
    co_return choice == NuvoAlertDialog::kConfirmed;
}

} // namespace

CoboIdSheetContent::CoboIdSheetContent(
    std::shared_ptr<CoboIdSheetViewModel> viewModel, QLineEdit *input, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_input(input)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("cobo-id-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.home.sheetPadding, s.home.sheetPadding, s.home.sheetPadding, s.home.sheetPadding);
    column->setSpacing(s.home.sectionGap);
    auto *handle = new QWidget(this);
    handle->setFixedSize(s.home.sheetHandleWidth, s.home.sheetHandleHeight);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(s.hairline.name()).arg(s.home.sheetHandleHeight / 2));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    m_title = new NuvoLabel(this);
    m_title->setFont(s.home.sheetTitle.font);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_spinner = new NuvoSpinner(s.home.errorIconSize, s.home.spinnerStroke, s.brand, this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(s.home.identityLineGap * 2);
    // The line edit comes from the sheet helper and is adopted here: as a child of m_form it is
    // hidden and deleted together with the form.
    m_input->setParent(m_form);
    m_input->setObjectName(QStringLiteral("cobo-id-input"));
    nuvoInputDecoration(QStringLiteral("输入你喜欢的 CoBo 号"), QStringLiteral("CoBo 号")).applyTo(m_input);
    m_input->setMaxLength(s.home.coboIdMaxLength);
    m_input->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    form->addWidget(m_input);
    m_hint = mutedLabel(m_form);
    m_hint->setObjectName(QStringLiteral("cobo-id-hint"));
    form->addWidget(m_hint);
    m_cooldown = mutedLabel(m_form);
    form->addWidget(m_cooldown);
    column->addWidget(m_form);

    m_error = new NuvoLabel(this);
    m_error->setObjectName(QStringLiteral("cobo-id-error"));
    m_error->setWordWrap(true);
    m_error->setFont(s.home.body.font);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(s.danger.name()));
    column->addWidget(m_error);

    m_primary = new QPushButton(this);
    m_primary->setObjectName(QStringLiteral("cobo-id-primary"));
    NuvoTheme::setButtonKind(m_primary, NuvoButtonKind::Filled);
    column->addWidget(m_primary);
    m_copy = new QPushButton(QStringLiteral("复制当前 CoBo 号"), this);
    m_copy->setObjectName(QStringLiteral("cobo-id-copy-current"));
    NuvoTheme::setButtonKind(m_copy, NuvoButtonKind::Text);
    column->addWidget(m_copy);

    connect(m_primary, &QPushButton::clicked, this, &CoboIdSheetContent::primaryPressed);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // Takes the ID from the loaded settings, not from the input, so an unsaved edit is not
        // what gets copied.
        if (const std::optional<CoboIdSettings> &settings = m_viewModel->state().settings)
            copyCoboId(this, settings->coboId, QStringLiteral("CoBo 号已复制"));
    });
    // Text from the view model enters the input here. render() leaves the text alone, so a state
    // change does not overwrite what the user is typing.
    connect(m_viewModel.get(), &CoboIdSheetViewModel::inputReplaced, this, [this](const QString &text) {
        m_input->setText(text);
        m_input->deselect();
    });
    connect(m_viewModel.get(), &CoboIdSheetViewModel::stateChanged, this, &CoboIdSheetContent::render);
    // The connection reports later changes only, so the present state is drawn once by hand.
    render();
}

// Follows the same cases as the button label in render(), so both have to change together: no
// settings retries the load, changeable settings save the input, fixed settings just close. The
// close request carries nullopt because nothing changed.
void CoboIdSheetContent::primaryPressed()
{
    const CoboIdSheetState &state = m_viewModel->state();
    if (!state.settings) {
        fireAndForget(m_viewModel->load());
    } else if (state.settings->canChange) {
        fireAndForget(m_viewModel->save(m_input->text()));
    } else {
        Q_EMIT m_viewModel->closeRequested(std::nullopt);
    }
}

void CoboIdSheetContent::render()
{
    const CoboIdSheetState &state = m_viewModel->state();
    m_title->setText(m_viewModel->title());
    m_spinner->setVisible(state.loading);
    // After a failed load, loading is false and settings are empty: form and copy button stay
    // hidden, and the primary button offers 重新加载.
    m_form->setVisible(!state.loading && state.settings.has_value());
    const bool changeable = state.settings && state.settings->canChange;
    // Read-only instead of disabled, so the ID can still be selected. A running save also locks it
    // against typing.
    m_input->setReadOnly(!changeable || state.saving);
    m_hint->setText(m_viewModel->hint());
    const std::optional<QString> cooldown = m_viewModel->cooldownLine();
    m_cooldown->setVisible(cooldown.has_value());
    m_cooldown->setText(cooldown.value_or(QString()));
    m_error->setVisible(state.error.has_value());
    m_error->setText(state.error.value_or(QString()));
    m_primary->setVisible(!state.loading);
    m_copy->setVisible(!state.loading && state.settings.has_value());
    if (!state.settings) {
        m_primary->setText(QStringLiteral("重新加载"));
        m_primary->setEnabled(true);
    } else if (state.saving) {
        m_primary->setText(QStringLiteral("正在保存…"));
        m_primary->setEnabled(false);
    } else {
        m_primary->setText(changeable ? QStringLiteral("保存") : QStringLiteral("我知道了"));
        m_primary->setEnabled(true);
    }
}

QCoro::Task<std::optional<CoboIdSettings>> showCoboIdSheet(QWidget *context, CoboIdSheetHolderFactory makeHolder)
{
    const MineStyle &s = MineStyle::standard();
    const QPointer<QWidget> anchor(context);
    // The callback keeps a QPointer, since the confirmation is asked for later, when context may
    // already be destroyed.
    auto viewModel = makeHolder([anchor](QString title, QString message) { return confirmChange(anchor, title, message); });
    TextInputSheetOptions options;
    options.topCornerRadius = s.home.sheetCornerRadius;
    auto showing = showTextInputBottomSheet<std::optional<CoboIdSettings>>(
        context,
        [viewModel](NuvoTextInputSheet *sheet, QLineEdit *controller,
            std::function<void(std::optional<CoboIdSettings>)> close) -> QWidget * {
            auto *content = new CoboIdSheetContent(viewModel, controller);
            // Both connections use content as context object, so they end with it. The second one
            // depends on that: its lambda holds a shared_ptr to the object that owns the
            // connection, which would keep itself alive if it stayed connected.
            QObject::connect(viewModel.get(), &CoboIdSheetViewModel::closeRequested, content,
                [close](const std::optional<CoboIdSettings> &changed) { close(changed); });
            // While a change is sent the sheet stays (neither the barrier nor Escape closes it): its outcome must
            // reach the user. The sheet follows the content's height as loading gives way to the form.
            const QPointer<NuvoTextInputSheet> guard(sheet);
            QObject::connect(viewModel.get(), &CoboIdSheetViewModel::stateChanged, content, [guard, viewModel] {
                if (!guard)
                    return;
                guard->setDismissible(!viewModel->state().saving);
                // Waits for the next event-loop pass, when render() has already shown or hidden
                // its widgets, so the refit works on the updated content.
                QTimer::singleShot(0, guard, [guard] {
                    if (guard)
                        guard->refitContent();
                });
            });
            return content;
        },
        s.surface, options);
    // Has to come before the await, which resumes only when the sheet has closed; a load placed
    // after it would start too late.
    fireAndForget(viewModel->load());
    // The outer optional is empty when the sheet was dismissed, the inner one when it closed
    // without a change; both become nullopt for the caller.
    const std::optional<std::optional<CoboIdSettings>> result = co_await std::move(showing);
    co_return result ? *result : std::nullopt;
}
