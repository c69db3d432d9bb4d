/*
 * Shows two sample page headers, an ordinary profile and a creator's, dressed in one membership
 * theme so that it can be judged before it is applied. The constructor does nearly everything: it
 * keeps the theme id and resource, works out whether the built-in-artwork notice is due, puts both
 * headers into rounded boxes that carry the appearance preview, and hands the scrolled column to
 * the screen frame. The frame's back action and the button at the bottom both end in
 * finish(std::nullopt), so the overlay closes without a result. The cover bytes come from a cache
 * shared by the whole process.
 */
#include "pages/membership/theme_preview_page.h"

#include "api/profile/public_user_profile.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rounded_mask.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/creator/creator_profile_header.h"
#include "components/membership/appearance_resource_names.h"
#include "components/membership/membership_appearance_preview.h"
#include "components/membership/membership_view_style.h"
#include "components/user/public_user_profile_header.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/membership/membership_decoration_source.h"
#include "viewmodels/membership/membership_decoration_state.h"

#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr QColor kSampleGround(0xFA, 0xF8, 0xF3);
constexpr int kSampleRadius = 16;

// Goes through PublicUserProfile::fromJson, so the keys must be the ones that parser reads. The id
// 0 goes with the decorations.forUser(0) call in the constructor.
Json sampleProfileJson()
{
    return Json { { "id", 0 }, { "nickname", "小林" }, { "bio", "散步、读书，记录日常里值得喜欢的小事。" },
        { "tags", Json::array({ Json { { "code", "photo" }, { "name", "摄影" } }, Json { { "code", "hike" }, { "name", "徒步" } } }) },
        { "relationship", Json { { "state", "none" }, { "source_label", "" } } },
        { "direct_chat", Json { { "can_start", true }, { "target", Json { { "im_user_id", "preview" } } } } },
        { "recent_posts", Json { { "items", Json::array() }, { "has_more", false } } } };
}

// Everything in a sample header is for looking at: no focus, no clicks.
void onlyForLooking(QWidget *header)
{
    // This attribute covers the children for the mouse, but keyboard focus is set per widget,
    // hence the loop. findChildren sees just the widgets that exist now, so the header needs its
    // content before this runs.
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : header->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
}

NuvoLabel *previewText(const QString &text, const NuvoTextStyle &style)
{
    auto *label = new NuvoLabel(text);
    label->setWordWrap(true);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

const std::optional<QByteArray> &ThemePreviewPage::sampleCover()
{
    // The static initialiser runs once, so a failed open is remembered as well: later calls get
    // nullopt without trying the file again.
    static const std::optional<QByteArray> cover = []() -> std::optional<QByteArray> {
        QFile file(QStringLiteral(":/assets/images/optimized/figma/home_banner.webp"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }();
    return cover;
}

ThemePreviewPage::ThemePreviewPage(
    QWidget *anchor, QString themeId, std::optional<AppearanceResource> themeResource, MembershipDecorationSource decorations)
    : NuvoOverlay(anchor, Qt::transparent)
    , m_themeId(std::move(themeId))
    , m_resource(std::move(themeResource))
{
    setObjectName(QStringLiteral("theme-preview-page"));
    setBarrierDismissible(false);
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    NuvoScreenFrameOptions options;
    options.title = QStringLiteral("主页预览");
    options.background = style.pageBackground;
    options.columnMaxWidth = 720;
    m_frame = new NuvoScreenFrame(options, this);
    m_frame->setBackAction([this] { finish(std::nullopt); });

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(previewText(
        QStringLiteral("预览：") + membershipResourceName(m_themeId) + QStringLiteral(" · 尚未应用"), theme.text(NuvoTextRole::TitleMedium)));
    column->addWidget(previewText(QStringLiteral("使用实际主页头部组件；人物、封面与数字均为示例。返回后点击应用才会保存。"), style.rowSubtitle));
    // The "default" theme never raises the notice. Another id raises it when there is no resource,
    // or when the resource is there but not usable.
    m_closedNotice = m_themeId != QLatin1String("default") && (!m_resource || !m_resource->usable());
    if (m_closedNotice)
        column->addWidget(previewText(QStringLiteral("正在预览内置素材；该主题暂未开放应用。"), style.notice));

    // A uri counts only when the resource is usable; otherwise the preview gets the theme id with
    // no uri.
    const std::optional<QString> themeUri
        = m_resource && m_resource->usable() && m_resource->uri ? std::optional(m_resource->uri->toString()) : std::nullopt;
    // Captures by reference, so it must not outlive the constructor. The header joins the box's
    // layout before the preview is installed on the box, which puts the header inside the
    // previewed widget tree.
    const auto sample = [&](const QString &title, QWidget *header, const QString &key) {
        column->addWidget(previewText(title, theme.text(NuvoTextRole::TitleMedium)));
        auto *box = new NuvoRoundedBox(kSampleGround, kSampleRadius);
        box->setObjectName(key);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(header);
        MembershipAppearancePreview::install(box, m_themeId, themeUri);
        onlyForLooking(header);
        column->addWidget(box);
    };
    PublicUserProfileHeaderContent profile { PublicUserProfile::fromJson(sampleProfileJson()), QStringLiteral("小林") };
    sample(QStringLiteral("普通资料页 · 布局示例"),
        new PublicUserProfileHeader(decorations.forUser(0), profile),
        QStringLiteral("theme-preview-profile"));

    auto *creator = new CreatorProfileHeader(decorations);
    CreatorProfileHeaderContent content;
    content.displayName = QStringLiteral("林间来信");
    content.intro = QStringLiteral("用镜头记录山野，也分享城市里的日常。");
    content.interest = QStringLiteral("摄影");
    content.followerCount = 286;
    content.postCount = 24;
    content.likeCount = 1208;
    content.coverBytes = sampleCover();
    // Content goes in before sample() is called, so widgets made for it are also reached by
    // onlyForLooking().
    creator->setContent(content);
    sample(QStringLiteral("创作者主页 · 布局示例"), creator, QStringLiteral("theme-preview-creator"));

    column->addWidget(previewText(QStringLiteral("已有封面保留，不替换或删除。正文、按钮与内容区沿用原样式。"),
        theme.text(NuvoTextRole::BodySmall)));
    auto *back = new QPushButton(QStringLiteral("返回主题选择"));
    back->setObjectName(QStringLiteral("theme-preview-back"));
    NuvoTheme::setButtonKind(back, NuvoButtonKind::Outlined);
    connect(back, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    column->addWidget(back);
    // The scroll area stretches the body to its own height, and this takes up the spare space
    // below the button.
    column->addStretch(1);
    scroll->setWidget(body);
    m_frame->setBody(scroll);
    NuvoScreenFrame::showBackgroundThrough(scroll);
}

bool ThemePreviewPage::showsClosedNotice() const
{
    return m_closedNotice;
}

QRect ThemePreviewPage::contentRect() const
{
    return rect();
}

void ThemePreviewPage::layoutContent()
{
    // No layout manages the frame inside the overlay, so its size has to be set here to follow the
    // overlay's.
    m_frame->setGeometry(rect());
}
