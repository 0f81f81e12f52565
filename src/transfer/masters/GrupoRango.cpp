#include "transfer/masters/GrupoRango.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "services/system/VariosSistema.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>

const QStringList& FormatoCodigoNombre()
{
    static const QStringList f = {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")};
    return f;
}

TDefinicionRango DefinicionCodigoNombre(const char* grupo, const char* titulo, const char* todos,
                                        const char* tituloTodos, const char* desde, const char* hasta,
                                        const char* tabla, const QStringList& formato)
{
    // Both edits get the same statement and the same format, so both sides search the same table.
    const QStringList sql = SentenciaCodigoNombre(QLatin1String(tabla));
    return {grupo, titulo, todos, tituloTodos, desde, hasta, sql, sql, formato, formato};
}

namespace {

// Hasta holds the code copied from Desde until someone types there: entering it selects that
// copy, so typing the upper code replaces it instead of being added after it.
class SeleccionarCopia : public QObject {
public:
    // The filter is parented to Hasta, so it is deleted along with that edit.
    SeleccionarCopia(TqvDBEditLookup* desde, TqvDBEditLookup* hasta)
        : QObject(hasta), desde_(desde), hasta_(hasta)
    {
        hasta->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == hasta_ && e->type() == QEvent::FocusIn && !hasta_->text().isEmpty() &&
            hasta_->text() == desde_->text()) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, hasta_, [h = hasta_] { h->selectAll(); });
        }
        // Returning false lets the edit still handle the focus event itself.
        return false;
    }

private:
    TqvDBEditLookup* desde_;
    TqvDBEditLookup* hasta_;
};

} // namespace

TRango TGrupoRango::Estado() const
{
    TRango r;
    r.todos = todos->isChecked();
    // The codes are trimmed, so an edit holding only blanks counts as no code and adds no
    // condition.
    r.desde = desde->text().trimmed();
    r.hasta = hasta->text().trimmed();
    return r;
}

TGrupoRango CrearGrupoRango(fb::Transaction& tr, QWidget* padre, const TDefinicionRango& d)
{
    TGrupoRango g;
    g.grupo = new QGroupBox(QString::fromUtf8(d.titulo), padre);
    g.grupo->setObjectName(QLatin1String(d.grupo));
    auto* l = new QGridLayout(g.grupo);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(2);
    g.todos = new QCheckBox(QString::fromUtf8(d.tituloTodos), g.grupo);
    g.todos->setObjectName(QLatin1String(d.todos));
    auto crear = [&](const char* nombre, const QStringList& sql, const QStringList& formato) {
        auto* e = new TqvDBEditLookup(g.grupo);
        e->setObjectName(QLatin1String(nombre));
        e->setDataBase(&tr);
        e->setSQL(sql);
        e->setFormatoCampos(formato);
        e->AutoScan = false;
        e->setWidthButton(16);
        return e;
    };
    g.desde = crear(d.desde, d.sqlDesde, d.formatoDesde);
    g.hasta = crear(d.hasta, d.sqlHasta, d.formatoHasta);
    l->addWidget(g.todos, 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g.grupo), 1, 0);
    l->addWidget(g.desde, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g.grupo), 2, 0);
    l->addWidget(g.hasta, 2, 1);

    // The toggled connection is made only below, so MarcarCheckTodos is called directly here to
    // put the edits into the ticked state.
    g.todos->setChecked(true);
    MarcarCheckTodos(g.todos, g.desde, g.hasta);
    QCheckBox* todos = g.todos;
    TqvDBEditLookup* desde = g.desde;
    TqvDBEditLookup* hasta = g.hasta;
    QObject::connect(todos, &QCheckBox::toggled, todos,
                     [todos, desde, hasta] { MarcarCheckTodos(todos, desde, hasta); });
    // textChanged also fires for text set by code, so any change of Desde overwrites Hasta,
    // including text the user typed there.
    QObject::connect(desde, &QLineEdit::textChanged, hasta, [hasta](const QString& t) { hasta->setText(t); });
    new SeleccionarCopia(desde, hasta);
    return g;
}
