/*
 * Builds and sends one outgoing SMTP message. The constructor lays out the address fields, an
 * attachment list, the body editor, a Send button and a progress bar. PrepararMensaje fills those
 * widgets from the public fields, and IdMsgSend.adjuntos is the one store of attachments that the
 * tree view is rebuilt from. Enviar copies IdMsgSend, adds the sender, recipients, body and
 * account from the configuration and the fields, and sends while each progress callback moves the
 * gauge. btnEnviarCorreoClick wraps Enviar and reports its errors. Showing the dialog schedules
 * EnvioAutomatico, which sends at once for two kinds of send.
 */
#include "services/mail/EditorMsgEMail.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/mail/MsgEdtAdvEMail.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "platform/ini/IniFile.h"
#include "platform/net/ErrorRed.h"
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Enviar calls this once per send to set the message id.
QString IdentificadorEquipo()
{
    return net::nuevoIdMensaje();
}

// PrepararMensaje adds CuerpoMensaje only for these kinds, and the manager's SendExecute prepares
// and sends them without opening the dialog.
bool TformMessageEditor::EsAutomatico(const QString& tipo)
{
    return tipo == QLatin1String("347") || tipo == QLatin1String("FacturasVentaMasivas") ||
        tipo == QLatin1String("XML");
}

// The tooltip is set only for a non-empty help text; the object name comes from nombre.
static QPushButton* boton(const char* nombre, const QString& texto, const QString& ayuda = {})
{
    auto* b = new QPushButton(texto);
    b->setObjectName(QLatin1String(nombre));
    if (!ayuda.isEmpty())
        b->setToolTip(ayuda);
    return b;
}

static QLineEdit* edit(const char* nombre)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(nombre));
    return e;
}

TformMessageEditor::TformMessageEditor(const TConfiguracionCorreo& correo, QWidget* owner)
    : QDialog(owner), correo_(correo)
{
    setObjectName(QStringLiteral("formMessageEditor"));
    setWindowTitle(QStringLiteral("Editor de Mensajes Electrónicos"));
    // This is the default picker and can be replaced; QFileDialog returns an empty string on
    // cancel, which btnAttachmentClick treats as "add nothing".
    OpenDialog1 = [this] { return QFileDialog::getOpenFileName(this); };

    auto* avanzadas = boton("bbtnAdvanced", QStringLiteral("Opciones avanzadas"),
                            QStringLiteral("Más opciones..."));
    auto* copiar = boton("btnCopiar", QStringLiteral("&Copiar"));
    auto* cortar = boton("btnCortar", QStringLiteral("Cor&tar"));
    auto* pegar = boton("btnPegar", QStringLiteral("&Pegar"));
    auto* deshacer = boton("btnDeshacer", QStringLiteral("&Deshacer"));
    auto* cerrar = boton("bbtnCancel", QStringLiteral("Cerrar"), QStringLiteral("Cerrar ventana"));
    for (QPushButton* b : {copiar, cortar, pegar, deshacer})
        b->setFocusPolicy(Qt::NoFocus); // act on the edit that has the focus
    // Takes a pair of member pointers, the first for QLineEdit and the second for QPlainTextEdit.
    // The returned slot looks up the focus widget at click time and calls the matching member. If
    // any other kind of widget has the focus, nothing happens. The NoFocus policy above is what
    // keeps the edit, not the clicked button, as the focus widget.
    auto conFoco = [](auto metodo) {
        return [metodo] {
            QWidget* w = QApplication::focusWidget();
            if (auto* l = qobject_cast<QLineEdit*>(w))
                (l->*metodo.first)();
            else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
                (m->*metodo.second)();
        };
    };
    connect(copiar, &QPushButton::clicked, this, conFoco(std::pair{&QLineEdit::copy, &QPlainTextEdit::copy}));
    connect(cortar, &QPushButton::clicked, this, conFoco(std::pair{&QLineEdit::cut, &QPlainTextEdit::cut}));
    connect(pegar, &QPushButton::clicked, this,
            conFoco(std::pair{&QLineEdit::paste, &QPlainTextEdit::paste}));
    connect(deshacer, &QPushButton::clicked, this,
            conFoco(std::pair{&QLineEdit::undo, &QPlainTextEdit::undo}));
    connect(avanzadas, &QPushButton::clicked, this, &TformMessageEditor::bbtnAdvancedClick);
    connect(cerrar, &QPushButton::clicked, this, &TformMessageEditor::bbtnCancelClick);
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {avanzadas, copiar, cortar, pegar, deshacer})
        barra->addWidget(b);
    barra->addStretch(1);
    barra->addWidget(cerrar);

    edtTo_ = edit("edtTo");
    edtCC_ = edit("edtCC");
    edtBCC_ = edit("edtBCC");
    edtSubject_ = edit("edtSubject");
    edtSubject_->setText(QStringLiteral("Envío informe"));
    auto* campos = new QGridLayout;
    // The '&' sets a mnemonic, and setBuddy makes Alt+letter move the focus to the edit beside it.
    // BCC has no mnemonic.
    const std::pair<const char*, QLineEdit*> filas[] = {
        {"&Para:", edtTo_}, {"&CC:", edtCC_}, {"BCC:", edtBCC_}, {"&Asunto:", edtSubject_}};
    int f = 0;
    for (const auto& [texto, e] : filas) {
        auto* l = new QLabel(QString::fromUtf8(texto));
        l->setBuddy(e);
        campos->addWidget(l, f, 0);
        campos->addWidget(e, f++, 1);
    }

    auto* grupo = new QGroupBox(QStringLiteral(" Archivos adjuntos "));
    lvFiles_ = new QTreeWidget;
    lvFiles_->setObjectName(QStringLiteral("lvFiles"));
    lvFiles_->setRootIsDecorated(false);
    // The second column holds the MIME type name that ActualizarListaAdjuntos puts there.
    lvFiles_->setHeaderLabels({QStringLiteral("Fichero/Tipo de Contenido"), QString()});
    lvFiles_->setColumnWidth(0, 420);
    auto* adjuntar = boton("btnAttachment", QStringLiteral("Adjuntar archivos"),
                           QStringLiteral("Añadir fichero adjunto"));
    auto* quitar = boton("BtnEraseAttachment", QStringLiteral("Eliminar de adjuntos"),
                         QStringLiteral("Eliminar fichero de la lista de adjuntos"));
    connect(adjuntar, &QPushButton::clicked, this, &TformMessageEditor::btnAttachmentClick);
    connect(quitar, &QPushButton::clicked, this, &TformMessageEditor::BtnEraseAttachmentClick);
    auto* g = new QHBoxLayout(grupo);
    g->addWidget(lvFiles_, 1);
    auto* gb = new QVBoxLayout;
    gb->addWidget(adjuntar);
    gb->addWidget(quitar);
    gb->addStretch(1);
    g->addLayout(gb);

    Memo1_ = new QPlainTextEdit;
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    btnEnviarCorreo_ = boton("btnEnviarCorreo", QStringLiteral("Enviar"));
    connect(btnEnviarCorreo_, &QPushButton::clicked, this, &TformMessageEditor::btnEnviarCorreoClick);
    Gauge1_ = new QProgressBar;
    Gauge1_->setObjectName(QStringLiteral("Gauge1"));
    // The gauge counts progress callbacks, not bytes: SMTPWork adds 1 per callback and stops at
    // 100.
    Gauge1_->setRange(0, 100);
    Gauge1_->setValue(0);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addLayout(campos);
    raiz->addWidget(grupo);
    raiz->addWidget(new QLabel(QStringLiteral("  Mensaje")));
    raiz->addWidget(Memo1_, 1);
    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(btnEnviarCorreo_);
    raiz->addLayout(pie);
    raiz->addWidget(Gauge1_);
    resize(840, 615);
}

// Order matters. A pending attachment is added first, and btnAttachmentClick clears it. The
// address-list file, if present, then overrides To and Subject (Subject otherwise keeps "Envío
// informe"). The body is two empty lines, then CuerpoMensaje for automatic kinds only, then the
// footer lines. For example, CuerpoMensaje {"A"} and PiesMensaje {"P"} with an automatic kind give
// "\n\nA\nP".
void TformMessageEditor::PrepararMensaje()
{
    if (!AdjuntoPendiente.isEmpty())
        btnAttachmentClick();
    const QString lista = FicheroListaDireccionesEMail();
    if (QFileInfo::exists(lista)) {
        ini::IniFile f(lista);
        edtTo_->setText(f.readString(QStringLiteral("Configuracion"), QStringLiteral("DireccionEMail")));
        edtSubject_->setText(f.readString(QStringLiteral("Configuracion"), QStringLiteral("AsuntoEMail")));
    }
    // CC always takes the forwarding address from the shared configuration, even when that address
    // is empty.
    edtCC_->setText(correo_.DireccionReenvio);
    QStringList cuerpo{QString(), QString()};
    if (EsAutomatico(TipoEnvio))
        cuerpo << CuerpoMensaje;
    cuerpo << PiesMensaje;
    Memo1_->setPlainText(cuerpo.join(QLatin1Char('\n')));
}

// Uses AdjuntoPendiente when it is set and otherwise asks OpenDialog1; a cancelled dialog leaves
// everything unchanged. The MIME type is guessed from the file extension only (MatchExtension), so
// the file's content is not read. Adding the same file twice gives two entries. Clearing the
// pending name at the end makes the next click open the dialog.
void TformMessageEditor::btnAttachmentClick()
{
    QString fichero = AdjuntoPendiente;
    if (fichero.isEmpty()) {
        fichero = OpenDialog1();
        if (fichero.isEmpty())
            return;
    }
    IdMsgSend.adjuntos.append(
        {fichero, QFileInfo(fichero).fileName(),
         QMimeDatabase().mimeTypeForFile(fichero, QMimeDatabase::MatchExtension).name()});
    ActualizarListaAdjuntos();
    AdjuntoPendiente.clear();
}

// Rebuilds the whole view from IdMsgSend.adjuntos, so the rows always follow the vector's order
// and content.
void TformMessageEditor::ActualizarListaAdjuntos()
{
    lvFiles_->clear();
    for (const net::AdjuntoSalida& a : IdMsgSend.adjuntos) {
        auto* fila = new QTreeWidgetItem(lvFiles_, {a.nombre, a.tipo});
        fila->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
}

// Removes the first attachment whose file name equals the selected row's text, then redraws the
// list. Nothing happens when no row is current.
void TformMessageEditor::BtnEraseAttachmentClick()
{
    QTreeWidgetItem* fila = lvFiles_->currentItem();
    if (!fila)
        return;
    const QString nombre = fila->text(0);
    for (qsizetype i = 0; i < IdMsgSend.adjuntos.size(); ++i) {
        if (IdMsgSend.adjuntos[i].nombre == nombre) {
            IdMsgSend.adjuntos.removeAt(i);
            break;
        }
    }
    ActualizarListaAdjuntos();
}

// The modal options dialog starts from the current sender and extra headers, and its values are
// copied back only when it is accepted.
void TformMessageEditor::bbtnAdvancedClick()
{
    TformAdvancedOptions opciones(this);
    opciones.setRemitente(IdMsgSend.remitente);
    opciones.setCabeceras(IdMsgSend.cabecerasExtra);
    if (opciones.exec() == QDialog::Accepted) {
        IdMsgSend.remitente = opciones.remitente();
        IdMsgSend.cabecerasExtra = opciones.cabeceras();
    }
}

// Called before sending so each send starts the gauge from 0.
void TformMessageEditor::SMTPWorkBegin()
{
    Gauge1_->setValue(0);
}
void TformMessageEditor::SMTPWork()
{
    // For example, after 150 callbacks the gauge stays at 100.
    Gauge1_->setValue(qMin(100, Gauge1_->value() + 1));
}
void TformMessageEditor::SMTPWorkEnd()
{
    Gauge1_->setValue(100);
}

// Works on a copy of IdMsgSend, so a failed send leaves the editor's message as it was. Any
// exception from the SMTP client propagates. SMTPWorkEnd and close() are then skipped, so the
// editor stays open with a partial gauge.
void TformMessageEditor::Enviar()
{
    const TConfiguracionCorreo& c = correo_;
    net::MensajeSalida m = IdMsgSend;
    m.idMensaje = IdentificadorEquipo();
    QStringList lineas = Memo1_->toPlainText().split(QLatin1Char('\n'));
    // Lines are rejoined with CRLF and end with one, e.g. "a\nb" becomes "a\r\nb\r\n".
    m.cuerpo = lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    m.de = c.PersonalEmail;
    m.nombreDe = c.NamePersonalEmail;
    // With an empty name only the bare address is used; otherwise name N and address A give "\"N\"
    // <A>". This form fills both the sender and the receipt address.
    const QString conNombre = c.NamePersonalEmail.isEmpty()
        ? c.PersonalEmail
        : QStringLiteral("\"%1\" <%2>").arg(c.NamePersonalEmail, c.PersonalEmail);
    m.remitente = conNombre;
    m.acuseA = conNombre;
    // Each list gets the whole field text as a single entry; addresses inside a field are not
    // split here.
    m.para = {edtTo_->text()};
    m.cc = {edtCC_->text()};
    m.bcc = {edtBCC_->text()};
    m.asunto = edtSubject_->text();
    m.organizacion = QStringLiteral("Vorlan7SQL");
    m.agente = QStringLiteral("Vorlan7SQL");

    net::CuentaSmtp cuenta;
    cuenta.servidor = c.SmtpServerName;
    cuenta.puerto = c.SmtpServerPort;
    // The TLS mode is chosen from the port number alone, and authentication is on for any non-zero
    // SMTPAuthenticationType.
    cuenta.modo = net::modoTlsParaPuerto(c.SmtpServerPort);
    cuenta.autenticar = c.SMTPAuthenticationType != 0;
    cuenta.usuario = c.SmtpServerUser;
    cuenta.clave = c.SmtpServerPassword;
    net::SmtpCliente smtp(cuenta);
    // Each callback first moves the gauge, then passes the counts to the repainting progress and
    // returns its result to the client.
    const net::ProgresoRed repintar = ProgresoConRepintado();
    smtp.setProgreso([this, repintar](qint64 hecho, qint64 total) {
        SMTPWork();
        return repintar(hecho, total);
    });
    SMTPWorkBegin();
    // No box here: whoever started the send says it once (the button below, or the caller of
    // an automatic send, which also knows what the failure means for its package).
    smtp.enviar(m);
    SMTPWorkEnd();
    close();
}

// ErrorRed is caught before the generic std::exception handler so its session check decides
// whether the editor stays open. Any other error is shown and the editor stays open.
void TformMessageEditor::btnEnviarCorreoClick()
{
    try {
        Enviar();
    } catch (const net::ErrorRed& e) {
        // Not connected: the editor stays open to try again. A refused send is said as
        // "ATENCION" and the editor closes, as after a good one.
        if (e.sinSesion()) {
            MostrarError(e);
        } else {
            MostrarMensajeAviso(QStringLiteral("ATENCION"), e.message(), 3, 1);
            close();
        }
    } catch (const std::exception& e) {
        MostrarError(e);
    }
}

void TformMessageEditor::bbtnCancelClick()
{
    close();
}

// The zero-delay timer runs EnvioAutomatico from the event loop after the show completes, not
// inside showEvent. Every show schedules it again.
void TformMessageEditor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QTimer::singleShot(0, this, &TformMessageEditor::EnvioAutomatico);
}

// processEvents lets pending painting of the new window happen before the blocking send. "XML",
// though automatic for PrepararMensaje, is not sent from here.
void TformMessageEditor::EnvioAutomatico()
{
    QCoreApplication::processEvents();
    if (TipoEnvio == QLatin1String("347") || TipoEnvio == QLatin1String("FacturasVentaMasivas"))
        btnEnviarCorreoClick();
}
