/*
 * Builds the bottom sheet for editing a remark and hands the entered text back to the awaiting
 * caller, which has to store it. The shared text input sheet supplies the field and the close
 * callback, and the builder here arranges them with a title, a description and buttons. The Enter
 * key and the button row are given the same callback, so both end the sheet by the same path.
 */
#include "components/messages/conversation_remark_sheet.h"

#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/text_input_bottom_sheet.h"
#include "components/messages/chat_settings_style.h"
#include "utils/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel *styledLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    // Keeps QLabel from detecting markup, so a label or description containing tags shows them
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    // name() yields #RRGGBB without alpha, so the text is drawn opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

QWidget *remarkSheetContent(const ConversationRemarkSheetOptions &options, NuvoTextInputSheet *owner,
    QLineEdit *field, std::function<void(QString)> close)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("conversation-remark-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.sheetPadding, s.sheetGap, s.sheetPadding, s.sheetPadding);
    column->setSpacing(s.sheetGap);

    auto *handle = new QWidget(content);
    handle->setFixedSize(s.sheetHandleWidth, s.sheetHandleHeight);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(s.handle.name()).arg(s.sheetHandleHeight / 2));
    column->addWidget(handle, 0, Qt::AlignHCenter);

    QLabel *title = styledLabel(
        QStringLiteral("修改") + options.subjectLabel + QStringLiteral("备注"), s.sheetTitle, content);
    title->setObjectName(QStringLiteral("conversation-remark-title"));
    column->addWidget(title);

    // The field is created by the sheet; from here on it belongs to the content and is deleted
    // with it.
    field->setParent(content);
    field->setObjectName(options.inputKey);
    nuvoInputDecoration(QStringLiteral("请输入") + options.subjectLabel + QStringLiteral("备注")).applyTo(field);
    // QLineEdit cuts longer text to this limit, an initial remark included.
    field->setMaxLength(s.remarkMaxLength);
    field->setFixedHeight(s.fieldHeight);
    column->addWidget(field);

    QLabel *description = styledLabel(options.description, s.description, content);
    description->setWordWrap(true);
    column->addWidget(description);

    column->addLayout(textInputSheetButtons(owner, field, close, content,
        { QStringLiteral("conversation-remark-cancel"), QStringLiteral("conversation-remark-confirm"),
            QStringLiteral("确定"), s.sheetGap, s.buttonHeight }));
    // Enter passes the trimmed text on without checking it, so a blank field closes with an empty
    // string. With content as the context object, the connection ends when the content is
    // destroyed.
    QObject::connect(field, &QLineEdit::returnPressed, content, [field, close] { close(Text::trim(field->text())); });
    return content;
}

} // namespace

// Options are taken by value so that they live in the coroutine frame while the sheet is open. The
// context is a plain pointer, which the coroutine does not keep alive.
QCoro::Task<std::optional<QString>> showConversationRemarkSheet(QWidget *context, ConversationRemarkSheetOptions options)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    TextInputSheetOptions sheetOptions;
    sheetOptions.initialText = options.initialRemark;
    sheetOptions.barrierColor = s.sheetBarrier;
    sheetOptions.topCornerRadius = s.sheetCornerRadius;
    auto showing = showTextInputBottomSheet<QString>(
        context,
        [options](NuvoTextInputSheet *sheet, QLineEdit *field, std::function<void(QString)> close) -> QWidget * {
            return remarkSheetContent(options, sheet, field, std::move(close));
        },
        s.surface, sheetOptions);
    // The sheet's result passes through unchanged, so no value and an empty remark remain
    // different answers.
    co_return co_await std::move(showing);
}
