/*
 * Builds the quick-help window of the article search: a grey title band over a read-only text
 * pane, and the 48 help lines that PrepararAyudaArticulos writes into that pane. The constructor
 * sets up a general window with a pale yellow pane. PrepararAyudaArticulos must run after it,
 * because it uses PanelTitulo and TextoAyuda; it renames, widens and refills the window. Links
 * clicked in the pane go to the desktop's URL handler rather than loading inside the pane.
 */
#include "components/search/AyudaRapidaScan.h"
#include <QDesktopServices>
#include <QLabel>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

TFormAyudaRapidaScan::TFormAyudaRapidaScan(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAyudaRapidaScan"));
    setWindowTitle(QStringLiteral("Pantalla de Ayuda"));
    // Only a title bar, system menu and close button are asked for; with CustomizeWindowHint and
    // no minimize or maximize hints, those buttons are left off.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(512, 570);
    auto* raiz = new QVBoxLayout(this);
    // There are no margins or spacing, so the title band and the text pane touch each other and
    // the window edges.
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    PanelTitulo = new QLabel(QStringLiteral("Consulta Avanzada de Artículos"));
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setAlignment(Qt::AlignCenter);
    PanelTitulo->setMinimumHeight(36);
    PanelTitulo->setStyleSheet(
        QStringLiteral("background: rgb(128, 128, 128); color: white; font: 19px \"Tahoma\";"));
    raiz->addWidget(PanelTitulo);
    TextoAyuda = new QTextBrowser;
    TextoAyuda->setObjectName(QStringLiteral("TextoAyuda"));
    TextoAyuda->setReadOnly(true);
    // With automatic link following off, the browser keeps its content when a link is clicked; the
    // anchorClicked handler below passes the URL to the desktop instead.
    TextoAyuda->setOpenLinks(false);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    TextoAyuda->setFont(f);
    TextoAyuda->setStyleSheet(QStringLiteral("QTextBrowser { background: rgb(255, 255, 225); }"));
    // Stretch factor 1 gives all extra height on resize to the text pane, while the title band
    // keeps its minimum height.
    raiz->addWidget(TextoAyuda, 1);
    connect(TextoAyuda, &QTextBrowser::anchorClicked, this,
            [](const QUrl& u) { QDesktopServices::openUrl(u); });
}

QStringList qvLineasAyudaArticulos()
{
    // b37 and q build the two indented lines that follow the "Anote un Código" line: 37 spaces, a
    // double quote, then words padded with counted spaces. The spacing is part of the text and is
    // written as given.
    const QString b37(37, QLatin1Char(' '));
    const QString q = QStringLiteral("\"");
    // Blank entries are real lines: each becomes an empty paragraph and counts in the 1-based
    // numbering that kBloques in PrepararAyudaArticulos relies on. Adding or removing any line
    // here shifts every heading after it.
    return {
        QString(),
        QStringLiteral("Activar Almacenes y Tarifas"),
        QStringLiteral(
            "     Almacenes y Tarifas se activan según las Preferencias de Usuario / Artículos según "
            "muestre:"),
        QStringLiteral(
            "     Mostrar Stock y Precios en Consultas y Mostrar Precio Última Compra (PUC) y Precio "
            "Medio de Costo (PMC)."),
        QString(),
        QString(),
        QStringLiteral("Ver Tarifa del Cliente"),
        QStringLiteral(
            "     Si está en un Documento de Venta podrá ver los Precios de la Tarifa de ese Cliente"),
        QString(),
        QString(),
        QStringLiteral("Para BUSCAR"),
        QString(),
        QStringLiteral("     1. Busqueda por Árbol de Actividad y Familia."),
        QStringLiteral("         Seleccionando la Actividad o la Familia muestra la lista de los Artículos"),
        QString(),
        QStringLiteral("     2. Busqueda por F2 = Código."),
        QStringLiteral(
            "         En la casilla Texto a Buscar anote cualquier dato referente al CÓDIGO y hará una "
            "búsqueda por cualquier parte del Código."),
        QString(),
        QStringLiteral("     3. Busqueda por F4 = Nombre."),
        QStringLiteral(
            "         En la casilla Texto a Buscar anote cualquier dato referente al NOMBRE y hará una "
            "búsqueda por cualquier parte del Nombre."),
        QString(),
        QStringLiteral("     4. Busqueda por F5 = Scan."),
        QStringLiteral(
            "         En la casilla Texto a Buscar anote cualquier dato referente al CÓDIGO, NOMBRE, "
            "NOMBRELARGO,"),
        QStringLiteral(
            "         OBSERVACIONES, REFERENCIA PROVEEDOR, PART NUMBER, EAN y hará una búsqueda por "
            "cualquier parte de los campos indicados."),
        QString(),
        QStringLiteral("     5. Otras Búsqueda por Scan."),
        QStringLiteral(
            "         En la casilla Texto a Buscar anote cualquier dato y seleccione el campo concreto "
            "de Búsqueda."),
        QStringLiteral("         Los anteriormente indicados + FAMILIA, MARCA, GAMA, FABRICANTE, PROVEEDOR "
                       "HABITUAL tanto por Código como por Nombre."),
        QString(),
        QString(),
        QStringLiteral("Estando en un Presupuesto, Pedido, .... en la casilla del Código."),
        QStringLiteral(
            "     Anote un Código o un Texto. Si pulsa F2 buscará por el Código - cualquier parte del "
            "Código."),
        b37 + q + QString(4, QLatin1Char(' ')) + QStringLiteral("F4") + QString(9, QLatin1Char(' ')) +
            QStringLiteral("por el Nombre -") + QString(9, QLatin1Char(' ')) + q +
            QString(11, QLatin1Char(' ')) + QStringLiteral("Nombre."),
        b37 + q + QString(4, QLatin1Char(' ')) + QStringLiteral("F5") + QString(9, QLatin1Char(' ')) +
            QStringLiteral("por cualquier campo de los 8 principales."),
        QString(),
        QString(),
        QStringLiteral("Ordenar la Lista:"),
        QStringLiteral("     Pinchar en el título de la columna. Ordena Ascendente/Descendente."),
        QString(),
        QStringLiteral("Seleccionar columnas a visualizar:"),
        QStringLiteral("    Elija las columnas a ver. Guardar en Preferencias las dejas fijadas."),
        QString(),
        QStringLiteral("Linea en color Rojo:"),
        QStringLiteral("    Stock en negativo."),
        QString(),
        QStringLiteral("Ver descatalogado:"),
        QStringLiteral("    Por defecto los Artículos descatalogados NO se visualizan. Pulse para verlos."),
        QString(),
    };
}

void TFormAyudaRapidaScan::PrepararAyudaArticulos()
{
    setWindowTitle(QStringLiteral("Ayuda Búsqueda Avanzada de Artículos"));
    PanelTitulo->setText(QStringLiteral("Ayuda Búsqueda Avanzada de Artículos"));
    // Only the width changes; the current height is kept.
    resize(750, height());
    // Replaces the pale yellow background set in the constructor.
    TextoAyuda->setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    // Clearing first means a second call rewrites the text instead of adding another copy.
    TextoAyuda->clear();
    // Each block starts with its heading in black bold; the lines under it are plain black.
    static const int kBloques[] = {2, 7, 11, 13, 16, 19, 22, 26, 31, 37, 40, 43, 46};
    QTextCursor c(TextoAyuda->document());
    QTextCharFormat normal;
    normal.setForeground(Qt::black);
    normal.setFontWeight(QFont::Normal);
    QTextCharFormat negrita = normal;
    negrita.setFontWeight(QFont::Bold);
    const QStringList lineas = qvLineasAyudaArticulos();
    // actual carries over from line to line: a line that is neither a heading nor right after one
    // keeps the format of the line before it.
    QTextCharFormat actual = normal;
    for (int i = 0; i < lineas.size(); ++i) {
        const int n = i + 1;
        // Trace: n=13 is listed, so it is bold; n=14 is not listed but 13 is, so it is normal;
        // n=15 matches neither test and stays normal. The heading test comes first, so a heading
        // placed right after another heading would also be bold.
        if (std::find(std::begin(kBloques), std::end(kBloques), n) != std::end(kBloques))
            actual = negrita;
        else if (n == 3 ||
                 (n > 1 && std::find(std::begin(kBloques), std::end(kBloques), n - 1) != std::end(kBloques)))
            actual = normal;
        // A cleared document already holds one empty block, so the first line goes into it and
        // each later line opens a new block. Inserting a block before the first line as well would
        // leave an empty paragraph at the top.
        if (i > 0)
            c.insertBlock();
        c.insertText(lineas[i], actual);
    }
    // The inserts left the caret at the end; this puts the caret and the view back at the first
    // line.
    TextoAyuda->moveCursor(QTextCursor::Start);
}
