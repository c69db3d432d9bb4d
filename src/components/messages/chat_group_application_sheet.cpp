/*
 * Builds the body of the join request sheet around a text field that the shared text input sheet
 * supplies, and awaits the answer. The sheet calls back with its field and a close function; the
 * body is laid out around that field, and the close function goes on to the shared button row. The
 * awaited optional string is returned unchanged.
 */
#include "components/messages/chat_group_application_sheet.h"

#include "components/common/nuvo_input_decoration.h"
#include "components/common/text_input_bottom_sheet.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QWidget *applicationSheetContent(NuvoTextInputSheet *owner, QLineEdit *field, std::function<void(QString)> close)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("chat_group_application_sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.sheetPadding, s.sheetPadding, s.sheetPadding, s.sheetPadding);
    column->setSpacing(s.cardGap);
    column->addWidget(chatGroupLabel(QStringLiteral("申请加入社群"), s.cardTitle, content));

    // The field arrives from the sheet, so it is moved under content to be shown, and from then on
    // is destroyed with it.
    field->setParent(content);
    field->setObjectName(QStringLiteral("chat_group_application_message"));
    nuvoInputDecoration(QStringLiteral("简单介绍一下你想加入的原因")).applyTo(field);
    field->setMaxLength(s.applicationMaxLength);
    field->setFixedHeight(s.fieldHeight);
    column->addWidget(field);
    QLabel *counter = chatGroupLabel(QString(), s.memberMeta, content);
    counter->setAlignment(Qt::AlignRight);
    // The limit is copied into the lambda, which outlives this call. size() counts UTF-16 units,
    // so one emoji can add 2 to the count.
    const auto count = [counter, field, limit = s.applicationMaxLength] {
        counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(limit));
    };
    // textChanged fires only on a change, so the first count has to be written by hand.
    count();
    QObject::connect(field, &QLineEdit::textChanged, counter, count);
    column->addWidget(counter);

    column->addLayout(textInputSheetButtons(owner, field, std::move(close), content,
        { QStringLiteral("chat_group_application_cancel"), QStringLiteral("chat_group_application_submit"),
            QStringLiteral("提交申请"), s.cardGap, s.buttonHeight }));
    return content;
}

} // namespace

QCoro::Task<std::optional<QString>> showChatGroupApplicationSheet(QWidget *context)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    TextInputSheetOptions options;
    options.barrierColor = s.sheetBarrier;
    options.topCornerRadius = s.sheetCornerRadius;
    auto showing = showTextInputBottomSheet<QString>(
        context,
        [](NuvoTextInputSheet *sheet, QLineEdit *field, std::function<void(QString)> close) -> QWidget * {
            // Captures nothing: all it needs comes in as arguments, so nothing from the
            // coroutine's frame can dangle.
            return applicationSheetContent(sheet, field, std::move(close));
        },
        s.card, options);
    co_return co_await std::move(showing);
}
