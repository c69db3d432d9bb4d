// The application view of the staff workbench: the status panel, the application form and the links.

#include "pages/companion/companion_provider_workbench_page.h"

#include "api/companion/companion_labels.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_provider_workbench_lines.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kWorkbenchShieldSize = 40;

// A text field that keeps to its most characters and reports every change; the introduction has several lines.
QWidget *workbenchField(const QString &text, int maxLength, bool multiline, const QString &key,
    const std::function<void(const QString &)> &changed, NuvoLabel *counter)
{
    // Counts UTF-16 units, as QString does, so a character outside the basic plane adds two. The
    // counter is held as a plain pointer and must live as long as the field; applicationForm()
    // places both in the same block.
    const auto count = [counter, maxLength](const QString &value) {
        counter->setText(QStringLiteral("%1/%2").arg(value.size()).arg(maxLength));
    };
    // Fills the counter before the signal is connected, so building a field shows its length
    // without reporting a change to the form.
    count(text);
    if (!multiline) {
        auto *edit = new QLineEdit(text);
        edit->setObjectName(key);
        edit->setMaxLength(maxLength);
        edit->setMinimumHeight(40);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [changed, count](const QString &value) {
            count(value);
            changed(value);
        });
        return edit;
    }
    // QPlainTextEdit has no maximum length of its own, unlike QLineEdit, so the limit is enforced
    // in the change handler.
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(key);
    edit->setFixedHeight(96);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength, changed, count] {
        QString value = edit->toPlainText();
        if (value.size() > maxLength) {
            value.truncate(maxLength);
            // setPlainText() would emit textChanged again and run this handler inside itself; the
            // blocker prevents that for the rest of this block. With a limit of 200, pasting up to
            // 203 characters cuts the text to 200, moves the cursor to the end, and then reports
            // the cut text once with the counter at "200/200".
            const QSignalBlocker blocker(edit);
            edit->setPlainText(value);
            edit->moveCursor(QTextCursor::End);
        }
        count(value);
        changed(value);
    });
    return edit;
}

} // namespace

// Builds the whole scrolling view from the given provider: status panel, then the form if the
// state class allows it for this provider, then the links. The returned scroll area has no parent
// yet, so the caller has to place it. The widgets do not follow later changes of provider; a new
// status needs a new call.
QWidget *CompanionProviderWorkbenchPage::applicationView(const CompanionProvider &provider)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-provider-application"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);

    auto *status = new CompanionPanel;
    status->setObjectName(QStringLiteral("companion-provider-status"));
    status->addView(new CompanionProviderShield(kWorkbenchShieldSize));
    status->addView(companionProviderText(
        companionStatusLabel(provider.status), style.sectionTitle, QStringLiteral("companion-provider-status-label")));
    const QStringList lines = companionProviderStatusLines(provider);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The line is recognised by its opening words, so rewording it in
        // companionProviderStatusLines() without changing this prefix would silently give it the
        // larger entry style.
        const bool rule = lines[i].startsWith(QStringLiteral("接单资格由平台单独审核"));
        status->addView(companionProviderText(lines[i], rule ? style.cardLine : style.entryTitle,
            QStringLiteral("companion-provider-status-line-%1").arg(i)));
    }
    column->addWidget(status);

    if (CompanionProviderWorkbenchState::showsApplicationForm(provider))
        column->addWidget(applicationForm());

    auto *orders = new CompanionProviderSection;
    orders->addLink({ QStringLiteral("历史服务订单"), NuvoIconShape::Calendar,
        [this] { push(QStringLiteral("/companion/bookings?scope=provider")); }, QStringLiteral("provider-link-orders") });
    column->addWidget(orders);
    auto *links = new CompanionProviderSection;
    links->addLink({ QStringLiteral("我的历史服务段"), NuvoIconShape::Hourglass,
        [this] { push(QStringLiteral("/companion/provider/history")); }, QStringLiteral("provider-link-history") });
    links->addLink({ QStringLiteral("服务收入与明细"), NuvoIconShape::Bookmark,
        [this] { push(QStringLiteral("/companion/benefits?tab=income")); }, QStringLiteral("provider-link-income") });
    links->addLink({ QStringLiteral("联系平台客服"), NuvoIconShape::ChatBubble, [this] { push(QStringLiteral("/mine/help")); },
        QStringLiteral("provider-link-help") });
    column->addWidget(links);
    // Takes up the spare height, so the panels keep to the top when the content is shorter than
    // the viewport.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Builds one block per entry of kApplicationFields: label and counter, input, hidden error line.
// Typed text is kept in the state and not in the widgets, so a form built again starts from what
// was already entered. The error labels are registered here and filled later by
// renderFormErrors().
QWidget *CompanionProviderWorkbenchPage::applicationForm()
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-provider-form"));
    panel->addView(companionSectionTitle(QStringLiteral("申请成为工作人员")));
    const NuvoTheme theme = NuvoTheme::light();
    for (const CompanionProviderApplicationField &field : CompanionProviderWorkbenchState::kApplicationFields) {
        // This key ties the parts of a field together: it selects the text in the state, ends the
        // object names of counter, input and error, and indexes m_fieldErrors. The state's
        // fieldErrors must use the same key for a message to reach its field.
        const QString key = QString::fromLatin1(field.key);
        const QString label = QString::fromUtf16(field.label);
        auto *block = new QWidget;
        auto *rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        auto *head = new QHBoxLayout;
        head->addWidget(companionProviderText(label, style.entryTitle), 1);
        auto *counter = companionProviderText(QString(), style.cardLine, QStringLiteral("provider-form-count:") + key);
        counter->setWordWrap(false);
        head->addWidget(counter, 0, Qt::AlignRight | Qt::AlignBottom);
        rows->addLayout(head);
        QPointer<CompanionProviderWorkbenchPage> self(this);
        // Only the introduction is multiline, chosen by its key; renaming that key in the field
        // table would turn it into a single-line input.
        QWidget *input = workbenchField(m_state->formText(key), field.maxLength, key == QStringLiteral("introduction"),
            QStringLiteral("provider-form:") + key,
            [self, key](const QString &value) {
                // Each change is written to the state at once, which is why apply() can be called
                // at submit without passing any text.
                if (self)
                    self->m_state->setFormText(key, value);
            },
            counter);
        rows->addWidget(input);
        NuvoTextStyle errorStyle = style.cardLine;
        errorStyle.color = theme.colors().danger;
        auto *error = companionProviderText(QString(), errorStyle, QStringLiteral("provider-form-error:") + key);
        error->hide();
        rows->addWidget(error);
        // Inserting under an existing key replaces the entry, so after a second build the map
        // points to the labels of the newest form. m_formErrors gets the same label paired with
        // its input, so that the first error can be revealed.
        m_fieldErrors.insert(key, error);
        m_formErrors.addField(input, error);
        panel->addView(block);
    }
    panel->addView(companionProviderText(
        QStringLiteral("身份材料通过平台审核渠道提交，此处仅填材料引用编号。"), style.cardLine, QStringLiteral("provider-form-note")));
    auto *submit = new QPushButton(QStringLiteral("提交申请"));
    submit->setObjectName(QStringLiteral("provider-form-submit"));
    NuvoTheme::setButtonKind(submit, NuvoButtonKind::Filled);
    submit->setCursor(Qt::PointingHandCursor);
    connect(submit, &QPushButton::clicked, this, [this] {
        QPointer<CompanionProviderWorkbenchPage> self(this);
        // The page pointer is a parameter and not a capture because parameters are copied into the
        // coroutine frame, whereas this temporary closure is destroyed as soon as the call
        // expression ends. A captured pointer would dangle after the first suspension.
        fireAndForget([](QPointer<CompanionProviderWorkbenchPage> self) -> QCoro::Task<void> {
            // Read without a null check because a QCoro task starts running at once, still within
            // the click on this page. After the co_await that no longer holds, so self is tested
            // again.
            auto applying = self->m_state->apply();
            const bool sent = co_await std::move(applying);
            // The messages stay until the next submit; the first of them is brought into view.
            if (self && !sent)
                (void)self->m_formErrors.revealFirstError();
        }(self));
    });
    m_submit = submit;
    panel->addView(submit);
    return panel;
}

// Copies the state's messages into the labels that applicationForm() registered. It passes over
// every field, not only the failing ones, so a message that has left the state also disappears
// from the form.
void CompanionProviderWorkbenchPage::renderFormErrors()
{
    const QHash<QString, QString> &errors = m_state->state().fieldErrors;
    for (auto it = m_fieldErrors.cbegin(); it != m_fieldErrors.cend(); ++it) {
        // A label can be gone while its key is still in the map, for example after the form was
        // removed.
        if (!it.value())
            continue;
        // value() returns an empty string for a key without an error, which clears and hides the
        // label. With an error only under "introduction", that one label shows and the others are
        // hidden.
        const QString text = errors.value(it.key());
        it.value()->setText(text);
        it.value()->setVisible(!text.isEmpty());
    }
}
