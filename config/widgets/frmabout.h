#pragma once
// The about box: the program's picture, name, version and description.
#include <QDialog>

class QLabel;
class QPushButton;

namespace config {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Picture1;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QPushButton* cmdOK;

    // The program's own picture, drawn at the given side in pixels.
    static QPixmap programPicture(int side);
};

// Shows the about box modally.
void ShowAbout(QWidget* owner = nullptr);

}  // namespace config
