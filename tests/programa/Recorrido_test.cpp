// links: tramexa_sitiodemo
// The whole road on the demo head office and store "0001", over a local vsftpd with the
// store's folder: masters out and in (jobs "3" and "4" as the real program), tickets back,
// the head office's poll, its delivery notes and their listing as PDF; then the same road
// with the server down at the send and at the poll.
#include "ConsultaPrueba.h"
#include "EntornoAjustes.h"
#include "FbServer.h"
#include "NetServers.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/ini/IniFile.h"
#include "platform/net/FtpCliente.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/ftp/ComprobacionFTP.h"
#include "shell/trabajos/ArgumentosInicio.h"
#include "shell/main/Comandos.h"
#include "shell/main/FormPrincipal.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "transfer/notes/AlbaranesGenerados.h"
#include "transfer/engine/DatosInformes.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "transfer/notes/ImprimirListado.h"
#include "transfer/tickets/ExportacionTickets.h"
#include "transfer/tickets/InformacionEnvio.h"
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <unistd.h>

using dialogos_prueba::GuionDialogos;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QDate kUltimoDia(2026, 12, 10);
const QDate kPrimerDia = kUltimoDia.addDays(-30);
const QString kCarpetaTienda = QStringLiteral("Tienda0001");

using testsupport::entero;
using testsupport::filas;

void ejecutar(const QString& bd, const QString& sql)
{
    fb::Database db;
    db.attach(bd);
    db.executeImmediate(sql);
    db.detach();
}

// A whole number as the listing shows it: "1.042".
QString miles(int n)
{
    QString s = QString::number(n);
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char('.'));
    return s;
}

QStringList ficheros(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files, QDir::Name);
}

QString textos(const GuionDialogos& g)
{
    QStringList t;
    for (const auto& m : g.mostrados())
        t << m.ventana + QStringLiteral(": ") + m.texto;
    return t.join(QLatin1Char('\n'));
}

// Article code, name, masters' codes and every price interval of each rate.
const QString kArticulos = QStringLiteral(
    "SELECT A.CODIGO, A.NOMBRE, F.CODIGO, G.CODIGO, M.CODIGO, I.CODIGO, T.CODIGO, ITA.DESDE, "
    "ITA.IMPORTEVENTACONIVA FROM ARTICULOS A "
    "LEFT JOIN FAMILIASARTICULOS F ON F.IDFAMILIASARTICULOS = A.FAMILIA "
    "LEFT JOIN GAMAS G ON G.IDGAMAS = A.GAMA LEFT JOIN MARCAS M ON M.IDMARCAS = A.MARCA "
    "LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA "
    "LEFT JOIN TARIFASARTICULOS TA ON TA.ARTICULO = A.IDARTICULOS "
    "LEFT JOIN TARIFAS T ON T.IDTARIFAS = TA.TARIFA "
    "LEFT JOIN INTERVALOSTARIFASARTICULOS ITA ON ITA.TARIFAARTICULO = TA.IDTARIFASARTICULOS "
    "ORDER BY 1, 7, 8");
const QString kClientes = QStringLiteral("SELECT C.CODIGO, C.NOMBRE, T.CODIGO, F.CODIGO FROM CLIENTES C "
                                         "LEFT JOIN TARIFAS T ON T.IDTARIFAS = C.TARIFA "
                                         "LEFT JOIN FORMASPAGO F ON F.IDFORMASPAGO = C.FORMAPAGO "
                                         "ORDER BY 1");
// Every ticket of store "0001" as a user compares it: series, till, number, date, totals,
// customer code, and its lines (count, units, amount).
const QString kTickets = QStringLiteral(
    "SELECT ST.CODIGOSERIE, C.CODIGOCAJA, HCT.NUMEROTICKET, HCT.FECHAALTA, HCT.TOTALTICKET, "
    "HCT.TOTALCOBRADO, HCT.CODIGOCLIENTE, "
    "(SELECT COUNT(*) FROM HISTORICOLINEASTICKET L WHERE L.TICKET = HCT.IDTICKET), "
    "(SELECT SUM(L.CANTIDAD1) FROM HISTORICOLINEASTICKET L WHERE L.TICKET = HCT.IDTICKET), "
    "(SELECT SUM(L.TOTALLINEA) FROM HISTORICOLINEASTICKET L WHERE L.TICKET = HCT.IDTICKET) "
    "FROM HISTORICOCABECERASTICKET HCT JOIN TIENDAS T ON T.IDTIENDAS = HCT.TIENDA "
    "JOIN CAJAS C ON C.IDCAJAS = HCT.CAJA JOIN SERIESTICKET ST ON ST.IDSERIESTICKET = HCT.SERIETICKET "
    "WHERE T.CODIGOTIENDA = '0001' ");

struct Proceso {
    int codigo = -1;
    QString diario;
};

class Recorrido : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ftp.ok()) << ftp.log().toStdString();
        net::tiemposRedPorDefecto() = {3, 5};
        carpetaFtp = ftp.makeFolder(kCarpetaTienda);
        const QDir d(entorno.carpetaPrograma());
        progCentral = d.filePath(QStringLiteral("central"));
        progTienda = d.filePath(QStringLiteral("tienda"));
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        o.fechaBase = kUltimoDia;
        central = sitiodemo::crearBasesSitio(progCentral + QStringLiteral("/bd"), o);
        o.tipo = sitiodemo::TipoSitio::Tienda;
        tienda = sitiodemo::crearBasesSitio(progTienda + QStringLiteral("/bd"), o);
        escribirAjustes(progCentral, central, sitiodemo::TipoSitio::Central);
        escribirAjustes(progTienda, tienda, sitiodemo::TipoSitio::Tienda);
        pantallas = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/screenshots/road");
        QDir().mkpath(pantallas);
    }
    void TearDown() override
    {
        cerrarBases();
        TFormInformacionEnvio::ejecutarVentana = nullptr;
        net::tiemposRedPorDefecto() = {};
    }

    // Each site's settings: its databases, the exchange folder, the FTP server, and at the head
    // office the store folder it serves and polls.
    void escribirAjustes(const QString& programa, const sitiodemo::RutasSitio& rutas,
                         sitiodemo::TipoSitio tipo)
    {
        const bool esTienda = tipo == sitiodemo::TipoSitio::Tienda;
        sitiodemo::escribirEnvioTPV(programa, rutas, tipo, programa + QStringLiteral("/intercambio"));
        ini::IniFile f(QDir(programa).filePath(QStringLiteral("Envio_TPV.ini")));
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Enviar_FTP"), QStringLiteral("1"));
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("FTP_Direccion"),
                      QStringLiteral("127.0.0.1:%1").arg(ftp.port()));
        if (esTienda)
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("FTP_Carpeta"), kCarpetaTienda);
        else
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta0"), kCarpetaTienda);
        f.save();
    }

    // The run's settings and mode become those of the site, as the program takes them at start.
    void usar(const QString& programa, bool esCentral)
    {
        cerrarBases();
        datos.Contexto.Central = esCentral;
        qputenv("TRAMEXA_HOME", QFile::encodeName(programa));
        parametros = TParametrosEnvio();
        LeerConfiguracionEnviosInicio(parametros);
        datos.Conexiones.Desatendido = true;
    }
    void cerrarBases()
    {
        datos.Conexiones.ConectarBDV7(QString());
        datos.Conexiones.ConectarBDHistorico(QString());
    }

    void captura(QWidget& w, const QString& nombre, QSize tamano = {})
    {
        if (tamano.isValid())
            w.resize(tamano);
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(pantallas).filePath(nombre + QStringLiteral(".png"))))
            << nombre.toStdString();
    }

    // The real program on one site's folder.
    Proceso tramexa(const QString& programa, const QStringList& argumentos)
    {
        cerrarBases();
        QFile::remove(QDir(programa).filePath(QStringLiteral("Tramexa.log")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TRAMEXA_HOME"), programa);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(programa);
        p.start(qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/tramexa"), argumentos);
        const bool termino = p.waitForFinished(180000);
        if (!termino) {
            p.kill();
            p.waitForFinished();
        }
        Proceso r;
        r.codigo = termino && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        QFile f(QDir(programa).filePath(QStringLiteral("Tramexa.log")));
        if (f.open(QIODevice::ReadOnly))
            r.diario = QString::fromUtf8(f.readAll());
        return r;
    }

    // ---- the FTP server down and up again ------------------------------------------------
    // The first vsftpd is the one FtpServer started, a child of this test: found by its own
    // configuration file and stopped by its PID. It stays unreaped (so its PID cannot be taken
    // by another process) until FtpServer reaps it. Later runs are our own ServerProcess.
    QString configuracionFtp() const
    {
        return QDir(QFileInfo(ftp.root()).path()).filePath(QStringLiteral("vsftpd.conf"));
    }
    pid_t primerServidor() const
    {
        const QByteArray buscada = "/usr/sbin/vsftpd" + QByteArray(1, '\0') +
            QFile::encodeName(configuracionFtp());
        for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numero = false;
            const pid_t pid = pid_t(n.toInt(&numero));
            if (!numero)
                continue;
            QFile st(QStringLiteral("/proc/%1/stat").arg(n));
            if (!st.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = st.readAll();
            const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (campos.size() < 2 || campos[1].toInt() != getpid())
                continue;
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(n));
            if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().startsWith(buscada))
                return pid;
        }
        return -1;
    }
    void pararFtp()
    {
        if (!primeroParado_) {
            const pid_t pid = primerServidor();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, SIGTERM), 0);
            primeroParado_ = true;
        } else {
            relevo_.stop();
        }
        // Down means refused.
        for (int i = 0; i < 100; ++i) {
            try {
                net::FtpCliente c(ftp.account());
                c.comprobarCarpeta(kCarpetaTienda);
            } catch (const std::exception&) {
                return;
            }
            QThread::msleep(50);
        }
        FAIL() << "the FTP server still answers";
    }
    void arrancarFtp()
    {
        // The server is our child: no database file of ours stays open for it to inherit.
        cerrarBases();
        ASSERT_TRUE(relevo_.start({QStringLiteral("/usr/sbin/vsftpd"), configuracionFtp()}, ftp.port(),
                                  QDir(QFileInfo(ftp.root()).path()).filePath(QStringLiteral("relevo.log"))));
    }

    // ---- steps of the road -----------------------------------------------------------------
    // The head office's two exports, uploaded to the store folder.
    void exportarMaestros()
    {
        usar(progCentral, true);
        GuionDialogos guion;
        guion.siempre(mrOk);
        {
            TFormExportacionArticulosV7SQL v(datos.Contexto);
            v.CheckBox1->setChecked(true);
            ASSERT_TRUE(v.BitBtnIniciarTraspasoClick()) << textos(guion).toStdString();
            EXPECT_EQ(v.LabelNombreFicheroGenerado->text(), "Fichero ENVIADO al FTP de todas las Tiendas");
            captura(v, QStringLiteral("03_exportacion_articulos"));
        }
        {
            TFormExportacionClientesV7SQL v(datos.Contexto);
            ASSERT_TRUE(v.BitBtnIniciarTraspasoClick()) << textos(guion).toStdString();
            EXPECT_EQ(v.LabelNombreFicheroGenerado->text(), "Fichero ENVIADO al FTP de todas las Tiendas");
            captura(v, QStringLiteral("04_exportacion_clientes"));
        }
        for (const auto& m : guion.mostrados())
            EXPECT_NE(m.tipo, int(mtError)) << m.texto.toStdString();
        EXPECT_TRUE(ficheros(carpetaFtp).contains("Articulos_y_Precios.zip"))
            << ficheros(carpetaFtp).join(' ').toStdString();
        EXPECT_TRUE(ficheros(carpetaFtp).contains("Clientes.zip"));
    }

    // The store fetches both packages from its folder into its exchange folder.
    void descargarMaestros()
    {
        net::FtpCliente c(ftp.account());
        for (const QString& n : {QStringLiteral("Articulos_y_Precios.zip"), QStringLiteral("Clientes.zip")})
            c.descargar(kCarpetaTienda + QLatin1Char('/') + n,
                        progTienda + QStringLiteral("/intercambio/") + n);
    }

    // The store's send of its unsent tickets of the range, the send window answered with FTP
    // only. Returns whether the window reported it sent.
    bool enviarTickets(const QString& captura1 = {}, const QString& captura2 = {})
    {
        usar(progTienda, false);
        TFormInformacionEnvio::ejecutarVentana = [&](TFormInformacionEnvio& f) {
            f.FormShow();
            f.findChild<QCheckBox*>(QStringLiteral("CheckBoxEMail"))->setChecked(false);
            f.findChild<QCheckBox*>(QStringLiteral("CheckBoxFTP"))->setChecked(true);
            if (!captura2.isEmpty())
                captura(f, captura2);
            f.BitBtn1Click();
            return f.result();
        };
        TFormExportacionTickets w(datos.Contexto);
        w.FijarFechas(kPrimerDia, kUltimoDia.addDays(5));
        w.CargarDatos();
        if (!captura1.isEmpty())
            captura(w, captura1, {1000, 600});
        const bool enviado = w.EnviarVentas();
        fallo = w.FalloEnvio;
        TFormInformacionEnvio::ejecutarVentana = nullptr;
        return enviado;
    }

    TResumenComprobacionFTP sondear()
    {
        usar(progCentral, true);
        GuionDialogos guion; // the poll opens no box: any would fail the test
        // The poll as the program runs it, with the site's account and folders.
        TOpcionesComprobacionFTP opciones;
        opciones.Servidor = datos.Contexto.Parametros.FTP_Direccion;
        opciones.Usuario = datos.Contexto.Parametros.FTP_Usuario;
        opciones.Clave = datos.Contexto.Parametros.FTP_Clave;
        opciones.CarpetaLocal = CarpetaPaquetesFTP();
        opciones.FicheroCarpetas = FicheroConfiguracionEnvios();
        return ComprobarFTP(datos.Contexto, opciones);
    }

    QStringList ticketsTienda(const QString& donde = {})
    {
        return filas(tienda.historico, kTickets + donde + " ORDER BY 1, 2, 3");
    }
    QStringList ticketsCentral() { return filas(central.historico, kTickets + " ORDER BY 1, 2, 3"); }

    EntornoAjustes entorno;
    testsupport::FtpServer ftp;
    testsupport::ServerProcess relevo_; // after ftp: stopped first
    bool primeroParado_ = false;
    TParametrosEnvio parametros;
    TSitioPrueba datos{parametros};
    QString carpetaFtp, progCentral, progTienda, pantallas, fallo;
    sitiodemo::RutasSitio central, tienda;
};

TEST_F(Recorrido, HeadOfficeToStoreAndBack)
{
    // The main window of each site (the head office's start also upgrades its history).
    usar(progCentral, true);
    {
        GuionDialogos guion;
        TFormPrincipal w(datos.Contexto);
        EXPECT_FALSE(w.ErrorInicio()) << textos(guion).toStdString();
        captura(w, QStringLiteral("01_principal_central"), {1000, 620});
    }
    usar(progTienda, false);
    {
        GuionDialogos guion;
        TFormPrincipal w(datos.Contexto, LeerArgumentos({QStringLiteral("x")}));
        EXPECT_FALSE(w.ErrorInicio()) << textos(guion).toStdString();
        captura(w, QStringLiteral("02_principal_tienda"), {1000, 620});
    }

    // 1. Head office: articles, prices and customers out to the store folder.
    exportarMaestros();
    if (HasFatalFailure())
        return;

    // 2. Store: both packages fetched, then imported by the jobs "3" and "4" of the program.
    descargarMaestros();
    usar(progTienda, false);
    {
        TFormImportacionDatosV7SQL v(datos.Contexto);
        v.TipoImportacion = 1;
        captura(v, QStringLiteral("05_importacion_tienda"));
    }
    for (const char* trabajo : {"3", "4"}) {
        const Proceso p = tramexa(progTienda, {QString::fromLatin1(trabajo)});
        EXPECT_EQ(p.codigo, 0) << trabajo << "\n" << p.diario.toStdString();
        EXPECT_TRUE(p.diario.trimmed().endsWith("terminado correctamente")) << p.diario.toStdString();
        EXPECT_TRUE(p.diario.contains("¡¡ Actualización completada !!")) << p.diario.toStdString();
    }
    EXPECT_EQ(filas(tienda.gestion, kArticulos), filas(central.gestion, kArticulos));
    {
        // Every head-office customer is at the store as it is at the head office.
        const QStringList enCentral = filas(central.gestion, kClientes);
        const QStringList enTienda = filas(tienda.gestion, kClientes);
        for (const QString& c : enCentral)
            EXPECT_TRUE(enTienda.contains(c)) << c.toStdString();
    }

    // 3. Store: its tickets sent to its folder, recorded and marked.
    const QStringList enviados = ticketsTienda();
    ASSERT_FALSE(enviados.isEmpty());
    const QStringList antesCentral = ticketsCentral();
    ASSERT_TRUE(
        enviarTickets(QStringLiteral("06_exportacion_tickets"), QStringLiteral("07_informacion_envio")))
        << fallo.toStdString();
    EXPECT_EQ(entero(tienda.historico, "SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 1);
    EXPECT_EQ(
        entero(tienda.historico, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NULL"),
        0);
    const QString archivo =
        QFileInfo(filas(tienda.historico, "SELECT RUTA_FICHERO FROM ENVIOS_CENTRAL").value(0)).fileName();
    ASSERT_TRUE(ficheros(carpetaFtp).contains(archivo)) << archivo.toStdString();

    // 4. Head office: the poll fetches, imports and archives the package.
    TResumenComprobacionFTP r = sondear();
    EXPECT_TRUE(r.Conectado) << r.Lineas.join('\n').toStdString();
    EXPECT_EQ(r.Importados, 1) << r.Lineas.join('\n').toStdString();
    EXPECT_EQ(r.Pendientes, 0);
    EXPECT_EQ(ficheros(carpetaFtp), (QStringList{"Articulos_y_Precios.zip", "Clientes.zip"}));
    EXPECT_EQ(ficheros(carpetaFtp + "/PROCESADOS"), QStringList{archivo + ".PROCESADO"});
    QStringList esperados = antesCentral + enviados;
    esperados.sort();
    QStringList llegados = ticketsCentral();
    llegados.sort();
    EXPECT_EQ(llegados, esperados); // every ticket once, with its lines and amounts

    // 5. Head office: delivery notes of the store's pending tickets, listed to PDF.
    usar(progCentral, true);
    const QString pendientes = QStringLiteral(
        "FROM HISTORICOCABECERASTICKET HCT JOIN TIENDAS T ON T.IDTIENDAS = HCT.TIENDA "
        "JOIN SERIESTICKET ST ON ST.IDSERIESTICKET = HCT.SERIETICKET "
        "WHERE T.CODIGOTIENDA = '0001' AND HCT.FECHAALTA >= '2026-11-10' AND HCT.FECHAALTA < '2026-12-16' "
        "AND HCT.ESTADOTICKET IS NOT NULL AND EXISTS (SELECT 1 FROM HISTORICOLINEASTICKET L WHERE L.TICKET = "
        "HCT.IDTICKET) ");
    // One note per series kind, customer and agent (and invoiced or not): the demo's two tills
    // share company, note series and prices with VAT, so they share the notes.
    const QString grupo = QStringLiteral("ST.OFICIALSN, HCT.CLIENTE, HCT.AGENTEVENTA, CASE WHEN "
                                         "HCT.ESTADOTICKET = 'F' THEN 1 ELSE 0 END");
    const qint64 grupos = filas(central.historico,
                                "SELECT COUNT(*) " + pendientes + "AND HCT.IDALBARAN IS NULL GROUP BY " +
                                    grupo)
                              .size();
    ASSERT_GT(grupos, 0);
    const QString pdf = progCentral + QStringLiteral("/albaranes.pdf");
    {
        ASSERT_TRUE(datos.Conexiones.ConectarBDHistorico(parametros.RutaBDHistorico));
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(parametros.RutaBDV7));
        TDatosInformes informes(datos.Contexto, datos.Historico);
        traspasos::TAvisosRegistrados avisos;
        GuionDialogos guion;
        guion.siempre(mrOk);
        informes.Listados.DialogoExportar = [&](int&) { return pdf; };
        TFormGeneracionAlbaranTickets w(informes, nullptr, &avisos);
        w.resize(1000, 640);
        w.show();
        QApplication::processEvents();
        w.findChild<TqvDBEditLookup*>(QStringLiteral("TiendaDesde"))
            ->BuscarSinVentana("0001", true, false, false);
        w.findChild<TqvDBEditLookup*>(QStringLiteral("TiendaHasta"))
            ->BuscarSinVentana("0001", true, false, false);
        w.FechaDesde = QDate(2026, 11, 10);
        w.FechaHasta = QDate(2026, 12, 15);
        w.CargarTickets();
        captura(w, QStringLiteral("08_generacion_albaranes"));
        w.EjecutarAlbaranesGenerados = [&](TFormAlbaranesGenerados& g) {
            captura(g, QStringLiteral("09_albaranes_generados"), {1000, 500});
            g.EjecutarImprimirListado = [&](TFormImprimirListado& l) {
                for (QRadioButton* b : l.findChildren<QRadioButton*>())
                    if (b->text() == "Exportar")
                        b->setChecked(true);
                captura(l, QStringLiteral("10_imprimir_listado"));
                l.BitBtnAceptarClick();
            };
            g.BitBtnImprimirClick();
        };
        w.findChild<QPushButton*>(QStringLiteral("BitBtnAceptar"))->click();
        EXPECT_TRUE(w.UltimoResultado.Correcto())
            << w.UltimoResultado.ErrorPasada.toStdString() << avisos.Todo().toStdString();
        EXPECT_EQ(w.UltimoResultado.AlbaranesEscritos, grupos) << avisos.Todo().toStdString();
    }
    cerrarBases();
    // Every pending ticket got the note of its group, and each note is worth its tickets.
    EXPECT_EQ(entero(central.historico, "SELECT COUNT(*) " + pendientes + "AND HCT.IDALBARAN IS NULL"), 0);
    EXPECT_EQ(
        filas(central.historico, "SELECT COUNT(DISTINCT HCT.IDALBARAN) " + pendientes + "GROUP BY " + grupo),
        QStringList(int(grupos), QStringLiteral("1")));
    // Each note is worth the lines of its tickets.
    const QStringList notas = filas(
        central.historico,
        "SELECT HCT.IDALBARAN, SUM((SELECT SUM(L.TOTALLINEA) FROM HISTORICOLINEASTICKET L "
        "WHERE L.TICKET = HCT.IDTICKET)), SUM(HCT.TOTALTICKET), SUM((SELECT COUNT(*) FROM "
        "HISTORICOLINEASTICKET L WHERE L.TICKET = HCT.IDTICKET)) " +
            pendientes + "GROUP BY 1 ORDER BY 1");
    QStringList numeros;
    for (const QString& n : notas) {
        const QStringList v = n.split('|');
        const QStringList nota = filas(central.gestion,
                                       "SELECT IMPORTEALBARAN, NUMERO FROM ALBARANESVENTA "
                                       "WHERE IDALBARANESVENTA = " +
                                           QString::number(v[0].toInt()));
        ASSERT_EQ(nota.size(), 1) << n.toStdString();
        // To the cent: the note is the sum of its tickets.
        const double margen = 1e-6;
        EXPECT_NEAR(nota[0].split('|')[0].toDouble(), v[2].toDouble(), margen) << n.toStdString();
        EXPECT_NEAR(v[1].toDouble(), v[2].toDouble(), 1e-6) << n.toStdString();
        numeros << nota[0].split('|')[1];
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_FALSE(texto.isEmpty()) << pdf.toStdString();
        for (const QString& n : numeros)
            EXPECT_TRUE(texto.contains(miles(n.toInt()))) << n.toStdString() << "\n" << texto.toStdString();
    }
    // A second poll finds nothing new.
    r = sondear();
    EXPECT_EQ(r.Importados, 0);
    QStringList despues = ticketsCentral();
    despues.sort();
    EXPECT_EQ(despues, llegados);
}

TEST_F(Recorrido, ServerDownAtTheSendAndAtThePoll)
{
    usar(progCentral, true);
    {
        GuionDialogos guion;
        TFormPrincipal w(datos.Contexto); // upgrades the head office's history
    }
    exportarMaestros();
    if (HasFatalFailure())
        return;
    descargarMaestros();
    for (const char* trabajo : {"3", "4"})
        ASSERT_EQ(tramexa(progTienda, {QString::fromLatin1(trabajo)}).codigo, 0) << trabajo;

    // The send with the server down: one error box, nothing recorded, nothing marked.
    const QStringList enviados = ticketsTienda();
    const QStringList antesCentral = ticketsCentral();
    pararFtp();
    if (HasFatalFailure())
        return;
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        EXPECT_FALSE(enviarTickets());
        EXPECT_FALSE(fallo.isEmpty());
        EXPECT_EQ(entero(tienda.historico, "SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
        EXPECT_EQ(entero(tienda.historico,
                         "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL"),
                  0);
    }
    // Up again: the next send takes them all.
    arrancarFtp();
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        ASSERT_TRUE(enviarTickets()) << fallo.toStdString() << textos(guion).toStdString();
    }
    EXPECT_EQ(entero(tienda.historico, "SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 1);
    EXPECT_EQ(
        entero(tienda.historico, "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NULL"),
        0);
    QStringList paquetes = ficheros(carpetaFtp).filter(QStringLiteral("Envio_TPV_"));
    ASSERT_EQ(paquetes.size(), 1) << ficheros(carpetaFtp).join(' ').toStdString();

    // The poll with the server down: nothing imported, the package waits on the server.
    pararFtp();
    if (HasFatalFailure())
        return;
    TResumenComprobacionFTP r = sondear();
    EXPECT_FALSE(r.Conectado);
    EXPECT_EQ(r.Importados, 0);
    EXPECT_EQ(ticketsCentral(), antesCentral);
    arrancarFtp();
    EXPECT_EQ(ficheros(carpetaFtp).filter(QStringLiteral("Envio_TPV_")), paquetes);

    // Up again: the next poll completes it, every ticket once.
    r = sondear();
    EXPECT_TRUE(r.Conectado);
    EXPECT_EQ(r.Importados, 1) << r.Lineas.join('\n').toStdString();
    EXPECT_TRUE(ficheros(carpetaFtp).filter(QStringLiteral("Envio_TPV_")).isEmpty());
    EXPECT_EQ(ficheros(carpetaFtp + "/PROCESADOS"), QStringList{paquetes[0] + ".PROCESADO"});
    QStringList esperados = antesCentral + enviados;
    esperados.sort();
    QStringList llegados = ticketsCentral();
    llegados.sort();
    EXPECT_EQ(llegados, esperados);

    // A ticket rung up afterwards travels alone in the next send; nothing arrives twice.
    ejecutar(
        tienda.historico,
        "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, CLIENTE, "
        "CODIGOCLIENTE, AGENTEVENTA, FECHAALTA, TOTALTICKET, TOTALCOBRADO, TOTALCOBRADOTARJETA, "
        "TOTALCOBRADOCREDITO, ESTADOTICKET) SELECT FIRST 1 999001, TIENDA, CAJA, SERIETICKET, 999001, "
        "CLIENTE, "
        "CODIGOCLIENTE, AGENTEVENTA, '2026-12-11 10:00:00', 7.5, 7.5, 0, 0, ESTADOTICKET "
        "FROM HISTORICOCABECERASTICKET ORDER BY IDTICKET");
    ejecutar(
        tienda.historico,
        "INSERT INTO HISTORICOLINEASTICKET (IDLINEASTICKET, TICKET, NUMEROLINEA, ARTICULO, CODIGOARTICULO, "
        "NOMBREARTICULO, IVA, PORCENTAJEIVA, CANTIDAD1, PRECIO, PRECIOCONIVA, TOTALLINEA) SELECT FIRST 1 "
        "999001, 999001, 1, ARTICULO, CODIGOARTICULO, NOMBREARTICULO, IVA, PORCENTAJEIVA, 1, 7.5, 7.5, 7.5 "
        "FROM HISTORICOLINEASTICKET ORDER BY IDLINEASTICKET");
    const QStringList nuevo = ticketsTienda(QStringLiteral("AND HCT.IDTICKET = 999001"));
    ASSERT_EQ(nuevo.size(), 1);
    {
        GuionDialogos guion;
        guion.siempre(mrOk);
        ASSERT_TRUE(enviarTickets()) << fallo.toStdString() << textos(guion).toStdString();
    }
    r = sondear();
    EXPECT_EQ(r.Importados, 1) << r.Lineas.join('\n').toStdString();
    esperados += nuevo;
    esperados.sort();
    llegados = ticketsCentral();
    llegados.sort();
    EXPECT_EQ(llegados, esperados);
}

} // namespace

// Another process with both databases of a site open, as the program is with a working window
// open: the program's own data module attached to both, a query run on each. Started by the
// tests of the jobs beside the program; it waits until that test kills it.
TEST(RecorridoBases, AbiertasEnOtroProceso)
{
    const QStringList orden = qEnvironmentVariable("TRAMEXA_PRUEBA_BASES").split(QLatin1Char('\n'));
    if (orden.size() != 5)
        GTEST_SKIP() << "started by the tests of the jobs beside the program";
    TSitioPrueba dt;
    dt.Conexiones.Desatendido = true;
    dt.Conexiones.UsuarioBD = orden[3];
    dt.Conexiones.ClaveBD = orden[4];
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(orden[0]));
    ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(orden[1]));
    for (fb::Transaction* tr : {&dt.Conexiones.IBTransactionV7SQL, &dt.Conexiones.IBTransactionHistorico}) {
        fb::Statement st(*tr);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS"));
        st.execute();
        ASSERT_TRUE(st.fetch());
        st.closeCursor();
    }
    QFile(orden[2]).open(QIODevice::WriteOnly);
    QThread::sleep(600);
}

namespace {

// A store's scheduler runs its jobs while the program stays open on both databases: the job
// "4" as a process of its own, the send of the job "2" as that job runs it, from this process.
// With a server, the store's settings point at it and the checks come once it has stopped.
class TrabajosJuntoAlPrograma : public Recorrido {
protected:
    void recorrer(testsupport::FbServer* servidor)
    {
        exportarMaestros();
        if (HasFatalFailure())
            return;
        descargarMaestros();
        cerrarBases();
        QString gestion = tienda.gestion, historico = tienda.historico, usuario = QStringLiteral("SYSDBA"),
                clave;
        if (servidor) {
            ASSERT_TRUE(servidor->ok()) << servidor->error().toStdString();
            gestion = servidor->path(tienda.gestion);
            historico = servidor->path(tienda.historico);
            usuario = servidor->user();
            clave = servidor->password();
            ini::IniFile f(QDir(progTienda).filePath(QStringLiteral("Envio_TPV.ini")));
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("RutaBDV7"), gestion);
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("RutaBDHistorico"), historico);
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("UsuarioBD"), usuario);
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("ClaveBD"), CodificarClave(clave));
            f.save();
        }

        QProcess abiertas;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString listo = progTienda + QStringLiteral("/abiertas");
        env.insert(QStringLiteral("TRAMEXA_PRUEBA_BASES"),
                   QStringList{gestion, historico, listo, usuario, clave}.join(QLatin1Char('\n')));
        abiertas.setProcessEnvironment(env);
        abiertas.setProcessChannelMode(QProcess::MergedChannels);
        abiertas.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=RecorridoBases.AbiertasEnOtroProceso")});
        ASSERT_TRUE(abiertas.waitForStarted());
        for (int i = 0; i < 600 && !QFile::exists(listo) && abiertas.state() == QProcess::Running; ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(listo)) << QString::fromLocal8Bit(abiertas.readAll()).toStdString();

        const Proceso p = tramexa(progTienda, {QStringLiteral("4")});
        EXPECT_EQ(p.codigo, 0) << p.diario.toStdString();
        EXPECT_TRUE(p.diario.contains("¡¡ Actualización completada !!")) << p.diario.toStdString();

        usar(progTienda, false);
        datos.Conexiones.UsuarioBD = parametros.UsuarioBD;
        datos.Conexiones.ClaveBD = parametros.ClaveBD;
        TFormInformacionEnvio::ejecutarVentana = [&](TFormInformacionEnvio& f) {
            f.FormShow();
            f.findChild<QCheckBox*>(QStringLiteral("CheckBoxEMail"))->setChecked(false);
            f.findChild<QCheckBox*>(QStringLiteral("CheckBoxFTP"))->setChecked(true);
            f.BitBtn1Click();
            return f.result();
        };
        {
            GuionDialogos guion;
            guion.siempre(mrOk);
            EXPECT_TRUE(
                comandos::ExportarVentas(datos.Contexto, nullptr, true, kPrimerDia, kUltimoDia.addDays(5)))
                << textos(guion).toStdString();
        }
        TFormInformacionEnvio::ejecutarVentana = nullptr;
        cerrarBases();
        datos.Conexiones.ClaveBD.clear();

        // The other process kept its connections all along.
        EXPECT_EQ(abiertas.state(), QProcess::Running)
            << QString::fromLocal8Bit(abiertas.readAll()).toStdString();
        // The server holds the files: this process cannot open them beside it.
        if (servidor) {
            EXPECT_THROW(filas(tienda.historico, QStringLiteral("SELECT 1 FROM RDB$DATABASE")), fb::FbError);
        }
        abiertas.kill();
        abiertas.waitForFinished();
        if (servidor)
            servidor->stop();

        const QStringList enTienda = filas(tienda.gestion, kClientes);
        for (const QString& c : filas(central.gestion, kClientes))
            EXPECT_TRUE(enTienda.contains(c)) << c.toStdString();
        ASSERT_FALSE(ticketsTienda().isEmpty());
        EXPECT_EQ(entero(tienda.historico,
                         "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NULL"),
                  0);
        EXPECT_EQ(ficheros(carpetaFtp).size(), 3) << ficheros(carpetaFtp).join(' ').toStdString();
    }
};

} // namespace

TEST_F(TrabajosJuntoAlPrograma, OnTheSharedEmbeddedFiles)
{
    recorrer(nullptr);
}

TEST_F(TrabajosJuntoAlPrograma, OnAFirebirdServer)
{
    testsupport::FbServer servidor;
    recorrer(&servidor);
}
