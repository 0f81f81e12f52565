#include "transfer/tickets/DialogoPaquete.h"
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QTreeView>

namespace {

// The list's date column in "dd/MM/yyyy HH:mm": the file model writes it in the machine's
// locale ("17 Dec").
class TFechasPrograma : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& indice, int rol) const override
    {
        if (rol == Qt::DisplayRole && indice.column() == 3)
            if (const auto* ficheros = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return ficheros->lastModified(mapToSource(indice))
                    .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        return QIdentityProxyModel::data(indice, rol);
    }
};

} // namespace

std::unique_ptr<QFileDialog> CrearDialogoPaquete(QWidget* padre, const QString& carpeta)
{
    auto d = std::make_unique<QFileDialog>(padre, QStringLiteral("Buscar fichero de traspaso"), carpeta,
                                           QStringLiteral("Zip (*.zip);;Todos (*.*)"));
    // The program's own list (the platform's dialog cannot take the dates' format).
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setViewMode(QFileDialog::Detail);
    d->setProxyModel(new TFechasPrograma(d.get()));
    // A package's name is its store, date and time: shown whole, the column as wide as the
    // longest one.
    if (auto* lista = d->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        lista->setTextElideMode(Qt::ElideRight);
        for (int c = 0; c < 4; ++c)
            lista->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    if (auto* lugares = d->findChild<QListView*>(QStringLiteral("sidebar")))
        lugares->setMinimumWidth(160);
    d->resize(860, 520);
    return d;
}

QString ElegirPaquete(QWidget* padre, const QString& carpeta)
{
    const std::unique_ptr<QFileDialog> d = CrearDialogoPaquete(padre, carpeta);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return QString();
    return d->selectedFiles().constFirst();
}
