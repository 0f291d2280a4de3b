#pragma once
// The about box: product name in large type, file version and copyright, all read from
// the executable's version record, with the dialog sized to the product name.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace vorinth {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // executablePath: the file whose version record is shown (normally the running program).
    explicit TAboutBox(const QString& executablePath, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildControls();
    void FormCreate(const QString& executablePath);

    QFrame* Panel1 = nullptr;
    QLabel* ProductNameLbl = nullptr;
    QLabel* VersionLbl = nullptr;
    QLabel* CopyrightLbl = nullptr;
    QPushButton* OKButton = nullptr;
};

}  // namespace vorinth
