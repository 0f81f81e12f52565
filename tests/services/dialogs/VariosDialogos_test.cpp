/*
 * Tests the dialog routines in two ways. One runs them under GuionDialogos, which records each
 * dialog (window class, caption, title, text, buttons, type) and answers from a queue of scripted
 * replies. The other shows the real modal windows and drives them: AlAbrirse is armed before the
 * call, because the routine blocks in its modal loop, and Pulsar clicks a button by its object
 * name. In between, MostrarErrorBD's texts per engine error code are checked, along with the
 * script's order, nesting and unexpected-dialog rules, and the unattended mode's logging.
 */
#include "services/dialogs/DialogoAviso.h"
#include "services/dialogs/DialogoAvisoError.h"
#include "services/dialogs/DialogoConfirmarProceso.h"
#include "services/dialogs/DialogoSQL.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/dialogs/VariosDialogos.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/fb/FbDatabase.h"
#include "platform/fb/FbError.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace dialogos_prueba;

namespace {

// Runs `accion` on the real modal window as soon as it is open; a window the action left open
// (a failed assertion) is closed so the test cannot hang.
void AlAbrirse(std::function<void(QWidget*)> accion)
{
    // The timer has no parent and deletes itself through deleteLater once it has found a window.
    // It polls every 5 ms because the call that opens the window does not return until the window
    // closes.
    auto* t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, accion] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            // The action may close and free the window, as a button click does. QPointer turns
            // null then, so the leftover check never touches a freed widget.
            QPointer<QWidget> ventana(w);
            accion(w);
            // Closing whatever the action left open ends the modal loop, so the test cannot hang.
            if (ventana && ventana->isVisible())
                ventana->close();
        }
    });
    t->start();
}

void Pulsar(QWidget* ventana, const char* boton)
{
    // Looks the button up by object name. ASSERT_NE returns only from Pulsar, so a missing button
    // is reported and nothing is clicked.
    auto* b = ventana->findChild<QPushButton*>(QString::fromLatin1(boton));
    ASSERT_NE(b, nullptr) << boton;
    b->click();
}

// Shows one engine error under its own script with one accepted answer and returns what was
// recorded. The second value of the FbError is fixed for every case here.
DialogoMostrado ErrorBDMostrado(long codigo, const QString& mensaje)
{
    GuionDialogos guion;
    guion.aceptar();
    MostrarErrorBD(fb::FbError(codigo, -803, mensaje));
    EXPECT_EQ(guion.mostrados().size(), 1u);
    return guion.ultimo();
}

} // namespace

TEST(MostrarErrorBD, TextosPorCodigo)
{
    const QString servidor = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint");
    struct Caso {
        long codigo;
        QString mensaje, corto, largo;
    } casos[] = {
        {335544344, servidor, QStringLiteral("Error al abrir la Base de Datos"),
         QStringLiteral("El sistema no puede hallar la Base de Datos especificada.\r\nCompruebe "
                        "que la ruta es correcta, el fichero existe\r\ny el usuario tiene "
                        "permisos de acceso.")},
        {335544375, servidor, QStringLiteral("No hay acceso a la Base de Datos"),
         QStringLiteral("La base de datos no existe o \r\nel servidor de InterBase está "
                        "desactivado.")},
        {335544665, servidor, QStringLiteral("Clave duplicada"),
         QStringLiteral("Ya hay un registro igual al selecionado.")},
        {335544741, servidor, QStringLiteral("Se ha perdido la conexión con el servidor de InterBase"),
         QStringLiteral("Se perdió la conexión con el servidor de InterBase.\r\nRevise el equipo "
                        "Servidor y compruebe que tiene\r\nactivo el servidor de InterBase. "
                        "(Panel de Control/InterBase Manager)")},
        // The first index name of the list wins, whatever its place in the message.
        {335544349, QStringLiteral("attempt to store duplicate value in IDXCLIENTES2 / IDXCLIENTES1"),
         QStringLiteral("Aviso"), QStringLiteral("El Código de Cliente ya está asignado")},
        {335544349, QStringLiteral("duplicate value in index IDXCLIENTES4"), QStringLiteral("Aviso"),
         QStringLiteral("El Nombre del Cliente ya está asignado")},
        {335544349, QStringLiteral("duplicate value in index idxclientes1"),
         QStringLiteral("Se produjo el error: 1400001D\r\nPor favor, contacte con Quivra "
                        "Informática"),
         QStringLiteral("duplicate value in index idxclientes1")},
        {335544558, QStringLiteral("Operation violates CHECK constraint"),
         QStringLiteral("Se produjo el error: 140000EE\r\nPor favor, contacte con Quivra "
                        "Informática"),
         QStringLiteral("Operation violates CHECK constraint")},
    };
    // In both lower-case and CHECK cases the title quotes the code in hex: 335544349 is 0x1400001D
    // and 335544558 is 0x140000EE. The lower-case index name gets this generic title, so the index
    // match is case-sensitive.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        const DialogoMostrado d = ErrorBDMostrado(c.codigo, c.mensaje);
        // Every code here opens the same window class with caption Aviso; only the title and the
        // text change.
        EXPECT_EQ(d.ventana, "TFormDialogoAvisoError");
        EXPECT_EQ(d.caption, "Aviso");
        EXPECT_EQ(d.titulo, c.corto);
        EXPECT_EQ(d.texto, c.largo);
    }
    // The longer texts, checked whole once each.
    EXPECT_EQ(ErrorBDMostrado(335544472, servidor).texto,
              QStringLiteral("La clave introducida no es correcta.\r\nPudiera ser que no ha dado "
                             "de alta este código de caja\r\ncomo un usuario normal dentro del "
                             "Administrador de\r\nVorlan7 SQL con la misma clave de acceso que "
                             "la caja."));
    EXPECT_EQ(ErrorBDMostrado(335544517, servidor).titulo, "Aviso");
    EXPECT_EQ(ErrorBDMostrado(335544721, servidor).titulo, "No hay acceso al equipo servidor");
}

TEST(MostrarErrorBD, FicheroQueFaltaUOcupadoPorSuNombre)
{
    QTemporaryDir dir;
    const QString falta = dir.filePath(QStringLiteral("NOHAY.FDB"));
    GuionDialogos guion;
    // Two accepted answers, one for each error shown below.
    guion.aceptar(2);
    try {
        // Attaching a file that does not exist produces a real engine error. The title then names
        // the missing path.
        fb::Database db;
        db.attach(falta);
        FAIL();
    } catch (const fb::FbError& e) {
        MostrarErrorBD(e);
    }
    // As the engine reports a file held by another engine instance.
    MostrarErrorBD(fb::FbError(335544344, -902, QStringLiteral("I/O error during \"lock\" operation"),
                               {335544344, 335545107},
                               {QStringLiteral("lock"), QStringLiteral("/d/V7.FDB")}));
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_EQ(guion.mostrados()[0].titulo,
              QStringLiteral("No existe el fichero de la base de datos ") + falta);
    EXPECT_EQ(guion.mostrados()[1].titulo, "La base de datos /d/V7.FDB está abierta por otro programa");
    EXPECT_TRUE(guion.mostrados()[1].texto.contains("/d/V7.FDB"));
}

TEST(MostrarErrorBD, SinCodigoPasaAMostrarError)
{
    GuionDialogos guion;
    guion.aceptar(2);
    // Neither a non-engine exception nor an engine error with code 0 gets a code-specific text:
    // both show title Excepción and the exception's message.
    MostrarErrorBD(std::runtime_error("disco lleno"));
    MostrarErrorBD(fb::FbError(0, 0, QStringLiteral("sin código")));
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_EQ(guion.mostrados()[0].titulo, "Excepción");
    EXPECT_EQ(guion.mostrados()[0].texto, "disco lleno");
    EXPECT_EQ(guion.mostrados()[1].titulo, "Excepción");
    EXPECT_EQ(guion.mostrados()[1].texto, "sin código");
}

TEST(MostrarError, TextoPorClase)
{
    GuionDialogos guion;
    guion.aceptar(2);
    // Out of memory gets its own title and a fixed line before what(), joined by two carriage
    // returns. Other exceptions show Excepción and their message.
    MostrarError(std::bad_alloc());
    MostrarError(std::out_of_range("índice fuera de rango"));
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_EQ(guion.mostrados()[0].caption, "Aviso");
    EXPECT_EQ(guion.mostrados()[0].titulo, "Error de sistema");
    EXPECT_EQ(guion.mostrados()[0].texto,
              QStringLiteral("No hay memoria suficiente\r\r") + QString::fromUtf8(std::bad_alloc().what()));
    EXPECT_EQ(guion.mostrados()[1].titulo, "Excepción");
    EXPECT_EQ(guion.mostrados()[1].texto, "índice fuera de rango");
}

TEST(GuionDialogos, RespuestasEnOrdenYDialogoInesperado)
{
    GuionDialogos guion;
    // The three answers are used in order by the next three calls; pendientes() counts the ones
    // left.
    guion.aceptar().cancelar().responder(mrNo);
    EXPECT_TRUE(MostrarAviso("a", "b"));
    EXPECT_FALSE(ConfirmarProceso("Salir", "¿Desea salir?"));
    EXPECT_EQ(MensajeDlg("¿Borrar?", mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(guion.pendientes(), 0);
    EXPECT_EQ(guion.mostrados()[1].ventana, "TFormConfirmarProceso");
    EXPECT_EQ(guion.mostrados()[1].caption, "Salir");
    EXPECT_EQ(guion.mostrados()[2].botones, unsigned(mbYes | mbNo));
    EXPECT_EQ(guion.mostrados()[2].tipo, int(mtConfirmation));

    // The program's own handlers catch std::exception; the unexpected dialog gets past them.
    bool atrapadoPorElPrograma = false;
    try {
        try {
            // No answer is left, so this dialog throws DialogoInesperado. It goes past a catch of
            // std::exception, so it is not one, and it is still recorded in fallos() and
            // mostrados().
            MostrarMensajeAviso("Correo", "Sin destinatario", 2, 1);
        } catch (const std::exception&) {
            atrapadoPorElPrograma = true;
        }
        FAIL() << "no exception";
    } catch (const DialogoInesperado& e) {
        EXPECT_EQ(e.dialogo.texto, "Sin destinatario");
    }
    EXPECT_FALSE(atrapadoPorElPrograma);
    EXPECT_EQ(guion.fallos().size(), 1u);
    EXPECT_EQ(guion.mostrados().size(), 4u);

    // ConfirmarProceso answers False when its window fails, but lets the script's alarm through.
    EXPECT_THROW(ConfirmarProceso("x", "y"), DialogoInesperado);
}

TEST(GuionDialogos, SinLanzarYSiempre)
{
    {
        GuionDialogos guion;
        // With registrarSinLanzar, a dialog without an answer returns false and its text goes into
        // fallos() instead of being thrown.
        guion.registrarSinLanzar();
        EXPECT_FALSE(MostrarAviso("corto", "largo"));
        ASSERT_EQ(guion.fallos().size(), 1u);
        EXPECT_TRUE(guion.fallos()[0].contains("corto"));
    }
    GuionDialogos exterior;
    exterior.aceptar();
    {
        GuionDialogos interior;
        // siempre answers any number of dialogs. While `interior` exists it is the active script;
        // once it is destroyed `exterior` is active again and has seen only the box shown after
        // that.
        interior.siempre(mrOk);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(MostrarAviso("x", QString::number(i)));
        EXPECT_EQ(interior.mostrados().size(), 3u);
    }
    EXPECT_EQ(GuionDialogos::activo(), &exterior);
    EXPECT_TRUE(MostrarAviso("y", "z"));
    EXPECT_EQ(exterior.mostrados().size(), 1u);
}

// The windows themselves, shown for real and driven through their controls.

TEST(MostrarAviso, VentanaRealAceptarCancelarYCierre)
{
    AlAbrirse([](QWidget* w) {
        auto* ventana = qobject_cast<TFormDialogoAvisoError*>(w);
        ASSERT_NE(ventana, nullptr);
        EXPECT_EQ(ventana, FormDialogoAvisoError);
        EXPECT_EQ(ventana->windowTitle(), "Aviso");
        EXPECT_EQ(ventana->height(), 300);
        EXPECT_TRUE(ventana->Detalles);
        EXPECT_FALSE(ventana->BotonDetalles->isVisibleTo(ventana));
        EXPECT_EQ(ventana->BotonDetalles->text(), "<< D&etalles");
        EXPECT_EQ(ventana->LabelMensajeCorto->text(), "Clave duplicada");
        // The \r\n of the text reaches the memo as a plain line break.
        EXPECT_EQ(ventana->MemoMensajeLargo->toPlainText(), "línea 1\nlínea 2");
        Pulsar(w, "BotonAceptar");
    });
    EXPECT_TRUE(MostrarAviso("Clave duplicada", "línea 1\r\nlínea 2"));
    EXPECT_EQ(FormDialogoAvisoError, nullptr);

    AlAbrirse([](QWidget* w) { Pulsar(w, "BitBtnCancelar"); });
    EXPECT_FALSE(MostrarAviso("a", "b"));
    AlAbrirse([](QWidget* w) { w->close(); }); // the close box
    EXPECT_FALSE(MostrarAviso("a", "b"));
}

TEST(MostrarMensajeAviso, ImagenYBotonesPorTipo)
{
    struct Caso {
        int tipo, botones, imagen;
        bool cancelar;
    } casos[] = {{1, 2, 4, true}, {2, 1, 2, false}, {3, 1, 1, false},
                 {4, 2, 2, true}, {0, 1, 0, false}, {5, 0, 0, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        AlAbrirse([c](QWidget* w) {
            auto* ventana = qobject_cast<TFormDialogoAviso*>(w);
            ASSERT_NE(ventana, nullptr);
            EXPECT_EQ(ventana->windowTitle(), "Correo");
            EXPECT_EQ(ventana->IndiceImagen, c.imagen);
            EXPECT_EQ(ventana->BotonCancelar->isVisible(), c.cancelar);
            EXPECT_EQ(ventana->MemoMensaje->toPlainText(), "\nNo hay destinatario");
            if (!c.cancelar) { // the lone button sits at the right edge of its panel
                // A lone Aceptar ends within 12 pixels of the button panel's right edge.
                EXPECT_GT(ventana->BotonAceptar->geometry().right(), ventana->PanelBotones->width() - 12);
            }
            Pulsar(w, c.cancelar ? "BotonCancelar" : "BotonAceptar");
        });
        EXPECT_EQ(MostrarMensajeAviso("Correo", "No hay destinatario", c.tipo, c.botones), !c.cancelar);
    }
    AlAbrirse([](QWidget* w) { w->close(); });
    EXPECT_FALSE(MostrarMensajeAviso("Correo", "x", 1, 1));
}

TEST(ConfirmarProceso, VentanaReal)
{
    AlAbrirse([](QWidget* w) {
        auto* ventana = qobject_cast<TFormConfirmarProceso*>(w);
        ASSERT_NE(ventana, nullptr);
        EXPECT_EQ(ventana->size(), QSize(443, 163));
        EXPECT_EQ(ventana->windowTitle(), "Cerrar");
        EXPECT_EQ(ventana->LabelMensaje->text(), "¿Desea cerrar la ventana?");
        EXPECT_FALSE(ventana->Memo->isVisible());
        Pulsar(w, "BotonAceptar");
    });
    EXPECT_TRUE(ConfirmarProceso("Cerrar", "¿Desea cerrar la ventana?"));
    AlAbrirse([](QWidget* w) { w->close(); });
    EXPECT_FALSE(ConfirmarProceso("Cerrar", "x"));
}

// A question that could not be put is no yes: here an unattended run whose log cannot be written.
TEST(ConfirmarProceso, VentanaQueFallaNoEsUnSi)
{
    // Every write to the log throws. ConfirmarProceso catches that, answers false, writes only
    // once and frees its window.
    int escritas = 0;
    TDialogosDesatendidos desatendido([&](const QString&) {
        ++escritas;
        throw std::runtime_error("No queda espacio en el disco");
    });
    bool respuesta = true;
    EXPECT_NO_THROW(respuesta = ConfirmarProceso("Error en Ir atrás", "¿Seguir?"));
    EXPECT_FALSE(respuesta);
    EXPECT_EQ(escritas, 1);
    EXPECT_EQ(FormConfirmarProceso, nullptr); // freed on the way out
}

TEST(MensajeDlg, BotonesEnEspanolYResultado)
{
    AlAbrirse([](QWidget* w) {
        auto* caja = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(caja, nullptr);
        EXPECT_EQ(caja->windowTitle(), "Confirmación");
        QStringList textos;
        for (QAbstractButton* b : caja->buttons())
            textos << b->text();
        // Sorted because the box's button order is not checked; only the Spanish labels are.
        textos.sort();
        EXPECT_EQ(textos, QStringList({"&Cancelar", "&No", "&Sí"}));
        for (QAbstractButton* b : caja->buttons())
            if (b->text() == "&No")
                b->click();
    });
    EXPECT_EQ(MensajeDlg("¿Guardar?", mtConfirmation, mbYesNoCancel), mrNo);
}

TEST(MostrarSQL, RejillaConLasFilas)
{
    QStandardItemModel filas(3, 2);
    filas.setItem(2, 1, new QStandardItem("Señal"));
    AlAbrirse([&filas](QWidget* w) {
        auto* ventana = qobject_cast<TFormSQL*>(w);
        ASSERT_NE(ventana, nullptr);
        EXPECT_EQ(ventana->windowTitle(), "Vista Previa");
        // The grid shows the caller's own model, the same pointer, and the SQL text sits in a
        // hidden memo.
        EXPECT_EQ(ventana->DBGrid1->model(), &filas);
        EXPECT_FALSE(ventana->MemoSQL->isVisible());
        EXPECT_EQ(ventana->MemoSQL->toPlainText(), "SELECT * FROM CLIENTES");
        Pulsar(w, "BitBtnAceptar");
    });
    MostrarSQL(&filas, "SELECT * FROM CLIENTES");
    // The window is freed once the call returns.
    EXPECT_EQ(FormSQL, nullptr);
}

TEST(MostrarSQL, FilasDeUnDataSet)
{
    // One integer field and two records: the grid must show two rows headed CODIGO.
    data::MemoryDataSet ds;
    ds.addField("CODIGO", data::FieldType::Integer);
    ds.open();
    ds.appendRecord({1});
    ds.appendRecord({2});
    AlAbrirse([](QWidget* w) {
        auto* ventana = qobject_cast<TFormSQL*>(w);
        ASSERT_NE(ventana, nullptr);
        ASSERT_NE(ventana->DBGrid1->model(), nullptr);
        EXPECT_EQ(ventana->DBGrid1->model()->rowCount(), 2);
        EXPECT_EQ(ventana->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "CODIGO");
        Pulsar(w, "BitBtnAceptar");
    });
    MostrarSQL(&ds);
}

// An unattended run with a person at a window of its own (the send of the job "2"): its boxes
// are shown and still written; once that part ends, none opens again.
TEST(DialogosDesatendidos, ConUsuarioSeMuestranYSeEscriben)
{
    QStringList diario;
    TDialogosDesatendidos desatendido([&](const QString& l) { diario << l; });
    int abiertas = 0;
    {
        // While this object exists, boxes of the unattended run are shown to the person and still
        // written to the log.
        TVentanasConUsuario conUsuario;
        AlAbrirse([&abiertas](QWidget* w) {
            ++abiertas;
            auto* caja = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(caja, nullptr);
            caja->buttons().first()->click();
        });
        MostrarMensajeDlg("El envío no se ha completado", mtWarning, mbOK);
    }
    EXPECT_EQ(abiertas, 1);
    // Outside that scope no window opens: the box is only written, and the question answers mrNo.
    EXPECT_EQ(MensajeDlg("¿Seguir?", mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(abiertas, 1);
    // Both boxes reached the log, but errores() counts only one of them.
    ASSERT_EQ(diario.size(), 2);
    EXPECT_TRUE(diario[0].contains("El envío no se ha completado")) << diario[0].toStdString();
    EXPECT_EQ(desatendido.errores(), 1);
}
