/*
 * Holds the search run, key handling and control wiring that the search windows share. The
 * constructor creates the result query and its data source. A derived window builds its controls
 * and then calls conectarControles, so the F2/F4/F5 buttons, the keys and long typed texts reach
 * the window's CambiarModoBusqueda. EjecutarBusqueda asks the window for its statements, counts
 * the rows, binds the grid to the result, gives the parameters and opens it, then puts the typed
 * text back and positions on it. Any failure is shown, and mostrarErrorScan also closes the
 * result.
 */
#include "components/search/qvScanBase.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBGrid.h"
#include "components/search/qvScanComun.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

TqvScanBase::TqvScanBase(QWidget* parent) : QDialog(parent)
{
    qvQueryScan = new TqvIBQuery(this);
    qvQueryScan->setObjectName(QStringLiteral("qvQueryScan"));
    qvQueryScan->ForcedRefresh = true;
    dsqScan = new data::DataSource(this);
    dsqScan->setObjectName(QStringLiteral("dsqScan"));
}

TqvScanBase::~TqvScanBase() = default;

void TqvScanBase::conectarControles()
{
    connect(BotonF2, &TqvBoton::clicked, this, [this] { CambiarModoBusqueda(0); });
    connect(BotonF4, &TqvBoton::clicked, this, [this] { CambiarModoBusqueda(1); });
    connect(BotonF5, &TqvBoton::clicked, this, [this] { CambiarModoBusqueda(2); });
    connect(BitBtnF6, &QPushButton::clicked, this, [this] {
        if (OnBotonF6Click)
            OnBotonF6Click(wwIncrementalSearchScan, primeraColumna());
    });
    // A marked box turns searching while typing off, and clearing it turns it back on.
    connect(CheckBoxAutoscan, &QCheckBox::clicked, this,
            [this](bool marcado) { BusquedaAlTeclear = !marcado; });
    connect(wwIncrementalSearchScan, &QLineEdit::textEdited, this, [this](const QString& t) {
        posicionar(t);
        // In a big window working in big mode, typing only positions: no text is remembered and no
        // search runs.
        if (e_.Ventana_Scan_Grande && e_.Funcionamiento_Grande)
            return;
        UltimoTextoTecleado = t;
        // Only a fifth character starts a search: "abcd" only positions, while "abcde" runs a
        // search of the kind given by modoAlTeclear.
        if (BusquedaAlTeclear && t.size() > 4)
            CambiarModoBusqueda(modoAlTeclear());
    });
    connect(qvDBGridScan, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    connect(qvDBGridScan->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TqvScanBase::tituloPulsado);
}

void TqvScanBase::EjecutarBusqueda()
{
    // Only the first search of a big article or client window with no text skips the count and the
    // open; the label then shows "¿?".
    const bool corre = !(PrimeraBusqueda && e_.Ventana_Scan_Grande &&
                         (e_.Es_Tabla_Articulos || e_.Es_Tabla_Clientes) && TextoBuscar.isEmpty());
    try {
        // A DataError is of data origin, so the catch below shows it without the prefix only where
        // datosSinPrefijo_ is set.
        if (!e_.DataBase)
            throw data::DataError(QStringLiteral("La búsqueda no tiene base de datos"));
        ConstruirSQL();
        if (e_.Contar_Registros_Seleccion && corre) {
            LabelNumReg->setText(
                QStringLiteral("Nº Reg: ") +
                qvContarScan(*e_.DataBase, sentenciaContar(), ParametrosScan, parametrosPropios()));
        } else {
            LabelNumReg->setText(QStringLiteral("Nº Reg: ¿?"));
        }
        // The data source and grid are rebound only when they differ, so repeated searches leave
        // the existing binding alone.
        if (dsqScan->dataSet() != qvQueryScan)
            dsqScan->setDataSet(qvQueryScan);
        if (qvDBGridScan->DataSource() != dsqScan)
            qvDBGridScan->setDataSource(dsqScan);
        // Parameters are given even when the open is skipped, so the result is ready for a later
        // run.
        darParametrosResultado();
        if (corre) {
            try {
                abrirResultado();
            } catch (const std::exception& ex) {
                // An open failure closes the result and returns early, so the typed text is not
                // restored.
                mostrarErrorScan(QStringLiteral("Error en SCAN: ") + TextoError(ex));
                return;
            }
        }
        if (!UltimoTextoTecleado.isEmpty()) {
            TextoBuscar = UltimoTextoTecleado;
            wwIncrementalSearchScan->setText(UltimoTextoTecleado);
            posicionar(UltimoTextoTecleado);
        }
    } catch (const std::exception& ex) {
        const TqvOrigenError origen = qvOrigenError(ex);
        const QString t = TextoError(ex);
        // Database errors always appear bare, data-layer errors only with datosSinPrefijo_, and
        // all others get "Error NO base datos: ".
        const bool sinPrefijo = origen == TqvOrigenError::BaseDatos ||
            (datosSinPrefijo_ && origen == TqvOrigenError::Datos);
        mostrarErrorScan(sinPrefijo ? t : QStringLiteral("Error NO base datos: ") + t);
    }
}

void TqvScanBase::primeraBusqueda()
{
    // The flag is true only during this run, so the skip rule above applies to the first search
    // alone.
    PrimeraBusqueda = true;
    EjecutarBusqueda();
    PrimeraBusqueda = false;
    // TextoBuscar may have just been replaced by the last typed text, and that text is what the
    // box ends up showing.
    wwIncrementalSearchScan->setText(TextoBuscar);
}

void TqvScanBase::aplicarFormatoColumnas()
{
    try {
        qvDBGridScan->setSelected(FormatoColumnas);
    } catch (const std::exception& ex) {
        MensajeDlg(QStringLiteral("Error formateando Campos\r\n") + TextoError(ex), mtError, mbOK);
    }
}

bool TqvScanBase::pintarCeldaComun(QStyleOptionViewItem& o, const QModelIndex& i, bool campoBusqueda) const
{
    // The focused current row takes precedence, so it never gets the search column's dark blue.
    if (qvDBGridScan->hasFocus() && i.row() == qvDBGridScan->currentIndex().row()) {
        o.backgroundBrush = QColor(0, 128, 192);
        o.palette.setColor(QPalette::Text, Qt::white);
        o.palette.setColor(QPalette::HighlightedText, Qt::white);
        o.font.setBold(true);
        return true;
    }
    if (campoBusqueda) {
        o.palette.setColor(QPalette::Text, QColor(0, 0, 128));
        o.palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    return false;
}

bool TqvScanBase::teclaEnControl(QObject* o, QKeyEvent* k)
{
    if (o == wwIncrementalSearchScan && k->key() == Qt::Key_Down) {
        qvDBGridScan->setFocus();
        return true;
    }
    // This returns false, so the box still deletes the character.
    if (o == wwIncrementalSearchScan && k->key() == Qt::Key_Backspace)
        BusquedaAlTeclear = false;
    // Return, Enter and Escape also go through keyPressEvent and fall to QDialog's default
    // handling, which accepts or rejects the dialog.
    if (qvTeclaDeVentanaScan(k->key())) {
        keyPressEvent(k);
        return true;
    }
    return false;
}

void TqvScanBase::tituloPulsado(int columna)
{
    qvDBGridScan->seleccionarColumna(columna);
    // CampoOrden takes the clicked column's field name before the menu appears, so the order
    // chosen in the menu applies to that field.
    CampoOrden = qvDBGridScan->modeloColumnas()->nombreCampo(columna);
    if (formatearAlPulsarTitulo_)
        FormatearCampos();
    const QString titulo = qvDBGridScan->modeloColumnas()->headerData(columna, Qt::Horizontal).toString();
    // The menus differ only in a separator between their two entries.
    const QList<QAction*> acciones = PopupMenuTitulos->actions();
    acciones.first()->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") + titulo);
    acciones.last()->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") + titulo);
    PopupMenuTitulos->popup(QCursor::pos());
}

void TqvScanBase::centrarEnPantalla(bool comoTpv)
{
    // Without a screen the geometry stays as it is. With comoTpv, a window whose centered top is
    // 200 and height 600 becomes 560 high with its top at 280.
    if (QScreen* s = screen()) {
        QRect r = geometry();
        r.moveCenter(s->availableGeometry().center());
        if (comoTpv) {
            r.setHeight(r.height() - 40);
            r.translate(0, 80);
        }
        setGeometry(r);
    }
}

void TqvScanBase::mostrarErrorScan(const QString& texto)
{
    qvMostrarErrorScan(*qvQueryScan, texto);
}

void TqvScanBase::posicionar(const QString& texto)
{
    // Checks the result and the text before asking the window for its field.
    if (!qvQueryScan->active() || texto.isEmpty())
        return;
    qvPosicionarScan(*qvQueryScan, campoPosicionar(), texto);
}

QString TqvScanBase::primeraColumna() const
{
    return qvPrimeraColumna(*qvQueryScan);
}

void TqvScanBase::keyPressEvent(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_F2:
        CambiarModoBusqueda(0);
        return;
    case Qt::Key_F4:
        CambiarModoBusqueda(1);
        return;
    case Qt::Key_F5:
        CambiarModoBusqueda(2);
        return;
    case Qt::Key_F6:
        // The handler gets the search box as sender and the first column of the current row, or ""
        // when the result is closed or empty.
        if (OnBotonF6Click)
            OnBotonF6Click(wwIncrementalSearchScan, primeraColumna());
        return;
    default:
        QDialog::keyPressEvent(k);
    }
}
