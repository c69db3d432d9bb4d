/*
 * Builds the help and feedback form once, then updates it from the states the view model
 * publishes. Widget signals call the view model, and render writes the resulting HelpFeedbackState
 * back into the widgets. FAQ rows and screenshot tiles are rebuilt when the data they draw
 * changes, while the other widgets stay in place. buildForm has to run before the subscription,
 * because render uses the widgets it creates. Work that waits, such as choosing a type or
 * submitting, runs in coroutines started from the click handlers.
 */
#include "pages/mine/help_feedback_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_choice_sheet_show.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/feedback_diagnostics_panel.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/support_page_style.h"
#include "components/mine/support_section_label.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/feedback_evidence_tile.h"
#include "pages/mine/feedback_type_field.h"
#include "pages/mine/feedback_upload_tile.h"
#include "pages/mine/help_faq_row.h"
#include "utils/guarded_navigation.h"
#include "utils/text.h"
#include "viewmodels/mine/help_feedback_rules.h"
#include "viewmodels/mine/help_feedback_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A null parent is allowed for labels that a layout adopts later.
QLabel *styledLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    label->setWordWrap(true);
    return label;
}

// The class name serves as the selector, so the box applies to the field and not to its child
// widgets such as scroll bars. The first arg call fills %1 and %2 together, and each later call
// fills the lowest placeholder left.
QString boxedFieldStyle(const SupportPageStyle &style, const QString &widget)
{
    return QStringLiteral("%1 { background: %2; border: %3px solid %4; border-radius: %5px; padding: 8px; }")
        .arg(widget, nuvoCssColor(style.surface))
        .arg(style.fieldBorder)
        .arg(nuvoCssColor(style.hairline))
        .arg(style.fieldRadius);
}

} // namespace

HelpFeedbackPage::HelpFeedbackPage(std::unique_ptr<HelpFeedbackViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("help-feedback"));
    // Read once: the prefix decides whether buildForm adds a card, and render does not touch it
    // again.
    const std::optional<QString> prefix = m_viewModel->state().prefix;

    m_reports = new NuvoAppBarTextAction(QStringLiteral("我的举报"));
    m_reports->setObjectName(QStringLiteral("help-feedback-my-reports"));
    m_scaffold = MineDetailScaffold::on(this,
        MineDetailScaffoldOptions { QStringLiteral("帮助与反馈"), buildForm(prefix), m_reports, {}, nullptr, true, {} });

    // m_back is looked up at the time of the click, so it may be set after construction; until
    // then the back action does nothing.
    m_scaffold->setBackAction([this] {
        if (m_back)
            m_back();
    });
    // The entry is checked again on click, so the rule holds even if the button is triggered while
    // render has it hidden.
    connect(m_reports, &QPushButton::clicked, this, [this] {
        if (!m_viewModel->state().showsReportsEntry())
            return;
        fireAndForget(GuardedNavigation::pushGuarded(m_navigatorOf ? m_navigatorOf(this) : nullptr, QStringLiteral("/mine/reports")));
    });
    // Comes last because render writes to the reports button and to the widgets made in buildForm.
    m_viewModel->subscribe(this, [this](const HelpFeedbackState &state) { render(state); });
}

// Defined where the view model's header is included, since destroying a unique_ptr needs the
// complete type.
HelpFeedbackPage::~HelpFeedbackPage() = default;

// The reference leads into the view model, which the page owns, so callers must not keep it beyond
// the page's life.
const HelpFeedbackState &HelpFeedbackPage::state() const
{
    return m_viewModel->state();
}

const QString &HelpFeedbackPage::draftKey() const
{
    return m_viewModel->draftKey();
}

QString HelpFeedbackPage::submissionText() const
{
    return m_viewModel->submissionText();
}

// Creates the widgets and wires their signals; texts and enabled states that depend on the state
// are left to render. Returns the scroll area for the scaffold to hold.
QWidget *HelpFeedbackPage::buildForm(const std::optional<QString> &prefix)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    auto *scroll = new QScrollArea;
    // Lets the content follow the viewport's width, which the word-wrapped labels need in order to
    // wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    scroll->setWidget(content);
    // The scaffold's background is the page's.
    NuvoScreenFrame::showBackgroundThrough(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, style.pageInset);
    column->setSpacing(0);
    // Gives a widget the page's side margins and adds it to the column, which also makes content
    // the parent of widgets created without one. The column has no spacing, so neighbouring rows
    // lie two smallGap apart: with a gap of 6 that is 12 px.
    const auto inset = [&](QWidget *widget) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(style.pageInset, style.smallGap, style.pageInset, style.smallGap);
        row->addWidget(widget);
        column->addLayout(row);
    };

    // The prefix card.
    m_prefix = styledLabel(prefix.value_or(QString()), style.body, nullptr);
    m_prefix->setObjectName(QStringLiteral("help-feedback-prefix"));
    m_prefix->setTextFormat(Qt::PlainText);
    m_prefix->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The card is added only when there is a prefix, so a page without one starts with the search.
    if (prefix) {
        inset(new MineSectionCard(MineSectionCardOptions { { m_prefix }, QMargins(),
            QMargins(style.cardInset, style.cardInset, style.cardInset, style.cardInset), style.cardRadius,
            QStringLiteral("help-feedback-prefix-card") }));
    }

    // The FAQ search.
    auto *search = new QWidget;
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(0);
    m_search = new QLineEdit(search);
    m_search->setObjectName(QStringLiteral("help-feedback-faq-search"));
    nuvoInputDecoration(QStringLiteral("搜索常见问题"), QStringLiteral("搜索常见问题"), true).applyTo(m_search);
    searchRow->addWidget(m_search, 1);
    m_searchClear = new QToolButton(search);
    m_searchClear->setObjectName(QStringLiteral("help-feedback-faq-clear"));
    m_searchClear->setText(QStringLiteral("清除"));
    m_searchClear->setAutoRaise(true);
    searchRow->addWidget(m_searchClear);
    inset(search);
    connect(m_search, &QLineEdit::textChanged, m_viewModel.get(), &HelpFeedbackViewModel::setFaqQuery);
    // Clearing goes through the edit, whose textChanged resets the query in the view model.
    // Resetting only the query would leave the old text on screen, since render does not write to
    // this field.
    connect(m_searchClear, &QToolButton::clicked, this, [this] { m_search->clear(); });

    column->addWidget(new SupportSectionLabel(QStringLiteral("常见问题")));
    // A plain host widget inside the card, so renderFaq can replace the rows without rebuilding
    // the card.
    auto *faq = new QWidget;
    m_faqList = new QVBoxLayout(faq);
    m_faqList->setContentsMargins(0, 0, 0, 0);
    m_faqList->setSpacing(0);
    m_faqCard = new MineSectionCard(MineSectionCardOptions { { faq }, QMargins(), QMargins(), style.cardRadius,
        QStringLiteral("help-feedback-faq") });
    inset(m_faqCard);
    m_faqEmpty = styledLabel(QStringLiteral("没有找到相关问题"), style.note, nullptr);
    m_faqEmpty->setObjectName(QStringLiteral("help-feedback-faq-empty"));
    m_faqEmpty->setAlignment(Qt::AlignCenter);
    inset(m_faqEmpty);

    column->addWidget(new SupportSectionLabel(QStringLiteral("意见反馈")));
    m_typeField = new FeedbackTypeField;
    inset(m_typeField);
    connect(m_typeField, &FeedbackTypeField::clicked, this, [this] { fireAndForget(selectType()); });

    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("help-feedback-description"));
    m_description->setPlaceholderText(QStringLiteral("请详细描述您的建议（10–2000字）"));
    m_description->setFont(style.fieldText.font);
    m_description->setStyleSheet(boxedFieldStyle(style, QStringLiteral("QPlainTextEdit")));
    // The height limits follow the font: with a line spacing of 20, 5 lines and a blockGap of 12,
    // the result is 5 * 20 + 2 * 12 = 124 px. Longer text scrolls inside the field.
    const int line = QFontMetrics(style.fieldText.font).lineSpacing();
    m_description->setMinimumHeight(line * style.descriptionMinLines + 2 * style.blockGap);
    m_description->setMaximumHeight(line * style.descriptionMaxLines + 2 * style.blockGap);
    inset(m_description);
    m_counter = styledLabel(QString(), style.note, nullptr);
    m_counter->setObjectName(QStringLiteral("help-feedback-description-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    inset(m_counter);
    connect(m_description, &QPlainTextEdit::textChanged, this,
        [this] { m_viewModel->setDescription(m_description->toPlainText()); });

    m_panel = new FeedbackDiagnosticsPanel(m_viewModel->supportEmail());
    inset(m_panel);
    // Connections that use the model as context end with it, so the captured raw pointer is not
    // used after the model is destroyed.
    HelpFeedbackViewModel *model = m_viewModel.get();
    connect(m_panel, &FeedbackDiagnosticsPanel::includeDiagnosticsChanged, model,
        [model](bool include) { fireAndForget(model->setIncludeDiagnostics(include)); });
    connect(m_panel, &FeedbackDiagnosticsPanel::saveDraftRequested, model, &HelpFeedbackViewModel::saveDraft);
    connect(m_panel, &FeedbackDiagnosticsPanel::restoreDraftRequested, model, &HelpFeedbackViewModel::restoreDraft);
    connect(m_panel, &FeedbackDiagnosticsPanel::copyRequested, model, [model] { fireAndForget(model->copyFeedback()); });

    inset(styledLabel(QStringLiteral("截图上传（最多3张）"), style.caption, nullptr));
    m_evidenceRow = new QWidget;
    m_evidenceRow->setObjectName(QStringLiteral("help-feedback-evidence"));
    m_evidenceLayout = new QHBoxLayout(m_evidenceRow);
    m_evidenceLayout->setContentsMargins(0, 0, 0, 0);
    m_evidenceLayout->setSpacing(style.tileGap);
    // Only parented here; renderEvidence puts it into the layout behind the screenshots.
    m_uploadTile = new FeedbackUploadTile(m_evidenceRow);
    connect(m_uploadTile, &FeedbackUploadTile::clicked, this, [this] { fireAndForget(m_viewModel->pickEvidence(this)); });
    inset(m_evidenceRow);

    auto *phone = new QWidget;
    auto *phoneRow = new QHBoxLayout(phone);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    phoneRow->setSpacing(0);
    phoneRow->addWidget(styledLabel(QStringLiteral("+86  "), style.fieldText, phone));
    m_phone = new QLineEdit(phone);
    m_phone->setObjectName(QStringLiteral("help-feedback-phone"));
    nuvoInputDecoration(QStringLiteral("中国大陆手机号（选填）"), QStringLiteral("联系电话")).applyTo(m_phone);
    m_phone->setMaxLength(11);
    // The pattern also matches an empty text, so this optional field can be cleared. A typed
    // letter makes the text invalid and is refused.
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), m_phone));
    // Only a hint for on-screen keyboards; the validator does the actual filtering.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneRow->addWidget(m_phone, 1);
    inset(phone);
    connect(m_phone, &QLineEdit::textChanged, m_viewModel.get(), &HelpFeedbackViewModel::setPhone);

    m_submit = new QPushButton(QStringLiteral("提交反馈"));
    m_submit->setObjectName(QStringLiteral("help-feedback-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    inset(m_submit);
    connect(m_submit, &QPushButton::clicked, model, [model] { fireAndForget(model->submit()); });

    auto *note = styledLabel(QStringLiteral("反馈将由运营人员查看和处理"), style.note, nullptr);
    note->setAlignment(Qt::AlignCenter);
    inset(note);
    column->addStretch(1);
    return scroll;
}

// Reads the questions from the widgets rather than from the state. findChildren returns them in
// creation order, which is the order renderFaq adds them, and finds no stale rows because
// renderFaq deletes old ones at once.
QStringList HelpFeedbackPage::visibleQuestions() const
{
    QStringList questions;
    for (const HelpFaqRow *row : m_faqList->parentWidget()->findChildren<HelpFaqRow *>())
        questions << row->question();
    return questions;
}

// Brings the widgets in line with one state. It may run for any change, so steps that would
// disturb the user, such as replacing text or showing a toast, are first checked against what is
// already there.
void HelpFeedbackPage::render(const HelpFeedbackState &state)
{
    renderFaq(state);
    renderEvidence(state);
    m_reports->setVisible(state.showsReportsEntry());
    m_searchClear->setVisible(!state.faqQuery.isEmpty());
    m_typeField->setLabel(FeedbackTypes::label(state.type));
    m_typeField->setEnabled(!state.submitting);
    // In plain typing the field and the state agree, so the text is left alone and the cursor
    // keeps its place. When they differ, the blocker stops textChanged from calling setDescription
    // again from inside render, and the cursor goes to the end because setPlainText puts it at the
    // start.
    if (m_description->toPlainText() != state.description) {
        // The holder cut the text at the limit, restored a draft or emptied the form.
        const QSignalBlocker blocker(m_description);
        m_description->setPlainText(state.description);
        m_description->moveCursor(QTextCursor::End);
    }
    m_description->setEnabled(state.editable());
    // Counts graphemes, because QString::size() counts UTF-16 units and would give 2 for many a
    // single emoji.
    m_counter->setText(QStringLiteral("%1/%2")
                           .arg(Text::graphemeLength(state.description))
                           .arg(HelpFeedbackRules::kDescriptionFieldLimit));
    // Same guard as for the description: an unneeded setText would move the cursor while the user
    // edits in the middle of the number.
    if (m_phone->text() != state.phone) {
        const QSignalBlocker blocker(m_phone);
        m_phone->setText(state.phone);
    }
    m_phone->setEnabled(state.editable());
    m_submit->setEnabled(state.editable());
    m_submit->setText(state.submitting ? QStringLiteral("提交中…") : QStringLiteral("提交反馈"));
    m_panel->setState(FeedbackDiagnosticsPanelState {
        state.diagnostics, state.includeDiagnostics, state.submitting, state.authenticated });
    // The serial, not the text, tells messages apart. If 4 was shown, a render that still carries
    // 4 stays quiet, while 5 shows a toast even with the same wording. It is stored before the
    // toast is shown, so a nested render would not repeat it.
    if (state.message.serial != m_shownMessage) {
        m_shownMessage = state.message.serial;
        NuvoToast::show(this, state.message.text);
    }
}

void HelpFeedbackPage::renderFaq(const HelpFeedbackState &state)
{
    // Skipping an unchanged list keeps opened answers open while the user types elsewhere in the
    // form; a rebuild starts with closed rows.
    if (m_drawnQuestions == state.questions)
        return;
    m_drawnQuestions = state.questions;
    QWidget *host = m_faqList->parentWidget();
    // Deleting a layout item does not delete its widget, so both are released. Immediate deletion
    // is possible because toggling a row does not reach the view model and so cannot lead here
    // from the row's own click.
    while (QLayoutItem *item = m_faqList->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    const QList<HelpFaqItem> &shown = state.questions;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Dividers go between rows only: 3 questions give 2 dividers and 5 layout items.
        if (i > 0)
            m_faqList->addWidget(new MineCardDivider(host));
        m_faqList->addWidget(new HelpFaqRow(shown.at(i).question, shown.at(i).answer, host));
    }
    // Exactly one of the card and the empty note is left showing after a rebuild.
    m_faqEmpty->setVisible(shown.isEmpty());
    m_faqCard->setVisible(!shown.isEmpty());
}

void HelpFeedbackPage::renderEvidence(const HelpFeedbackState &state)
{
    const bool editable = state.editable();
    // Editability is compared as well, because tiles get their enabled flag at construction and
    // have to be rebuilt when it changes.
    if (m_drawnEvidence == state.evidence && m_drawnEvidenceEditable == editable)
        return;
    m_drawnEvidence = state.evidence;
    m_drawnEvidenceEditable = editable;
    // Empties the whole layout, including the trailing stretch, which has no widget. The upload
    // tile is taken out too but kept alive, to be added again at the end.
    while (QLayoutItem *item = m_evidenceLayout->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != m_uploadTile) {
            // The tile whose delete button runs this may be among them: gone once the click is done.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < state.evidence.size(); ++i) {
        auto *tile = new FeedbackEvidenceTile(state.evidence.at(i).bytes, editable, m_evidenceRow);
        // The index is fixed in the connection and stays right because a changed list rebuilds the
        // tiles: after removing the first of A, B and C, the new tile for B carries 0.
        const int index = int(i);
        connect(tile, &FeedbackEvidenceTile::removeRequested, this, [this, index] { removeEvidence(index); });
        m_evidenceLayout->addWidget(tile);
    }
    m_evidenceLayout->addWidget(m_uploadTile);
    // The upload tile disappears once the limit is reached and returns when a screenshot is
    // removed.
    m_uploadTile->setVisible(state.evidence.size() < HelpFeedbackRules::kMaxScreenshots);
    m_uploadTile->setEnabled(editable);
    // Takes up the spare width so that the tiles stay together at the leading edge.
    m_evidenceLayout->addStretch(1);
}

// Changes only the view model; the tile goes away when the new state reaches renderEvidence.
void HelpFeedbackPage::removeEvidence(int index)
{
    m_viewModel->removeEvidence(index);
}

// Offers the types in a sheet and hands the chosen one to the view model. The field's label
// follows through render, not from here.
QCoro::Task<void> HelpFeedbackPage::selectType()
{
    if (state().submitting)
        co_return;
    // The page can be destroyed while the sheet is open, and the coroutine would then resume with
    // a dangling this. The QPointer turns null in that case.
    QPointer<HelpFeedbackPage> self(this);
    QList<NuvoChoice<FeedbackType>> choices;
    for (const FeedbackType type : FeedbackTypes::kAll)
        choices.append(NuvoChoice<FeedbackType> { type, FeedbackTypes::label(type) });
    const FeedbackType current = state().type;
    auto choosing = showNuvoChoiceSheet<FeedbackType>(this, choices, QStringLiteral("选择反馈类型"), current);
    const std::optional<FeedbackType> chosen = co_await std::move(choosing);
    // The page is checked first, as no member may be used once it is gone. An empty result means
    // nothing was chosen, and the current type stays.
    if (!self || !chosen)
        co_return;
    m_viewModel->chooseType(*chosen);
}
