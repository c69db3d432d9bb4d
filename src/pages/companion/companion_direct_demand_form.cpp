/*
 * Builds the demand form and keeps its widgets in step with the state. buildForm() creates the
 * widgets and wires edits to the state; renderForm() then writes the view back into them on later
 * renders. Since data flows both ways, each write-back is skipped or silenced when it would
 * disturb typing or be taken for a user's edit. The line edits and their error labels sit in two
 * maps under the same field number, while the notes, date and consent box are handled separately.
 */
#include "pages/companion/companion_direct_demand_page.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Field = CompanionDirectDemandForm::Field;

constexpr QColor kDemandFormIcon(0x24, 0x8A, 0x52);
// Counted in QString units (UTF-16), so a character outside the basic plane, such as many emoji,
// uses two of the 1000.
constexpr int kDemandNotesLimit = 1000;

// Makes an error line that starts hidden, so it takes no room in the layout until renderForm()
// shows it.
NuvoLabel *demandErrorLabel(const QString &key)
{
    auto *label = new NuvoLabel;
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const NuvoTextStyle &error = CompanionStyle::standard().demandError;
    // QColor::name() gives #RRGGBB, so any alpha in the style's color is dropped here.
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(error.color.name().toUpper()).arg(error.pixelSize()));
    label->hide();
    return label;
}

QWidget *demandIcon(NuvoIconShape shape)
{
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::pixmap(shape, kDemandFormIcon, 20, 2.0));
    icon->setFixedSize(20, 20);
    // Lets clicks on the icon fall through to the row beneath it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

// Empties the layout at once. Deleting a layout item does not delete the widget it holds, so both
// are deleted; takeAt(0) returns null when nothing is left, which ends the loop.
void clearSlot(QVBoxLayout *slot)
{
    while (QLayoutItem *item = slot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

QLineEdit *CompanionDirectDemandPage::field(Field field) const
{
    // Returns null for a field without a line edit, such as Field::notes, which has its own text
    // box and is not in the map.
    return m_fields.value(static_cast<int>(field), nullptr);
}

// Adds caption, input and error label in that order and records the last two under the field's
// number, which is what puts them under renderForm()'s control. The edit is returned so that the
// caller can set input hints.
QLineEdit *CompanionDirectDemandPage::addField(
    QVBoxLayout *column, Field field, const QString &label, const QString &key, int maxLength)
{
    column->addWidget(companionBenefitText(label, CompanionStyle::standard().benefitFieldLabel));
    auto *edit = new QLineEdit;
    edit->setObjectName(key);
    nuvoInputDecoration(QString(), label).applyTo(edit);
    // Zero means no limit of the form's own, leaving QLineEdit's default in force.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // textEdited fires for user input but not for setText(), so renderForm() can write into the
    // edit without the text coming back as an edit.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { m_state->setText(field, text); });
    column->addWidget(edit);
    NuvoLabel *error = demandErrorLabel(key + QStringLiteral("-error"));
    column->addWidget(error);
    m_fields.insert(static_cast<int>(field), edit);
    m_errors.insert(static_cast<int>(field), error);
    return edit;
}

QWidget *CompanionDirectDemandPage::buildForm()
{
    // The maps and the row key describe the widgets of an earlier form. Clearing m_shownRows
    // matters most: if it still matched, renderForm() would leave the new service and date slots
    // empty.
    m_fields.clear();
    m_errors.clear();
    m_shownRows.clear();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    auto *service = new CompanionPanel;
    auto *serviceHolder = new QWidget;
    m_serviceSlot = new QVBoxLayout(serviceHolder);
    m_serviceSlot->setContentsMargins(0, 0, 0, 0);
    service->addView(serviceHolder);
    addField(service->column(), Field::location, QStringLiteral("服务地点"), QStringLiteral("direct-demand-location"), 0);
    // Input hints steer on-screen keyboards and do not reject other characters, so the text still
    // has to be judged by the view's fieldError().
    addField(service->column(), Field::duration, QStringLiteral("服务时长（分钟）"), QStringLiteral("direct-demand-duration"), 0)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(service->column(), Field::offer, QStringLiteral("我的报价（元）"), QStringLiteral("direct-demand-offer"), 0)
        ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    service->addView(companionBenefitText(QStringLiteral("报价全额计入工作人员报酬，平台暂不抽成；确认人员后再付款。"),
        CompanionStyle::standard().benefitCaption));
    column->addWidget(service);

    auto *trip = new CompanionPanel;
    auto *dateHolder = new QWidget;
    m_dateSlot = new QVBoxLayout(dateHolder);
    m_dateSlot->setContentsMargins(0, 0, 0, 0);
    trip->addView(dateHolder);
    m_dateError = demandErrorLabel(QStringLiteral("direct-demand-date-error"));
    // The message is fixed; renderForm() changes only whether it is visible.
    m_dateError->setText(CompanionDirectDemandView::kInvalidDate);
    trip->addView(m_dateError);
    addField(trip->column(), Field::adults, QStringLiteral("成人（位）"), QStringLiteral("direct-demand-adults"), 0)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(trip->column(), Field::children, QStringLiteral("儿童（位）"), QStringLiteral("direct-demand-children"), 0)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    trip->addView(
        companionBenefitText(QStringLiteral("儿童需成年监护人全程同行"), CompanionStyle::standard().benefitCaption));
    column->addWidget(trip);

    auto *notes = new CompanionPanel;
    const QString notesLabel = QStringLiteral("需求备注（勿填证件及儿童身份信息）");
    notes->addView(companionBenefitText(notesLabel, CompanionStyle::standard().benefitFieldLabel));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("direct-demand-notes"));
    m_notes->setAccessibleName(notesLabel);
    // Makes Tab move on to the next input instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for three lines plus 24px for padding and border: with a line spacing of 20px that is
    // 84px.
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 3 + 24);
    m_notes->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { border: 1px solid #D9DED9; border-radius: 12px; padding: 6px; background: white; }"));
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_notes->toPlainText();
        // QPlainTextEdit has no length limit, so the text is cut here. Pasting up to 1003 units
        // leaves 1000; setPlainText() then fires textChanged again, and that nested call reports
        // the cut text. The cursor is moved because setPlainText() resets it to the start.
        if (text.size() > kDemandNotesLimit) {
            text.truncate(kDemandNotesLimit);
            m_notes->setPlainText(text);
            m_notes->moveCursor(QTextCursor::End);
        }
        // Without this comparison, text that renderForm() writes into the box would be reported
        // back to the state as a user's edit.
        if (text != m_state->state().form.notes)
            m_state->setText(Field::notes, text);
    });
    notes->addView(m_notes);
    column->addWidget(notes);

    auto *contact = new CompanionPanel;
    addField(contact->column(), Field::contactName, QStringLiteral("联系姓名"), QStringLiteral("direct-demand-contact-name"), 50);
    addField(contact->column(), Field::contactPhone, QStringLiteral("联系手机"), QStringLiteral("direct-demand-contact-phone"), 20)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    contact->addView(companionBenefitText(
        QStringLiteral("代订需要在订单中另行邀请成年现场联系人确认授权。"), CompanionStyle::standard().benefitCaption));
    column->addWidget(contact);

    auto *rules = new CompanionPanel;
    rules->addView(companionSectionTitle(QStringLiteral("服务与取消规则")));
    m_rules = new NuvoLabel;
    m_rules->setObjectName(QStringLiteral("direct-demand-rules"));
    m_rules->setTextFormat(Qt::PlainText);
    m_rules->setWordWrap(true);
    rules->addView(m_rules);
    m_accept = new QCheckBox(QStringLiteral("我已成年，已阅读服务及退改规则；如需代订，将另行邀请成年现场联系人接受授权"));
    m_accept->setObjectName(QStringLiteral("direct-demand-accept"));
    // A check box draws its text on one line: the text goes in a wrapping label beside it.
    m_accept->setText(QString());
    m_accept->setAccessibleName(QStringLiteral("我已成年，已阅读服务及退改规则；如需代订，将另行邀请成年现场联系人接受授权"));
    connect(m_accept, &QCheckBox::toggled, this, [this](bool on) { m_state->setAccepted(on); });
    auto *acceptRow = new QWidget;
    auto *acceptLayout = new QHBoxLayout(acceptRow);
    acceptLayout->setContentsMargins(0, 0, 0, 0);
    acceptLayout->addWidget(m_accept, 0, Qt::AlignTop);
    auto *acceptText = new NuvoLabel(m_accept->accessibleName());
    acceptText->setTextFormat(Qt::PlainText);
    acceptText->setWordWrap(true);
    acceptLayout->addWidget(acceptText, 1);
    rules->addView(acceptRow);
    column->addWidget(rules);
    column->addStretch(1);

    m_formErrors.clear();
    // Pairs each edit with its error label for submit(), which calls revealFirstError(). The calls
    // follow the form from top to bottom, so keep that order when adding a field. The parameter
    // hides the method of the same name, hence this->field().
    const auto addError = [this](Field field) { m_formErrors.addField(this->field(field), m_errors.value(static_cast<int>(field))); };
    addError(Field::location);
    addError(Field::duration);
    addError(Field::offer);
    // The date row is drawn anew as the form changes.
    m_formErrors.addField([this] { return m_dateSlot->count() ? m_dateSlot->itemAt(0)->widget() : nullptr; },
        [this] { return !m_dateError->isHidden(); }, m_dateError);
    addError(Field::adults);
    addError(Field::children);
    addError(Field::contactName);
    addError(Field::contactPhone);
    // The consent box has no error label; not being ticked is itself the error.
    m_formErrors.addField([this] { return m_accept; }, [this] { return !m_state->state().form.accepted; });

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("direct-demand-form"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Writes the view into the existing widgets. It needs buildForm() to have run, as the slots,
// labels and inputs are used without null checks.
void CompanionDirectDemandPage::renderForm(const CompanionDirectDemandView &view)
{
    const bool busy = view.formBusy();
    // Revising a booking locks the service type but leaves the date open; a busy form locks both.
    const bool pickableService = !view.revising() && !busy;
    const bool pickableDate = !busy;
    // Key of everything the two rows display. Its last two digits are the enabled flags: "11" for
    // a new demand, "01" when revising, "00" while busy. Anything new that the rows show must be
    // added here, or a change to it won't redraw them.
    const QString rows = view.serviceText() + u'|' + view.dateText() + u'|' + QString::number(pickableService)
        + QString::number(pickableDate);
    if (rows != m_shownRows) {
        m_shownRows = rows;
        clearSlot(m_serviceSlot);
        MineSettingRowOptions service;
        service.title = QStringLiteral("服务类型");
        service.value = view.serviceText();
        service.leading = demandIcon(NuvoIconShape::Luggage);
        service.key = QStringLiteral("direct-demand-service");
        service.enabled = pickableService;
        service.onTap = [this] { pickService(); };
        service.horizontalInset = 0;
        m_serviceSlot->addWidget(new MineSettingRow(std::move(service)));
        clearSlot(m_dateSlot);
        MineSettingRowOptions date;
        date.title = QStringLiteral("出行日期");
        date.value = view.dateText();
        date.leading = demandIcon(NuvoIconShape::Calendar);
        date.key = QStringLiteral("direct-demand-date");
        date.enabled = pickableDate;
        date.onTap = [this] { pickDate(); };
        date.horizontalInset = 0;
        m_dateSlot->addWidget(new MineSettingRow(std::move(date)));
    }
    // Outside the key check because validity also depends on the current time, so it can change
    // while the date text stays the same.
    m_dateError->setVisible(view.dateInvalid(m_state->now()));
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const auto field = static_cast<Field>(it.key());
        QLineEdit *edit = it.value();
        const QString text = view.form.text(field);
        // setText() moves the cursor to the end, so rewriting equal text would disrupt typing in
        // the middle of a field.
        if (edit->text() != text)
            edit->setText(text);
        edit->setEnabled(view.editable(field));
        NuvoLabel *error = m_errors.value(it.key());
        // A message shows only for a field the user has edited and can still change, so an
        // untouched form does not open full of errors.
        const QString message = view.form.wasEdited(field) && view.editable(field) ? view.fieldError(field) : QString();
        error->setText(message);
        error->setVisible(!message.isEmpty());
    }
    if (m_notes->toPlainText() != view.form.notes)
        m_notes->setPlainText(view.form.notes);
    m_notes->setReadOnly(!view.editable(Field::notes));
    m_notes->setEnabled(view.editable(Field::notes));
    m_rules->setText(view.rules());
    m_accept->setEnabled(!busy);
    if (m_accept->isChecked() != view.form.accepted) {
        // Unlike textEdited, toggled also fires for changes made in code; the blocker keeps this
        // one from calling setAccepted() again.
        const QSignalBlocker blocker(m_accept);
        m_accept->setChecked(view.form.accepted);
    }
}
