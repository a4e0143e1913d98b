// The About dialog's layout, texts and handlers, and the start of the default browser.
#include "about.h"

#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <utility>

#include "box.h"
#include "build_info.h"
#include "device.h"
#include "dialog_guard.h"
#include "img.h"
#include "lang.h"
#include "launch.h"
#include "log.h"
#include "mouse.h"

// Builds the About dialog and sends its web links to a browser opener. Show_About has SetupAboutUI
// create the widgets, keeps the result here, stores the settings, connects the handlers and has
// loadAboutLanguage set the captions; running the dialog is left to the caller. The text links,
// Help and the logo all end in OpenBrowserWeb, which uses the replaceable opener if one is set and
// logs a failure. loadAboutLanguage works through this shared object, so it must be filled first.
AboutUI about_ui;

namespace {

// Empty at start, which makes OpenBrowserWeb use vantrel::OpenWebAddress until SetWebOpener
// installs something else.
WebOpener web_opener;

// Both callers pass the URL first. The result is shown as rich text, so markup characters in the
// template or in either argument take effect.
QString Formatted(const TextTable& table, const char* first, const char* second) {
    return QString::fromStdString(
        vantrel::Format(Lang(table, config_value.Language).c_str(), first, second));
}

QLabel* LineLabel(const QString& text, int points) {
    auto* label = new QLabel(text);
    label->setFont(QFont(QStringLiteral("Segoe UI"), points));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* LinkLabel(const QString& html) {
    QLabel* label = LineLabel(html, 9);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // If Qt opened links itself, linkActivated would not be emitted, and the click would bypass
    // OpenBrowserWeb with its replaceable opener and its log line.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& link) { OpenBrowserWeb(link.toStdString()); });
    return label;
}

// A spacer that pushes the link after it to the right edge.
QGridLayout* RightAligned(QLabel* link) {
    // Created without a parent; the addLayout call in SetupAboutUI takes ownership.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    // Column 0 takes all the spare width, which leaves the link at its own size in column 1.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    grid->addWidget(link, 0, 1);
    return grid;
}

}  // namespace

AboutUI SetupAboutUI(QWidget* owner) {
    AboutUI ui;
    ui.Dialog = new QDialog(owner);
    ui.Dialog->setFixedSize(600, 300);
    // ImageFromBox gives a null image when the logo cannot be provided; the dialog is still built.
    const QImage logo = ImageFromBox("icons", "logo.png");
    ui.Dialog->setWindowIcon(QIcon(QPixmap::fromImage(logo)));

    auto* logoPanel = new QWidget;
    logoPanel->setFixedSize(220, 250);
    auto* logoBox = new QVBoxLayout(logoPanel);
    ui.CopyToLogo = new ImageView;
    ui.CopyToLogo->setFixedSize(200, 200);
    ui.CopyToLogo->setImage(logo);
    logoBox->addWidget(ui.CopyToLogo);

    auto* textPanel = new QWidget;
    textPanel->setMinimumWidth(300);
    auto* textBox = new QVBoxLayout(textPanel);
    textBox->setContentsMargins(0, 0, 0, 0);
    textBox->addWidget(LineLabel(QStringLiteral("Vantrel"), 20));
    textBox->addWidget(LineLabel(LangText(L_Title), 9));
    textBox->addWidget(
        LineLabel(QString::fromStdString(vantrel::Format(
                      Lang(L_Copy_Version, config_value.Language), std::string(VersionCode))),
                  9));
    textBox->addItem(new QSpacerItem(0, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));
    ui.CopyFromLabel = LinkLabel(Formatted(L_Copy_Form, CopyFromURL, Sevelopment));
    textBox->addLayout(RightAligned(ui.CopyFromLabel));
    ui.CopyToLabel = LinkLabel(Formatted(L_Copy_To, CopyToURL, Authorize));
    textBox->addLayout(RightAligned(ui.CopyToLabel));

    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->addWidget(logoPanel);
    upper->addWidget(textPanel);

    ui.HelpButton = new QPushButton;
    ui.CloseButton = new QPushButton;
    ui.HelpButton->setFixedWidth(80);
    ui.CloseButton->setFixedWidth(80);
    auto* lower = new QHBoxLayout;
    lower->setContentsMargins(0, 0, 0, 0);
    lower->addStretch();
    lower->addWidget(ui.HelpButton);
    lower->addWidget(ui.CloseButton);

    // Installing this layout on the dialog and adding the two rows gives the panels and buttons,
    // created without a parent, to the dialog, which then deletes them with itself.
    auto* rows = new QVBoxLayout(ui.Dialog);
    rows->addLayout(upper);
    rows->addLayout(lower);
    return ui;
}

AboutUI Show_About(QWidget* owner, const std::string& Path, const std::string& Path2,
                   const std::string& Language, const std::string& Device,
                   const std::string& Camera) {
    about_ui = SetupAboutUI(owner);
    // All five values are strings filled in by position, so a swapped pair would still compile.
    config_value = Config{Path, Path2, Language, Device, Camera};
    about_ui.CloseButton->setCursor(Qt::PointingHandCursor);
    about_ui.HelpButton->setCursor(Qt::PointingHandCursor);
    about_ui.CopyToLogo->setCursor(Qt::PointingHandCursor);
    // The Close handler captures this pointer rather than reading about_ui, so it ends its own
    // dialog even after a later Show_About has replaced about_ui.
    QDialog* dialog = about_ui.Dialog;
    // Result 2 stays distinct from Qt's own codes, 1 for accepted and 0 for rejected.
    QObject::connect(about_ui.CloseButton, &QPushButton::clicked, dialog,
                     [dialog] { dialog->done(2); });
    // Help has no click handler: the keyboard cannot activate it, only a left release can.
    OnLeftButton(about_ui.HelpButton, QEvent::MouseButtonRelease, [] { OpenBrowserWeb(HelpURL); });
    OnLeftButton(about_ui.CopyToLogo, QEvent::MouseButtonRelease,
                 [] { OpenBrowserWeb(CopyToURL); });
    loadAboutLanguage();
    return about_ui;
}

// Sets only the title and the two button captions. The labels keep the text SetupAboutUI gave
// them, so calling this on an open dialog does not translate them. about_ui.Dialog must already
// exist.
void loadAboutLanguage() {
    about_ui.Dialog->setWindowTitle(LangText(L_Dialog_About));
    about_ui.CloseButton->setText(LangText(L_Button_Close));
    about_ui.HelpButton->setText(LangText(L_Button_Help));
}

void OpenBrowserWeb(const std::string& url) {
    std::string error;
    const bool opened = web_opener ? web_opener(url, error) : vantrel::OpenWebAddress(url, error);
    if (opened) return;
    // Stamped and ended like every other log line, so the next line does not run on after it.
    vantrel::LogLineStdout(vantrel::Format(std::string("run cmd fail, %s"), error));
    // A link that opens nothing must not look like a click that did nothing.
    ShowBox(about_ui.Dialog, QMessageBox::Warning, Lang(L_Control_Fail, config_value.Language),
            vantrel::Format(Lang(L_Message_OpenWebFail, config_value.Language), url));
}

void SetWebOpener(WebOpener opener) { web_opener = std::move(opener); }
