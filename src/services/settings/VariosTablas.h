#pragma once
// The tables of the master-data packages, in import order, and their captions. A table's
// type is its 1-based position in its list (TipoTabla); the same numbers serve both packages.
#include <QString>
#include <QStringView>
#include <array>

// The table types by name: the index of the id maps and of the import steps. The same
// number means another table in each package.
enum TTipoArticulos : int {
    taActividades = 1,
    taGruposFamilias,
    taFamilias,
    taGamas,
    taMarcas,
    taFabricantes,
    taIvas,
    taArticulos,
    taTarifas,
    taTarifasArticulos,
    taIntervalos,
    taFormatos
};
enum TTipoClientes : int { tcRegimenesIva = 1, tcTarifas, tcBancos, tcCarteras, tcFormasPago, tcClientes };

inline constexpr std::array<QStringView, 12> TablasArticulos = {u"ACTIVIDADESARTICULOS",
                                                                u"GRUPOSFAMILIAS",
                                                                u"FAMILIASARTICULOS",
                                                                u"GAMAS",
                                                                u"MARCAS",
                                                                u"FABRICANTES",
                                                                u"TABLAIVA",
                                                                u"ARTICULOS",
                                                                u"TARIFAS",
                                                                u"TARIFASARTICULOS",
                                                                u"INTERVALOSTARIFASARTICULOS",
                                                                u"FORMATOS"};

inline constexpr std::array<QStringView, 12> TitulosArticulos = {
    u"Actividades", u"Grupos de Familias", u"Familias", u"Gamas",
    u"Marcas",      u"Fabricantes",        u"IVAs",     u"Artículos",
    u"Tarifas",     u"Tarifas-Artículos",  u"Precios",  u"Formatos"};

// Members of "Articulos_y_Precios.zip" when the Dibal file is produced: DATOSDIBAL (no table,
// the scale file's member) goes before FORMATOS.
inline constexpr std::array<QStringView, 13> TablasArticulosZIP = {u"ACTIVIDADESARTICULOS",
                                                                   u"GRUPOSFAMILIAS",
                                                                   u"FAMILIASARTICULOS",
                                                                   u"GAMAS",
                                                                   u"MARCAS",
                                                                   u"FABRICANTES",
                                                                   u"TABLAIVA",
                                                                   u"ARTICULOS",
                                                                   u"TARIFAS",
                                                                   u"TARIFASARTICULOS",
                                                                   u"INTERVALOSTARIFASARTICULOS",
                                                                   u"DATOSDIBAL",
                                                                   u"FORMATOS"};

inline constexpr std::array<QStringView, 6> TablasClientes = {u"REGIMENESIVA", u"TARIFAS",    u"BANCOS",
                                                              u"CARTERAS",     u"FORMASPAGO", u"CLIENTES"};

inline constexpr std::array<QStringView, 6> TitulosClientes = {
    u"Regímenes de IVA", u"Tarifas", u"Bancos", u"Carteras", u"Formas de Pago", u"Clientes"};

// The table type of a name in a list: its 1-based position, or 0 when it is not there.
template <std::size_t N> inline int TipoTabla(const std::array<QStringView, N>& lista, QStringView tabla)
{
    for (std::size_t i = 0; i < N; ++i)
        if (lista[i] == tabla)
            return int(i) + 1;
    return 0;
}

// The name at a table type (1-based), or "" outside the list.
template <std::size_t N> QString TablaDeTipo(const std::array<QStringView, N>& lista, int tipo)
{
    return tipo >= 1 && tipo <= int(N) ? lista[std::size_t(tipo - 1)].toString() : QString();
}
