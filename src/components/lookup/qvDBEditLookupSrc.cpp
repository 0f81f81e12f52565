/*
 * Provides a line edit with an embedded button that resolves a typed code against an SQL
 * statement. BuscarSinVentana runs the statement, picks the first row whose first column matches
 * the text, and copies it into the private in-memory resultado_ through TomarRegistro. The search
 * windows do the same through tomarDeVentana. ConfirmarCambios writes the text to the linked field
 * and emits OnConfirmarCambios. Three flags coordinate these paths: escribiendo_ (the control is
 * writing the field itself), modificado_ (the user has typed) and encontrado_ (a row has been
 * taken). Enter, focus leaving and AutoScan typing drive them.
 */
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/data/DataError.h"
#include "platform/data/DbDataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvTeclas.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QPainter>

namespace {

// The button's glyphs: three dots, dark when enabled and grey when not.
QPixmap glifo(bool encendido)
{
    QPixmap p(9, 9);
    p.fill(Qt::white);
    QPainter g(&p);
    const QColor c = encendido ? QColor(0, 0, 0) : QColor(128, 128, 128);
    // Three 2×2 dots at x 1, 4 and 7 on row 6 of a 9×9 white pixmap.
    for (int x : {1, 4, 7})
        g.fillRect(x, 6, 2, 2, c);
    return p;
}

// This caps the declared size of string fields in resultado_ and the length of string values
// copied into it.
constexpr int kMaxTexto = 8190;

} // namespace

// When set, these run the search windows in place of exec() and supply the dialog result code.
std::function<int(TqvScan&)> TCustomQvDBEditLookup::ejecutarVentana;
std::function<int(TqvVentanaArticulos&)> TCustomQvDBEditLookup::ejecutarVentanaArticulos;

TCustomQvDBEditLookup::TCustomQvDBEditLookup(QWidget* parent)
    : QLineEdit(parent), TqvControlEnlazado(this, [this] { leerCampo(); }),
      resultado_(std::make_unique<TqvRxMemoryData>()), boton_(new TqvBoton(this))
{
    resize(135, sizeHint().height());
    boton_->setGlyph(glifo(true));
    boton_->setAlignment(taCenter);
    boton_->setCursor(Qt::ArrowCursor);
    connect(boton_, &TqvBoton::clicked, this, &TCustomQvDBEditLookup::PulsarBoton);
    // textEdited fires only for the user's own edits, not for setText. escribiendo_ keeps
    // leerCampo, which the edit may trigger, from overwriting the typed text.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!enlace_.enlazado())
            return;
        modificado_ = true;
        escribiendo_ = true;
        try {
            enlace_.editar();
        } catch (const std::exception& e) {
            mensaje(TextoError(e));
        }
        escribiendo_ = false;
    });
    colocarBoton();
}

TCustomQvDBEditLookup::~TCustomQvDBEditLookup()
{
    try {
        // A failure while closing is shown, not thrown, because a destructor must not let it
        // escape.
        resultado_->close();
    } catch (const std::exception& e) {
        mensaje(QStringLiteral("Error en Destroy\r\n") + TextoError(e));
    }
}

void TCustomQvDBEditLookup::mensaje(const QString& texto)
{
    CuadroMensaje(QApplication::applicationName(), texto, mtCustom, mbOK);
}

bool TCustomQvDBEditLookup::listo() const
{
    // The control is ready only with a database, a non-empty statement and a live connection. Key
    // handling and the button check this first.
    return database_ && !sql_.isEmpty() && database_->database().connected();
}

void TCustomQvDBEditLookup::setSQL(const QStringList& sql)
{
    if (sql != sql_)
        sql_ = sql;
}

TqvParametro* TCustomQvDBEditLookup::ParamByName(const QString& nombre)
{
    for (TqvParametro& p : parametros_)
        if (p.Nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return &p;
    // A missing name shows a message and returns nullptr, which callers must check.
    mensaje(QStringLiteral("Error en ParamByName\r\n") +
            QStringLiteral("Parámetro '%1' no encontrado").arg(nombre));
    return nullptr;
}

void TCustomQvDBEditLookup::setOpcionesBusqueda(const TConjuntoOpciones& o)
{
    // Example: {Es_Tabla_Articulos, Es_Tabla_Clientes, Es_Compras} becomes {Es_Compras}.
    TConjuntoOpciones r = o;
    // Each pair excludes itself: naming both keeps neither.
    for (auto [a, b] : {std::pair{Filtrar_por_Grupo_de_Empresas, Filtrar_por_Empresa},
                        std::pair{Es_Tabla_Articulos, Es_Tabla_Clientes}})
        if (r.contains(a) && r.contains(b)) {
            r.remove(a);
            r.remove(b);
        }
    opciones_ = r;
}

// --- button -----------------------------------------------------------------------------

void TCustomQvDBEditLookup::colocarBoton()
{
    const int w = anchoBoton_;
    const int h = qMax(1, height() - 4);
    // Example: width 135 with a 16-pixel button on the right puts the button at x 117. The text
    // margins become 1 on the left and 18 on the right.
    boton_->setGeometry(side_ == sbRight ? width() - w - 2 : 2, 2, w, h);
    setTextMargins(side_ == sbLeft ? w + 2 : 1, 0, side_ == sbRight ? w + 2 : 1, 0);
}

void TCustomQvDBEditLookup::setWidthButton(int w)
{
    // Widths outside 1..74 are ignored without notice.
    if (w < 1 || w > 74)
        return;
    anchoBoton_ = w;
    colocarBoton();
}

void TCustomQvDBEditLookup::setVisibleButton(bool v)
{
    if (v == visibleBoton_)
        return;
    visibleBoton_ = v;
    // A hidden button keeps a width of 1, so the margin on its side shrinks to 3 pixels.
    anchoBoton_ = v ? 16 : 1;
    colocarBoton();
    boton_->setVisible(v);
}

QString TCustomQvDBEditLookup::TextButton() const
{
    return boton_->Caption();
}
void TCustomQvDBEditLookup::setTextButton(const QString& t)
{
    boton_->setCaption(t);
}
void TCustomQvDBEditLookup::setImageButton(const QPixmap& p)
{
    boton_->setGlyph(p);
}
void TCustomQvDBEditLookup::setFlatButton(bool f)
{
    boton_->setFlat(f);
}
void TCustomQvDBEditLookup::setTransparentButton(bool t)
{
    boton_->setTransparent(t);
}
void TCustomQvDBEditLookup::setFontButton(const QFont& f)
{
    boton_->setFont(f);
}
void TCustomQvDBEditLookup::setEnabledLookup(bool e)
{
    setEnabled(e);
}

void TCustomQvDBEditLookup::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    colocarBoton();
}

void TCustomQvDBEditLookup::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        boton_->setGlyph(glifo(isEnabled()));
        boton_->setEnabled(isEnabled());
        // Enabling or disabling restarts autocompletion from the first character.
        posicionAutocompletar_ = 0;
    }
    QLineEdit::changeEvent(e);
}

// --- data link --------------------------------------------------------------------------

void TCustomQvDBEditLookup::leerCampo()
{
    // The refresh is skipped while the control writes the field itself, when it is not linked, and
    // while unconfirmed typing sits in a record being edited, so that typing is not lost.
    if (escribiendo_ || !enlace_.enlazado() || (modificado_ && enlace_.editando()))
        return;
    modificado_ = false;
    const data::Field* f = enlace_.campo();
    if (!f) {
        setText(QString());
        return;
    }
    // With the focus in an editable field, the raw value text is shown for editing. Otherwise the
    // field's display text is shown.
    setText(hasFocus() && enlace_.puedeModificar() ? f->textOf(f->value(), false) : f->displayText());
}

// --- lookup without window ----------------------------------------------------------------

void TCustomQvDBEditLookup::cerrarResultado()
{
    if (resultado_->active())
        resultado_->close();
}

void TCustomQvDBEditLookup::BuscarSinVentana(const QString& Texto, bool Confirmar, bool IrAlPrimero,
                                             bool IrAlUltimo)
{
    if (!database_ || !database_->database().connected())
        return;
    // The flag is cleared first, so any failure below leaves nothing found.
    encontrado_ = false;
    try {
        TqvOpcionesSinVentana o;
        o.Es_Compras = opciones_.contains(Es_Compras);
        o.Filtrar_por_Empresa = opciones_.contains(Filtrar_por_Empresa);
        o.Filtrar_por_Grupo_de_Empresas = opciones_.contains(Filtrar_por_Grupo_de_Empresas);
        o.ValorGrupoEmpresas = ValorGrupoEmpresas;
        // The statement text of the edit is never changed: the built one is a copy.
        const TqvSentenciaSinVentana s = qvConstruirSQLSinVentana(sql_, o);
        // The statement built from sql_ is prepared on a temporary statement and read entirely
        // into memory before any match is sought.
        fb::Statement st(*database_);
        st.prepare(s.texto);
        for (const TqvParametro& p : parametros_) {
            // Every parameter of the edit must exist in the statement. A missing one throws, and
            // the catch below reports it.
            if (!st.hasParam(p.Nombre))
                throw data::DataError(QStringLiteral("La sentencia no tiene el parámetro %1").arg(p.Nombre));
            st.setValue(p.Nombre, p.Valor);
        }
        if (s.conFiltro) {
            const TqvParametrosBuscar v = qvParametrosBuscar(Texto);
            st.setString(kParBuscar, v.ParBuscar);
            st.setString(kParBuscarMay, v.ParBuscarMay);
            st.setString(kParBuscarMin, v.ParBuscarMin);
        }
        st.execute();
        std::vector<std::vector<QVariant>> filas;
        while (st.fetch()) {
            std::vector<QVariant> f;
            for (int i = 0; i < st.columnCount(); ++i)
                f.push_back(st.value(i));
            filas.push_back(std::move(f));
        }
        QStringList nombres;
        std::vector<data::FieldType> tipos;
        std::vector<int> tamanos;
        for (int i = 0; i < st.columnCount(); ++i) {
            const fb::Column& c = st.column(i);
            // The alias is preferred to the column name, so resultado_'s fields carry the names
            // the statement gives them.
            nombres << (c.alias.isEmpty() ? c.name : c.alias);
            tipos.push_back(data::fieldTypeOf(c));
            tamanos.push_back(c.size);
        }
        QString buscar = Texto;
        // IrAlPrimero and IrAlUltimo replace the text with the first column of the first or last
        // row. With both set, the last row wins.
        if (!filas.empty() && !filas.front().empty()) {
            if (IrAlPrimero)
                buscar = filas.front()[0].toString();
            if (IrAlUltimo)
                buscar = filas.back()[0].toString();
        }
        const std::vector<QVariant>* hallada = nullptr;
        for (const auto& f : filas) {
            const QString v = f.empty() ? QString() : f[0].toString();
            // In autocomplete mode this is a prefix match, otherwise whole-value equality, both
            // ignoring case, and the first row that matches wins. Example: "12" matches "1234" as
            // a prefix, but only "12" itself otherwise.
            if (prefijo_ ? v.startsWith(buscar, Qt::CaseInsensitive)
                         : v.compare(buscar, Qt::CaseInsensitive) == 0) {
                hallada = &f;
                break;
            }
        }
        if (hallada) {
            TomarRegistro(nombres, tipos, tamanos, *hallada, false);
            // encontrado_ is true here only if TomarRegistro managed to append the row.
            if (Confirmar && encontrado_) {
                emit OnConfirmarCambios(this);
                cerrarResultado();
                encontrado_ = false;
            }
        }
    } catch (const std::exception& e) {
        mensaje(QStringLiteral("Error al Cargar el DataSet Resultado \"Sin Ventana\":\r\n") + objectName() +
                QStringLiteral("\r\n") + TextoError(e));
    }
}

void TCustomQvDBEditLookup::TomarRegistro(const QStringList& nombres,
                                          const std::vector<data::FieldType>& tipos,
                                          const std::vector<int>& tamanos, const std::vector<QVariant>& fila,
                                          bool deVentana)
{
    try {
        // resultado_ is rebuilt each time with one field per distinct column name of this row.
        resultado_->close();
        resultado_->clearFields();
        for (int i = 0; i < nombres.size(); ++i) {
            if (resultado_->findField(nombres[i]))
                continue; // a column listed twice is kept once
            const bool texto = tipos[size_t(i)] == data::FieldType::String;
            resultado_->addField(nombres[i], tipos[size_t(i)],
                                 texto ? qMin(tamanos[size_t(i)], kMaxTexto) : tamanos[size_t(i)]);
        }
        resultado_->open();
    } catch (const std::exception& e) {
        mensaje(TextoError(e));
        return;
    }
    try {
        QVariantList valores;
        for (int i = 0; i < resultado_->fieldCount(); ++i) {
            // Each field takes the value of the first column bearing its name, so a repeated
            // column contributes its first occurrence.
            const int j = int(nombres.indexOf(resultado_->field(i)->name()));
            QVariant v = fila[size_t(j)];
            if (v.metaType().id() == QMetaType::QString && v.toString().size() > kMaxTexto)
                v = v.toString().left(kMaxTexto);
            valores << v;
        }
        resultado_->appendRecord(valores);
        encontrado_ = true;
        // The first field of the taken row becomes the edit's text, which is normally the code.
        ponerTextoTomado(fila.empty() ? QString() : resultado_->field(0)->asString());
        if (deVentana)
            ConfirmarCambios();
    } catch (const std::exception& e) {
        // A row that cannot be taken counts as no row: the code stays unconfirmed and the field
        // keeps what was typed, so the user can choose again.
        qWarning().noquote() << QStringLiteral("Registro no tomado en %1:").arg(objectName())
                             << TextoError(e);
        encontrado_ = false;
    }
}

void TCustomQvDBEditLookup::ponerTextoTomado(const QString& codigo)
{
    if (enlace_.enlazado()) {
        escribiendo_ = true;
        // editar tries to put the linked record in edit mode, and escribiendo_ stops leerCampo
        // from redrawing meanwhile. If the record cannot be edited, the text is left as it was.
        const bool editando = enlace_.editar();
        escribiendo_ = false;
        if (editando) {
            modificado_ = true;
            setText(codigo);
        }
    } else {
        setText(codigo);
    }
}

void TCustomQvDBEditLookup::ConfirmarCambios()
{
    try {
        // Text not yet resolved is looked up first, as an exact match without confirming, so
        // encontrado_ reflects it below.
        if (!encontrado_)
            BuscarSinVentana(text(), false, false, false);
        if (enlace_.enlazado()) {
            data::Field* f = enlace_.campo();
            if (f && enlace_.editando() && !f->readOnly()) {
                // An empty text never writes the field.
                if (!text().isEmpty()) {
                    escribiendo_ = true;
                    try {
                        f->setAsString(text());
                    } catch (...) {
                        escribiendo_ = false;
                        throw;
                    }
                    // escribiendo_ is also reset on the exception path above before the error
                    // reaches the outer catch.
                    escribiendo_ = false;
                }
                modificado_ = false;
            }
            // When linked, the signal fires only after a row was found and the field is writable.
            // When not linked, any found row fires it.
            if (encontrado_ && f && !f->readOnly())
                emit OnConfirmarCambios(this);
        } else if (encontrado_) {
            emit OnConfirmarCambios(this);
        }
        cerrarResultado();
    } catch (const std::exception& e) {
        mensaje(QStringLiteral("Error en ConfirmarCambios\r\n") + TextoError(e));
    }
}

// --- search window --------------------------------------------------------------------------

void TCustomQvDBEditLookup::AbrirBusqueda(int Modo)
{
    // A read-only edit opens no search window.
    if (isReadOnly())
        return;
    TqvScanEntradas e;
    e.Es_Compras = opciones_.contains(Es_Compras);
    e.Es_Tabla_Articulos = opciones_.contains(Es_Tabla_Articulos);
    e.Es_Tabla_Clientes = opciones_.contains(Es_Tabla_Clientes);
    e.Incluir_Valores_Repetidos = opciones_.contains(Incluir_Valores_Repetidos);
    e.Filtrar_por_Empresa = opciones_.contains(Filtrar_por_Empresa);
    e.Filtrar_por_Grupo_de_Empresas = opciones_.contains(Filtrar_por_Grupo_de_Empresas);
    e.ValorGrupoEmpresas = ValorGrupoEmpresas;
    e.ModoBusqueda = Modo;
    e.SQL = sql_;
    e.FormatoCampos = formato_;
    e.OrigenFormatoCampos = origenFormato_;
    e.TextoInicial = text();
    e.Caption_Ventana = Caption_Ventana;
    e.Formato_Fechas = Formato_Fechas_Ventana;
    e.DataBase = database_;
    e.ParametrosSQL = parametros_;
    e.Ventana_Scan_Grande = Ventana_Scan_Grande;
    e.Funcionamiento_Grande = Funcionamiento_Grande;
    e.Control_En_Rejilla = Control_En_Rejilla;
    e.Contar_Registros_Seleccion = Contar_Registros_Seleccion;
    e.Usar_Datos_Auxiliares = opciones_.contains(Usar_Datos_Auxiliares);
    e.CodigoTarifaVentas = Datos_Auxiliares.CodigoTarifaVentas;
    e.NombreTarifaVentas = Datos_Auxiliares.NombreTarifaVentas;
    e.CodigoTarifaCliente = Datos_Auxiliares.CodigoTarifaCliente;
    e.NombreTarifaCliente = Datos_Auxiliares.NombreTarifaCliente;
    e.CodigoAlmacen = Datos_Auxiliares.CodigoAlmacen;
    e.NombreAlmacen = Datos_Auxiliares.NombreAlmacen;
    e.Caracteres_Ignorar_Busqueda_F2 = Caracteres_Ignorar_Busqueda_F2;
    if (SuperBusqueda_Articulos) {
        abrirBusquedaArticulos(e);
        return;
    }
    // The window's parent is the edit's top-level window. Its inputs are the options, statement,
    // parameters and current text gathered above.
    auto scan = std::make_unique<TqvScan>(window());
    scan->Inicializar(e);
    if (OnBotonF6Click)
        scan->OnBotonF6Click = OnBotonF6Click;
    // scan_ points at the live window only while it runs. Limpiar clears it on every way out,
    // exceptions included.
    scan_ = scan.get();
    struct Limpiar {
        TCustomQvDBEditLookup* e;
        ~Limpiar() { e->scan_ = nullptr; }
    } limpiar{this};
    const int r = ejecutarVentana ? ejecutarVentana(*scan) : scan->exec();
    if (r == QDialog::Accepted)
        tomarDeVentana(scan->qvQueryScan, scan->ValorSeleccionado);
    // The window's query is closed whether the window was accepted or not.
    scan->qvQueryScan->close();
}

void TCustomQvDBEditLookup::abrirBusquedaArticulos(const TqvScanEntradas& e)
{
    static const QString kSeccion = QStringLiteral("qvScanArticulos");
    std::unique_ptr<TqvVentanaArticulos> v = std::make_unique<TqvScanArticulo>(window());
    QDialog* d = v->ventana();
    // The default size of 1153×702 is used when the settings file or its entries cannot be read.
    int alto = 702, ancho = 1153;
    try {
        const ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
        alto = f.readInteger(kSeccion, QStringLiteral("AltoVenta"), alto);
        ancho = f.readInteger(kSeccion, QStringLiteral("AnchoVenta"), ancho);
    } catch (...) {
        // An unreadable file gives the default size.
    }
    d->resize(ancho, alto);
    const QSize recordado = d->size();
    struct Cerrar {
        TCustomQvDBEditLookup* edit;
        TqvVentanaArticulos* v;
        QSize recordado;
        ~Cerrar()
        {
            edit->articulos_ = nullptr;
            QDialog* d = v->ventana();
            // The size is written back unless it is the remembered one less the frame.
            if (!(d->height() + 4 == recordado.height() && d->width() + 8 == recordado.width())) {
                try {
                    ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
                    f.writeInteger(kSeccion, QStringLiteral("AltoVenta"), d->height());
                    f.writeInteger(kSeccion, QStringLiteral("AnchoVenta"), d->width());
                    f.save();
                } catch (...) {
                    // A read-only program folder keeps the old size.
                }
            }
            v->resultado()->close();
        }
    } cerrar{this, v.get(), recordado};
    v->Inicializar(e, Es_FichaArticulo);
    if (OnBotonF6Click)
        v->setOnBotonF6Click(OnBotonF6Click);
    articulos_ = v.get();
    const int r = ejecutarVentanaArticulos ? ejecutarVentanaArticulos(*v) : d->exec();
    if (r == QDialog::Accepted)
        tomarDeVentana(v->resultado(), v->valorSeleccionado());
}

void TCustomQvDBEditLookup::tomarDeVentana(TqvIBQuery* q, const QString& valorSeleccionado)
{
    if (!q->active() || q->isEmpty() || q->fieldCount() == 0)
        return;
    const QString primera = q->field(0)->name();
    // If the query's current row is not the selected value, locate moves to it by the first field
    // before the row is copied.
    if (!valorSeleccionado.isEmpty() && q->field(0)->asString() != valorSeleccionado)
        q->locate(primera, valorSeleccionado);
    QStringList nombres;
    std::vector<data::FieldType> tipos;
    std::vector<int> tamanos;
    std::vector<QVariant> fila;
    for (int i = 0; i < q->fieldCount(); ++i) {
        const data::Field* f = q->field(i);
        nombres << f->name();
        tipos.push_back(f->type());
        tamanos.push_back(f->size());
        fila.push_back(f->value());
    }
    TomarRegistro(nombres, tipos, tamanos, fila, true);
}

void TCustomQvDBEditLookup::PulsarBoton()
{
    try {
        if (!hasFocus())
            setFocus();
        if (listo())
            AbrirBusqueda(SuperBusqueda_Articulos ? 2 : 0);
        emit OnButtonClick(boton_);
        setFocus();
        boton_->update();
    } catch (const std::exception& ex) {
        MostrarError(ex);
    }
}

void TCustomQvDBEditLookup::Autocompletar()
{
    prefijo_ = true;
    const QString tecleado = text();
    // This position counts the characters the user has typed. Example: after focus on an empty
    // edit, typing "1" makes it 1. If "1234" is found, the text becomes "1234" with "234"
    // selected. Typing "2" replaces the selection, makes the position 2, and shows "1234" with
    // "34" selected.
    ++posicionAutocompletar_;
    BuscarSinVentana(tecleado, false, false, false);
    if (encontrado_ && resultado_->active() && resultado_->fieldCount() > 0) {
        const QString codigo = resultado_->field(0)->asString();
        setText(tecleado + codigo.mid(posicionAutocompletar_));
        setSelection(posicionAutocompletar_, int(text().size()) - posicionAutocompletar_);
        // encontrado_ is cleared so that Enter or leaving the edit still confirms the completed
        // code.
        encontrado_ = false;
    }
    prefijo_ = false;
}

// --- keys and focus -------------------------------------------------------------------------

void TCustomQvDBEditLookup::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    bool soltar = false;
    if (listo()) {
        try {
            if (enter) {
                // Enter becomes a posted Tab. The Enter key itself is accepted below and never
                // reaches QLineEdit.
                qvEnviarTab(this);
            } else if (k == Qt::Key_Up || k == Qt::Key_Down) {
                // As in the other edits: to the previous or next control, never to a container
                // that gives the focus to none.
                qvEnviarTab(this, k == Qt::Key_Up);
                soltar = true;
            } else if (k == Qt::Key_Escape && parentWidget()) {
                QWidget* p = parentWidget();
                p->setFocus();
                // The focus goes to the parent and Escape is posted to it, so the parent gets the
                // key.
                QCoreApplication::postEvent(p, new QKeyEvent(QEvent::KeyPress, k, e->modifiers()));
                soltar = true;
            } else if (k == Qt::Key_F2) {
                AbrirBusqueda(0);
            } else if (k == Qt::Key_F4) {
                AbrirBusqueda(1);
            } else if (k == Qt::Key_F5) {
                AbrirBusqueda(2);
            }
        } catch (const std::exception& ex) {
            MostrarError(ex);
        }
    }
    // OnKeyDown is emitted for every key but Tab and Backtab, even when the control is not ready.
    if (k != Qt::Key_Tab && k != Qt::Key_Backtab)
        emit OnKeyDown(k, e->modifiers());
    if (enter || soltar) {
        e->accept(); // the Enter character is swallowed
    } else {
        QLineEdit::keyPressEvent(e);
    }
    boton_->update();
}

void TCustomQvDBEditLookup::keyReleaseEvent(QKeyEvent* e)
{
    const int k = e->key();
    // After a deletion, completion resumes from the cursor's position.
    if (k == Qt::Key_Backspace || k == Qt::Key_Delete)
        posicionAutocompletar_ = cursorPosition();
    if (AutoScan) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // With AutoScan, Enter confirms unresolved non-empty text on release, after the press
            // has already moved the focus.
            etiquetas_.restaurar();
            if (!encontrado_ && !text().isEmpty())
                ConfirmarCambios();
        } else if (!(k >= Qt::Key_F1 && k <= Qt::Key_F12) && !e->text().isEmpty()) {
            Autocompletar();
        }
    }
    QLineEdit::keyReleaseEvent(e);
}

void TCustomQvDBEditLookup::focusInEvent(QFocusEvent* e)
{
    // Another window coming and going (the search window) is no entering.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        // Entering the edit resets completion to the end of the current text and forgets any
        // earlier find.
        posicionAutocompletar_ = int(text().size());
        encontrado_ = false;
        resaltarEtiquetas();
    }
    QLineEdit::focusInEvent(e);
    boton_->update();
}

void TCustomQvDBEditLookup::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Losing the focus to another window or a popup, such as the search window, does not count as
    // leaving. Otherwise unresolved non-empty text is confirmed.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    posicionAutocompletar_ = 0;
    etiquetas_.restaurar();
    if (!encontrado_ && !text().isEmpty())
        ConfirmarCambios();
}
