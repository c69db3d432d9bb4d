#include "pages/mine/help_feedback_page.h"

#include "api/client/api_exception.h"
#include "api/community/community_moderation_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/mine/feedback_repository.h"
#include "api/mine/feedback_repository_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_choice_sheet_show.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/feedback_diagnostics_panel.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/support_page_style.h"
#include "components/mine/support_section_label.h"
#include "config/app_config.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/remote_legal_host.h"
#include "pages/mine/feedback_evidence_tile.h"
#include "pages/mine/feedback_type_field.h"
#include "pages/mine/feedback_upload_tile.h"
#include "pages/mine/help_faq.h"
#include "pages/mine/help_faq_row.h"
#include "pages/mine/help_feedback_providers.h"
#include "pages/mine/help_feedback_rules.h"
#include "platform/crypto/crypto.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/storage/preferences_store.h"
#include "providers/provider_container.h"
#include "services/diagnostics/app_diagnostics.h"
#include "services/legal/app_clipboard.h"
#include "stores/auth/session_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/input_validators.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kDiagnosticsScope = QStringLiteral("diagnostic_feedback");
const QString kReportsLocation = QStringLiteral("/mine/reports");

QLabel *styledLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    return label;
}

QString boxedFieldStyle(const SupportPageStyle &style, const QString &widget)
{
    return QStringLiteral("%1 { background: %2; border: %3px solid %4; border-radius: %5px; padding: 8px; }")
        .arg(widget, style.surface.name(QColor::HexArgb))
        .arg(style.fieldBorder)
        .arg(style.hairline.name(QColor::HexArgb))
        .arg(style.fieldRadius);
}

} // namespace

HelpFeedbackPage::HelpFeedbackPage(ProviderContainer &container, HelpFeedbackArgs args, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_supportEmail(AppConfig::current().supportEmail)
    , m_type(m_args.initialType)
    , m_idempotencyKey(Crypto::uuidV4())
{
    setObjectName(QStringLiteral("help-feedback"));
    // The account this page works for; it stays fixed while the page is open.
    m_session = m_container.read(sessionIdentityProvider);
    m_draftKey = HelpFeedbackRules::draftKey(
        AppConfig::current().environment, m_container.read(sessionStoreProvider.notifier())->state().userId);
    m_diagnostics = m_args.seedDiagnostics;

    m_reports = new NuvoAppBarTextAction(QStringLiteral("我的举报"));
    m_reports->setObjectName(QStringLiteral("help-feedback-my-reports"));
    m_scaffold = new MineDetailScaffold(
        MineDetailScaffoldOptions { QStringLiteral("帮助与反馈"), buildForm(), m_reports, {}, nullptr, true, {} }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_scaffold, &MineDetailScaffold::backRequested, this, [this] {
        if (m_back)
            m_back();
    });
    connect(m_reports, &QPushButton::clicked, this, [this] {
        fireAndForget(GuardedNavigation::pushGuarded(m_navigatorOf ? m_navigatorOf(this) : nullptr, kReportsLocation));
    });

    m_container.listen(
        this, communityModerationEnabledProvider,
        [this](const AsyncValue<bool> &value) {
            m_moderationEnabled = value.hasValue() && value.value();
            renderReportsAction();
        },
        true);
    m_container.listen(this, sessionStoreProvider, [this](const auto &...) { renderPanel(); });

    renderFaq();
    renderEvidence();
    renderControls();
    renderReportsAction();
    fireAndForget(prepareDiagnostics());
}

HelpFeedbackPage::~HelpFeedbackPage() = default;

QWidget *HelpFeedbackPage::buildForm()
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette colours = content->palette();
    colours.setColor(QPalette::Window, style.pageBackground);
    content->setPalette(colours);
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, style.pageInset);
    column->setSpacing(0);
    const auto inset = [&](QWidget *widget) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(style.pageInset, style.smallGap, style.pageInset, style.smallGap);
        row->addWidget(widget);
        column->addLayout(row);
    };

    // The prefix card.
    m_prefix = styledLabel(m_args.prefix.value_or(QString()), style.body, nullptr);
    m_prefix->setObjectName(QStringLiteral("help-feedback-prefix"));
    m_prefix->setTextFormat(Qt::PlainText);
    m_prefix->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (m_args.prefix) {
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
    connect(m_search, &QLineEdit::textChanged, this, &HelpFeedbackPage::setFaqQuery);
    connect(m_searchClear, &QToolButton::clicked, this, [this] { m_search->clear(); });

    column->addWidget(new SupportSectionLabel(QStringLiteral("常见问题")));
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
    const int line = QFontMetrics(style.fieldText.font).lineSpacing();
    m_description->setMinimumHeight(line * style.descriptionMinLines + 2 * style.blockGap);
    m_description->setMaximumHeight(line * style.descriptionMaxLines + 2 * style.blockGap);
    inset(m_description);
    m_counter = styledLabel(QString(), style.note, nullptr);
    m_counter->setObjectName(QStringLiteral("help-feedback-description-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    inset(m_counter);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        limitDescription();
        markFormChanged();
    });

    m_panel = new FeedbackDiagnosticsPanel(m_supportEmail);
    inset(m_panel);
    connect(m_panel, &FeedbackDiagnosticsPanel::includeDiagnosticsChanged, this,
        [this](bool include) { fireAndForget(setIncludeDiagnostics(include)); });
    connect(m_panel, &FeedbackDiagnosticsPanel::saveDraftRequested, this, &HelpFeedbackPage::saveDraft);
    connect(m_panel, &FeedbackDiagnosticsPanel::restoreDraftRequested, this, &HelpFeedbackPage::restoreDraft);
    connect(m_panel, &FeedbackDiagnosticsPanel::copyRequested, this, [this] { fireAndForget(copyFeedback()); });

    inset(styledLabel(QStringLiteral("截图上传（最多3张）"), style.caption, nullptr));
    m_evidenceRow = new QWidget;
    m_evidenceRow->setObjectName(QStringLiteral("help-feedback-evidence"));
    m_evidenceLayout = new QHBoxLayout(m_evidenceRow);
    m_evidenceLayout->setContentsMargins(0, 0, 0, 0);
    m_evidenceLayout->setSpacing(style.tileGap);
    m_uploadTile = new FeedbackUploadTile(m_evidenceRow);
    connect(m_uploadTile, &FeedbackUploadTile::clicked, this, [this] { fireAndForget(pickEvidence()); });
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
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), m_phone));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneRow->addWidget(m_phone, 1);
    inset(phone);
    connect(m_phone, &QLineEdit::textChanged, this, [this] { markFormChanged(); });

    m_submit = new QPushButton(QStringLiteral("提交反馈"));
    m_submit->setObjectName(QStringLiteral("help-feedback-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    inset(m_submit);
    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });

    auto *note = styledLabel(QStringLiteral("反馈将由运营人员查看和处理"), style.note, nullptr);
    note->setAlignment(Qt::AlignCenter);
    inset(note);
    column->addStretch(1);
    return scroll;
}

QCoro::Task<void> HelpFeedbackPage::prepareDiagnostics()
{
    if (m_diagnostics)
        co_return;
    QPointer<HelpFeedbackPage> self(this);
    auto collecting = collectAppDiagnostics(QStringLiteral("help-feedback"));
    const QString text = co_await std::move(collecting);
    if (!self)
        co_return;
    m_diagnostics = text;
    renderPanel();
}

bool HelpFeedbackPage::sameSession() const
{
    return m_container.read(sessionIdentityProvider) == m_session;
}

bool HelpFeedbackPage::authenticated() const
{
    return m_container.read(sessionStoreProvider.notifier())->state().isAuthenticated();
}

void HelpFeedbackPage::markFormChanged()
{
    // A running submission keeps the key it sent with; the form is reset after it anyway.
    if (!m_submitting)
        m_idempotencyKey = Crypto::uuidV4();
}

void HelpFeedbackPage::showMessage(const QString &text)
{
    NuvoToast::show(this, text);
}

QString HelpFeedbackPage::submissionText() const
{
    return HelpFeedbackRules::submissionText(
        m_args.prefix, m_description->toPlainText(), m_includeDiagnostics, m_diagnostics);
}

QStringList HelpFeedbackPage::visibleQuestions() const
{
    QStringList questions;
    for (const HelpFaqRow *row : m_faqList->parentWidget()->findChildren<HelpFaqRow *>())
        questions << row->question();
    return questions;
}

void HelpFeedbackPage::setFaqQuery(const QString &text)
{
    const QString query = Text::trim(text);
    if (query != m_faqQuery) {
        m_faqQuery = query;
        renderFaq();
    }
    m_searchClear->setVisible(!m_faqQuery.isEmpty());
}

void HelpFeedbackPage::limitDescription()
{
    const QString text = m_description->toPlainText();
    if (Text::graphemeLength(text) > HelpFeedbackRules::kDescriptionFieldLimit) {
        const QString cut = Text::truncateGraphemes(text, HelpFeedbackRules::kDescriptionFieldLimit);
        const QSignalBlocker blocker(m_description);
        m_description->setPlainText(cut);
        m_description->moveCursor(QTextCursor::End);
    }
    m_counter->setText(QStringLiteral("%1/%2")
                           .arg(Text::graphemeLength(m_description->toPlainText()))
                           .arg(HelpFeedbackRules::kDescriptionFieldLimit));
}

void HelpFeedbackPage::setBusy(bool submitting, bool picking)
{
    m_submitting = submitting;
    m_picking = picking;
    renderEvidence();
    renderControls();
    renderPanel();
}

void HelpFeedbackPage::renderFaq()
{
    QWidget *host = m_faqList->parentWidget();
    while (QLayoutItem *item = m_faqList->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    const QList<HelpFaqItem> shown = HelpFaq::matching(HelpFaq::items(m_supportEmail), m_faqQuery);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0)
            m_faqList->addWidget(new MineCardDivider(host));
        m_faqList->addWidget(new HelpFaqRow(shown.at(i).question, shown.at(i).answer, host));
    }
    m_faqEmpty->setVisible(shown.isEmpty());
    m_faqCard->setVisible(!shown.isEmpty());
}

void HelpFeedbackPage::renderEvidence()
{
    while (QLayoutItem *item = m_evidenceLayout->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != m_uploadTile)
            delete widget;
        delete item;
    }
    const bool editable = !m_submitting && !m_picking;
    for (qsizetype i = 0; i < m_evidence.size(); ++i) {
        auto *tile = new FeedbackEvidenceTile(m_evidence.at(i).bytes, editable, m_evidenceRow);
        const int index = int(i);
        connect(tile, &FeedbackEvidenceTile::deleteRequested, this, [this, index] { removeEvidence(index); });
        m_evidenceLayout->addWidget(tile);
    }
    m_evidenceLayout->addWidget(m_uploadTile);
    m_uploadTile->setVisible(m_evidence.size() < HelpFeedbackRules::kMaxScreenshots);
    m_uploadTile->setEnabled(editable);
    m_evidenceLayout->addStretch(1);
}

void HelpFeedbackPage::renderPanel()
{
    m_panel->setState(FeedbackDiagnosticsPanelState { m_diagnostics, m_includeDiagnostics, m_submitting, authenticated() });
}

void HelpFeedbackPage::renderControls()
{
    const bool editable = !m_submitting && !m_picking;
    m_searchClear->setVisible(!m_faqQuery.isEmpty());
    m_typeField->setLabel(FeedbackTypes::label(m_type));
    m_typeField->setEnabled(!m_submitting);
    m_description->setEnabled(editable);
    m_phone->setEnabled(editable);
    m_submit->setEnabled(editable);
    m_submit->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("提交反馈"));
    limitDescription();
}

void HelpFeedbackPage::renderReportsAction()
{
    m_reports->setVisible(m_moderationEnabled);
}

QCoro::Task<void> HelpFeedbackPage::selectType()
{
    if (m_submitting)
        co_return;
    QPointer<HelpFeedbackPage> self(this);
    QList<NuvoChoice<FeedbackType>> choices;
    for (const FeedbackType type : FeedbackTypes::kAll)
        choices.append(NuvoChoice<FeedbackType> { type, FeedbackTypes::label(type) });
    const FeedbackType current = m_type;
    auto choosing = showNuvoChoiceSheet<FeedbackType>(this, choices, QStringLiteral("选择反馈类型"), current);
    const std::optional<FeedbackType> chosen = co_await std::move(choosing);
    if (!self || !chosen || *chosen == m_type)
        co_return;
    m_type = *chosen;
    renderControls();
    markFormChanged();
}

QCoro::Task<void> HelpFeedbackPage::pickEvidence()
{
    if (m_submitting || m_picking || m_evidence.size() >= HelpFeedbackRules::kMaxScreenshots)
        co_return;
    QPointer<HelpFeedbackPage> self(this);
    setBusy(false, true);
    try {
        const std::shared_ptr<ImagePicker> picker = m_container.read(imagePickerProvider);
        ImagePickRequest request;
        request.limit = HelpFeedbackRules::kMaxScreenshots - int(m_evidence.size());
        request.imageQuality = HelpFeedbackRules::kImageQuality;
        request.title = QStringLiteral("选择截图");
        auto picking = picker->pickImages(this, request);
        const QList<PickedImageFile> picked = co_await std::move(picking);
        if (self && !picked.isEmpty()) {
            QList<FeedbackEvidence> accepted;
            for (const PickedImageFile &file : picked) {
                const QString name = HelpFeedbackRules::fileNameOf(file.path.isEmpty() ? file.name : file.path);
                const std::optional<QString> type = HelpFeedbackRules::mimeTypeFor(name);
                if (!type) {
                    showMessage(QStringLiteral("仅支持 JPEG、PNG 或 WebP 图片"));
                    continue;
                }
                QByteArray bytes = file.readBytes();
                if (bytes.size() > HelpFeedbackRules::kMaxScreenshotBytes) {
                    showMessage(QStringLiteral("单张图片不能超过 5MB"));
                    continue;
                }
                accepted.append(FeedbackEvidence { std::move(bytes), name, *type, std::nullopt });
            }
            const qsizetype room = HelpFeedbackRules::kMaxScreenshots - m_evidence.size();
            if (!accepted.isEmpty() && room > 0) {
                m_evidence.append(accepted.mid(0, room));
                markFormChanged();
            }
        }
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("图片选择失败，请重试"));
    }
    if (self)
        setBusy(m_submitting, false);
}

void HelpFeedbackPage::removeEvidence(int index)
{
    if (m_submitting || m_picking || index < 0 || index >= m_evidence.size())
        return;
    m_evidence.removeAt(index);
    // Deleting the tile whose signal runs this: rebuild once the click is done.
    QMetaObject::invokeMethod(this, [this] { renderEvidence(); }, Qt::QueuedConnection);
    markFormChanged();
}

void HelpFeedbackPage::saveDraft()
{
    if (!sameSession())
        return;
    try {
        const std::shared_ptr<PreferencesStore> preferences = m_container.read(feedbackDraftPreferencesProvider)();
        if (!preferences || !preferences->setString(m_draftKey, m_description->toPlainText()))
            throw std::runtime_error("draft not stored");
        showMessage(QStringLiteral("文字草稿已保存，手机号和截图不会保存"));
    } catch (...) {
        showMessage(QStringLiteral("草稿保存失败，请复制反馈内容"));
    }
}

void HelpFeedbackPage::restoreDraft()
{
    try {
        const std::shared_ptr<PreferencesStore> preferences = m_container.read(feedbackDraftPreferencesProvider)();
        if (!preferences)
            throw std::runtime_error("no preferences");
        if (!sameSession())
            return;
        const std::optional<QString> draft = preferences->getString(m_draftKey);
        if (!draft) {
            showMessage(QStringLiteral("没有已保存的草稿"));
            return;
        }
        if (!m_description->toPlainText().isEmpty()) {
            showMessage(QStringLiteral("请先清空当前内容再恢复草稿"));
            return;
        }
        m_description->setPlainText(*draft);
        markFormChanged();
    } catch (...) {
        showMessage(QStringLiteral("草稿读取失败"));
    }
}

QCoro::Task<bool> HelpFeedbackPage::diagnosticsScopeAccepted()
{
    try {
        auto ensuring = ensureRemoteLegalScope(this, kDiagnosticsScope);
        const bool accepted = co_await std::move(ensuring);
        co_return accepted;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<void> HelpFeedbackPage::copyFeedback()
{
    QPointer<HelpFeedbackPage> self(this);
    try {
        if (m_includeDiagnostics) {
            auto ensuring = ensureRemoteLegalScope(this, kDiagnosticsScope);
            const bool accepted = co_await std::move(ensuring);
            if (!accepted)
                co_return;
        }
        if (!self || !sameSession())
            co_return;
        if (!AppClipboard::setText(submissionText()))
            throw std::runtime_error("clipboard refused");
        showMessage(QStringLiteral("已复制，可发送至 ") + m_supportEmail);
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("复制失败，请重试"));
    }
}

QCoro::Task<void> HelpFeedbackPage::setIncludeDiagnostics(bool include)
{
    QPointer<HelpFeedbackPage> self(this);
    if (include) {
        auto asking = diagnosticsScopeAccepted();
        const bool accepted = co_await std::move(asking);
        if (!accepted)
            co_return;
    }
    if (!self || !sameSession())
        co_return;
    m_includeDiagnostics = include;
    renderPanel();
    markFormChanged();
}

QCoro::Task<void> HelpFeedbackPage::submit()
{
    if (m_submitting || m_picking)
        co_return;
    QPointer<HelpFeedbackPage> self(this);
    if (!sameSession()) {
        showMessage(QStringLiteral("账号已变化，请重新进入反馈页"));
        co_return;
    }
    if (!authenticated()) {
        showMessage(QStringLiteral("未登录时请复制反馈内容，发送至 ") + m_supportEmail);
        co_return;
    }
    if (m_includeDiagnostics) {
        auto asking = diagnosticsScopeAccepted();
        const bool accepted = co_await std::move(asking);
        if (!accepted)
            co_return;
    }
    if (!self || !sameSession())
        co_return;
    const QString text = submissionText();
    const QString phone = Text::trim(m_phone->text());
    if (!HelpFeedbackRules::withinLength(m_description->toPlainText(), text)) {
        showMessage(QStringLiteral("请填写至少10字的说明，含诊断信息总计不超过2000字"));
        co_return;
    }
    if (!phone.isEmpty() && !InputValidators::isMobile(phone)) {
        showMessage(QStringLiteral("请输入有效的 11 位中国大陆手机号"));
        co_return;
    }

    setBusy(true, m_picking);
    const SessionIdentity session = m_session;
    ProviderContainer *providers = &m_container;
    const auto current = [providers, session] { return providers->read(sessionIdentityProvider) == session; };
    try {
        bool stopped = false;
        const std::shared_ptr<ImageUploadRepository> uploads = m_container.read(imageUploadRepositoryProvider);
        for (qsizetype i = 0; !stopped && i < m_evidence.size(); ++i) {
            if (!self || !current()) {
                stopped = true;
                break;
            }
            if (m_evidence.at(i).assetId)
                continue;
            const FeedbackEvidence shot = m_evidence.at(i);
            auto uploading = uploads->uploadImage(
                shot.bytes, shot.fileName, shot.mimeType, QString::fromLatin1(HelpFeedbackRules::kEvidencePurpose));
            const UploadedImage image = co_await std::move(uploading);
            const QString assetId = image.requireAssetId();
            if (!self) {
                stopped = true;
                break;
            }
            m_evidence[i].assetId = assetId;
        }
        if (!stopped && self && current()) {
            QStringList ids;
            for (const FeedbackEvidence &shot : std::as_const(m_evidence))
                ids << shot.assetId.value_or(QString());
            const bool withDiagnostics = m_includeDiagnostics && m_diagnostics.has_value();
            const std::shared_ptr<FeedbackRepository> repository = m_container.read(feedbackRepositoryProvider);
            auto sending = repository->submit(phone.isEmpty() ? std::nullopt : std::optional<QString>(phone), text,
                withDiagnostics, ids, m_type, m_idempotencyKey);
            const FeedbackSubmissionResult result = co_await std::move(sending);
            if (self && current()) {
                try {
                    const auto preferences = m_container.read(feedbackDraftPreferencesProvider)();
                    if (preferences)
                        (void)preferences->remove(m_draftKey);
                } catch (...) {
                    // The ticket is in; a draft left behind only costs the user a tap.
                }
                m_description->clear();
                m_phone->clear();
                m_type = FeedbackType::featureSuggestion;
                m_evidence.clear();
                m_idempotencyKey = Crypto::uuidV4();
                showMessage(QStringLiteral("反馈已提交，工单编号：") + QString::number(result.id));
            }
        }
    } catch (const ApiException &error) {
        if (self)
            showMessage(error.message());
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("提交失败，请稍后重试"));
    }
    if (self)
        setBusy(false, m_picking);
}
