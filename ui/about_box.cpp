/*
 * Builds the version dialog in two passes. BuildControls creates the controls at fixed design
 * positions with placeholder texts; FormCreate then puts in the texts of the version record and
 * refits the panel, the dialog, the labels and the button to them. The constructor must run them
 * in that order, since the second uses the pointers the first one sets. Placing the dialog waits
 * until it is shown.
 */
#include "ui/about_box.h"

#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "about/version.h"

namespace vorinth {

namespace {

constexpr int kClientHeight = 185;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Gives a negative left when the content is wider than its container, so the overhang is split
// between both sides.
int CentredLeft(int containerWidth, int width) { return (containerWidth - width) / 2; }

}  // namespace

TAboutBox::TAboutBox(const QString& executablePath, QWidget* parent) : QDialog(parent) {
    BuildControls();
    FormCreate(executablePath);
}

void TAboutBox::BuildControls() {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedSize(293, kClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(8, 8, 277, 137);

    ProductNameLbl = MakeLabel(Panel1, "ProductNameLbl", "Product", 8, 16);
    QFont big(QStringLiteral("Times New Roman"));
    big.setPixelSize(48);
    big.setBold(true);
    big.setItalic(true);
    ProductNameLbl->setFont(big);
    // MakeLabel measured the text in the inherited 12-pixel font, so the size has to be taken
    // again for the large one.
    ProductNameLbl->adjustSize();
    VersionLbl = MakeLabel(Panel1, "VersionLbl", "Version", 8, 87);
    CopyrightLbl = MakeLabel(Panel1, "CopyrightLbl", "Copyright", 8, 110);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(118, 151, 64, 33);
    OKButton->setDefault(true);
    OKButton->setFocus();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::FormCreate(const QString& executablePath) {
    const TVersion version(QFile::encodeName(executablePath).toStdString());
    ProductNameLbl->setText(FromUtf8(version.GetProductName()));
    VersionLbl->setText(QStringLiteral("Version ") + FromUtf8(version.GetFileVersion()));
    CopyrightLbl->setText(FromUtf8(version.GetLegalCopyright()));
    for (QLabel* label : {ProductNameLbl, VersionLbl, CopyrightLbl}) label->adjustSize();

    // The name starts 8 pixels inside the panel, so 20 leaves 12 on its right; the 16 below is 8
    // on each side of the panel. A name 200 pixels wide gives a panel of 220, a dialog of 236 and
    // a button at (236 - 64) / 2 = 86.
    Panel1->resize(ProductNameLbl->width() + 20, Panel1->height());
    setFixedSize(Panel1->width() + 16, kClientHeight);

    // Centring needs the final panel width and the adjusted label widths, so it comes after both.
    for (QLabel* label : {VersionLbl, CopyrightLbl}) {
        label->move(CentredLeft(Panel1->width(), label->width()), label->y());
    }
    OKButton->move(CentredLeft(width(), OKButton->width()), OKButton->y());
}

// Runs on each show, so a place the dialog was dragged to before is not kept.
void TAboutBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the screen, not over the main window.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

}  // namespace vorinth
