/*
 * Tests the form container's history of shown forms. Showing a form moves it to the end of
 * Historial, removing a form takes it out of the container and frees it by deferred deletion, and
 * CerrarTodos empties both. The fixture owns the container and three widgets held through
 * QPointer, so a test can see a freed form as a null pointer.
 */
#include "services/formcontainer/qvFormContainer.h"
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

void LiberarPendientes()
{
    // Deferred deletes otherwise run only from an event loop. Sending them here makes pending
    // frees happen at once, so the QPointer checks can see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Contenedor : ::testing::Test {
    TqvFormContainer fc;
    QPointer<QWidget> a = new QWidget, b = new QWidget, c = new QWidget;
    ~Contenedor() override
    {
        // Only widgets that are still alive and have no parent are deleted here. Any that the
        // container took or freed are left alone.
        for (QWidget* w : {a.data(), b.data(), c.data()})
            if (w && !w->parent())
                delete w;
    }
};

} // namespace

TEST_F(Contenedor, HistorialMueveAlFinalAlMostrarOtraVez)
{
    EXPECT_EQ(fc.FormularioActual(), nullptr);
    fc.MostrarFormulario(a);
    fc.MostrarFormulario(b);
    fc.MostrarFormulario(a);
    EXPECT_EQ(fc.Historial, (QList<QWidget*>{b, a}));
    EXPECT_EQ(fc.FormularioActual(), a);
    EXPECT_EQ(fc.FormularioMostrado(), a);
    EXPECT_EQ(fc.NumeroFormularios(), 2);
}

TEST_F(Contenedor, QuitarElActualDejaElAnteriorSinMostrarlo)
{
    fc.MostrarFormulario(a);
    fc.MostrarFormulario(b);
    fc.QuitarFormulario(b);
    EXPECT_EQ(fc.FormularioActual(), a);
    EXPECT_EQ(fc.FormularioMostrado(), nullptr); // the caller decides whether to show a again
    EXPECT_EQ(fc.NumeroFormularios(), 1);
    LiberarPendientes();
    EXPECT_TRUE(b.isNull()); // removed forms are freed
    fc.MostrarFormulario(a);
    EXPECT_EQ(fc.FormularioMostrado(), a);
}

TEST_F(Contenedor, QuitarUnoFueraDelHistorialYCerrarTodos)
{
    fc.MostrarFormulario(a);
    fc.MostrarFormulario(b);
    fc.Historial.removeAll(b.data());
    fc.QuitarFormulario(b); // not in Historial: still leaves the container
    EXPECT_EQ(fc.NumeroFormularios(), 1);
    fc.MostrarFormulario(c);
    fc.CerrarTodos();
    EXPECT_EQ(fc.NumeroFormularios(), 0);
    EXPECT_EQ(fc.FormularioMostrado(), nullptr);
    LiberarPendientes();
    EXPECT_TRUE(a.isNull() && b.isNull() && c.isNull());
    EXPECT_TRUE(fc.Historial.isEmpty()); // freed forms do not stay behind as dangling entries
}
