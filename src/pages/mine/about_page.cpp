/*
 * Builds the about page: brand, feature card, settings card and footer in one scrolling column
 * inside the shared detail scaffold. The constructor stores the navigation and the view model
 * first, because buildColumn() reads the version text while it assembles the rows. Taps on the
 * document and licence rows go through navigator(), which looks up the route navigator at that
 * moment, and the pushes run on without being awaited. The version row has no tap action of its
 * own but sits inside the diagnostic trigger, which calls back into the view model.
 */
#include "pages/mine/about_page.h"

#include "async/fire_and_forget.h"
#include "components/common/marovane_logo.h"
#include "components/common/marovane_wordmark.h"
#include "components/common/nuvo_label.h"
#include "components/diagnostics/environment_diagnostic_trigger.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_css.h"
#include "pages/legal/legal_routes.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/about_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The label has no parent until a layout or card takes it.
QLabel *aboutText(const QString &text, const NuvoTextStyle &style, const QColor &color, bool wrap = true)
{
    auto *label = new NuvoLabel(text);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    label->setWordWrap(wrap);
    return label;
}

QWidget *aboutFeature(const QString &name, const QString &description)
{
    const MineStyle &style = MineStyle::standard();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bullet does not wrap and has no stretch, so it keeps its natural width and the texts get
    // the rest. Top alignment holds it beside the name when the description runs over several
    // lines.
    auto *dot = aboutText(QStringLiteral("●"), style.account.caption, style.brand, false);
    layout->addWidget(dot, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(aboutText(name, style.account.rowTitle, style.ink));
    texts->addWidget(aboutText(description, style.account.caption, style.muted));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

AboutPage::AboutPage(std::unique_ptr<AboutViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(buildColumn());
    // Lets the column follow the viewport's width, so the labels wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("关于我们");
    options.body = scroll;
    options.key = QStringLiteral("about-page");
    m_scaffold = MineDetailScaffold::on(this, std::move(options));
    m_scaffold->setBackAction([this] {
        // The navigation is held through a guarded pointer; once it is gone, the back action does
        // nothing.
        if (m_navigation)
            m_navigation->leave(this);
    });
}

// Defined here, where AboutViewModel is a complete type and can be deleted.
AboutPage::~AboutPage() = default;

QWidget *AboutPage::buildColumn()
{
    const MineStyle &style = MineStyle::standard();
    auto *outer = new QWidget;
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setMaximumWidth(style.account.aboutMaxWidth);
    // Added without an alignment flag, the column fills the width up to its maximum and is centred
    // beyond that. With a maximum of 480, a viewport of 600 would leave 60 free on either side.
    centring->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.account.rowInset, style.account.rowInset * 2, style.account.rowInset, style.account.rowInset);
    layout->setSpacing(style.account.rowGap);

    auto *logo = new MarovaneLogo(style.account.logoSize);
    logo->setObjectName(QStringLiteral("about-brand-icon"));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto *wordmark = new MarovaneWordmark(style.account.wordmarkWidth);
    wordmark->setObjectName(QStringLiteral("about-brand-name"));
    layout->addWidget(wordmark, 0, Qt::AlignHCenter);
    auto *slogan = aboutText(QStringLiteral("发现有趣的人，连接共同的热爱"), style.account.body, style.brand);
    slogan->setAlignment(Qt::AlignCenter);
    layout->addWidget(slogan);

    MineSectionCardOptions features;
    features.contentInset = QMargins(style.account.rowInset, style.account.rowInset, style.account.rowInset, style.account.rowInset);
    features.children = {
        aboutText(QStringLiteral("认识 MaroVane"), style.account.rowTitle, style.ink),
        aboutText(QStringLiteral("发现创作者，分享生活，在兴趣社区交流，与志同道合的人保持联系。"), style.account.caption, style.muted),
        aboutFeature(QStringLiteral("发现创作者"), QStringLiteral("浏览作品与动态，关注你感兴趣的创作者。")),
        aboutFeature(QStringLiteral("分享与交流"), QStringLiteral("记录生活，在兴趣社区分享内容、参与讨论。")),
        aboutFeature(QStringLiteral("好友与群聊"), QStringLiteral("与好友聊天，在群聊中延续共同话题。")),
    };
    layout->addWidget(new MineSectionCard(std::move(features)));

    const auto row = [](const QString &title, const QString &value, std::function<void()> onTap, const QString &key) {
        MineSettingRowOptions options;
        options.title = title;
        options.value = value;
        options.onTap = std::move(onTap);
        // Reads the member, not the parameter, which has just been moved from. A row without an
        // action therefore shows no chevron, as the version row does.
        options.showChevron = static_cast<bool>(options.onTap);
        options.key = key;
        return new MineSettingRow(std::move(options));
    };
    // Returns the tap handler for one document type. The navigator is looked up inside the
    // handler, so a row built early still uses the navigation as it stands when tapped.
    const auto legal = [this](LegalDocumentType type) {
        return [this, type] { fireAndForget(LegalRoutes::showLegalDocument(navigator(), type)); };
    };
    // Read once while building: the version row and the licence page get the same text, and a
    // later change of state does not reach either.
    const QString version = m_viewModel->state().versionText();
    m_licences = row(
        QStringLiteral("开源许可"), {},
        [this, version] {
            fireAndForget(GuardedNavigation::pushGuarded(navigator(), QStringLiteral("/mine/about/licenses"), version));
        },
        QStringLiteral("about-licenses-row-background"));
    m_version = row(QStringLiteral("当前版本"), version, {}, QStringLiteral("about-version-row-background"));
    // The callback keeps a plain pointer, valid as long as the page holds its view model.
    const AboutViewModel *holder = m_viewModel.get();
    // The trigger wraps the version row and takes its place in the card below, so m_version must
    // not be added there as well.
    auto *trigger = new EnvironmentDiagnosticTrigger(m_version, [holder] { holder->showEnvironmentBadge(); });
    MineSectionCardOptions settings;
    settings.children = {
        row(QStringLiteral("用户协议"), {}, legal(LegalDocumentType::userPolicy), QStringLiteral("about-user-policy-row-background")),
        new MineCardDivider,
        row(QStringLiteral("隐私协议"), {}, legal(LegalDocumentType::privacyAgreement), QStringLiteral("about-privacy-agreement-row-background")),
        new MineCardDivider,
        m_licences,
        new MineCardDivider,
        trigger,
    };
    layout->addWidget(new MineSectionCard(std::move(settings)));
    // Takes up the spare height, which puts the footer at the bottom when the content is shorter
    // than the viewport.
    layout->addStretch();
    auto *footer = aboutText(QStringLiteral("MaroVane 团队出品"), style.account.counter, style.muted);
    footer->setAlignment(Qt::AlignCenter);
    layout->addWidget(footer);
    return outer;
}

// Returns null once the navigation is gone, and the tap handlers pass that null on unchecked by
// this page.
RouteNavigator *AboutPage::navigator() const
{
    return m_navigation ? m_navigation->navigatorOf(this) : nullptr;
}
