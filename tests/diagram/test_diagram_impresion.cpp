// Printing a diagram window through the real printer dialog to a PDF file.
#include "entornodiagrama.h"

#include "diagram/frmlayoutnave_detallado.h"
#include "platform/dialogosqt.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace {

class Impresion : public EntornoDiagrama {};

// Pages of a PDF file written by Qt: one "/Type /Page" object each.
int PaginasPdf(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray datos = f.readAll();
    return int(datos.count("/Type /Page\n") + datos.count("/Type /Page ") + datos.count("/Type /Page/") +
               datos.count("/Type /Page>"));
}

} // namespace

TEST_F(Impresion, DosCopiasDanDosPaginas)
{
    PreparaDeposito("0001");
    ContextoDiagrama c;
    c.lgDeposito = "0001";
    c.Codigo = c.Descripcion = "A";
    c.Color = "255";
    frmLayoutNave_Detallado v(c, Niveles());
    v.Form_Load();
    v.show();
    const QString pdf = mDir.filePath("diagrama.pdf");
    // The user's part: a PDF file and two copies in the printer dialog.
    QTimer::singleShot(0, [&pdf] {
        auto *dialogo = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        dialogo->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialogo->printer()->setOutputFileName(pdf);
        dialogo->printer()->setCopyCount(2);
        if (auto *copias = dialogo->findChild<QSpinBox *>(QStringLiteral("copies")))
            copias->setValue(2);
        if (auto *impresoras = dialogo->findChild<QComboBox *>(QStringLiteral("printers")))
            impresoras->setCurrentIndex(impresoras->count() - 1);   // "Print to File (PDF)"
        if (auto *archivo = dialogo->findChild<QLineEdit *>(QStringLiteral("filename")))
            archivo->setText(pdf);
        dialogo->accept();
    });
    plataforma::DialogosQt reales;
    plataforma::GuardaDialogos guarda(reales);
    v.MenImprimir_Click();
    EXPECT_EQ(PaginasPdf(pdf), 2);
}
