#pragma once
// The busy notice window: a title, three centred lines and an optional cancel button.
#include <QWidget>

class QLabel;
class QPushButton;

class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
public:
    explicit Lbf_CtrlDisplay(QWidget *parent = nullptr);

    QLabel *LblCtrol[3];
    QPushButton *CmdDisplayCancelar;

private slots:
    void CmdDisplayCancelar_Click();
};
