/*
 * Builds the two demo databases of a site, management and history, for the head office or store
 * 0001, and writes the site's Envio_TPV.ini. crearBasesSitio either copies cached templates or
 * creates both files from the scripts, fills them through cargarDemoGestion and
 * cargarDemoHistorico, makes the tables the start-time upgrade expects, and then saves the
 * templates. Each loader writes in one transaction through Filas, which is a reused prepared
 * INSERT, and afterwards ajustarGeneradores moves every generator past the highest id. At a store,
 * article masters, articles, tills, series and tickets are shifted by kBaseIdsTienda, while copied
 * customers and customer-package masters keep head-office ids. Values come from fixed-seed Azar
 * draws, so for a given base date the same rows appear.
 */
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/ScriptBD.h"
#include "shell/upgrade/ActualizacionBD.h"
#include "platform/ini/IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <cmath>
#include <functional>
#include <tuple>
#include <map>
#include <memory>
#include <vector>

namespace sitiodemo {

namespace {

// Fixed-seed generator: the same rows on every run.
class Azar {
public:
    // The state starts as the seed and the first siguiente() already advances it, so two
    // generators with one seed yield the same sequence.
    explicit Azar(quint32 semilla) : s_(semilla) {}
    quint32 siguiente()
    {
        // Unsigned arithmetic wraps modulo 2^32, and the shift drops the low 8 bits, so each
        // result lies between 0 and 16777215.
        s_ = s_ * 1664525u + 1013904223u;
        return s_ >> 8;
    }
    // Both ends are inclusive: entre(1, 4) is 1 + x % 4, which is 1 to 4. It needs hasta >= desde.
    // With equal ends it returns desde but still consumes a draw.
    int entre(int desde, int hasta) { return desde + int(siguiente() % quint32(hasta - desde + 1)); }
    // True when the draw is a multiple of n, about once in n calls. It consumes a draw whether it
    // is true or not, so every call shifts all later values. n must be positive.
    bool cada(int n) { return siguiente() % quint32(n) == 0; }

private:
    quint32 s_;
};

// Rounds to cents with std::round, so halves go away from zero: 6.0375 becomes 603.75, then 604,
// then 6.04.
double redondear(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Builders for Filas::add value lists. nulo() is an invalid QVariant, which writes NULL. n() wraps
// any integer as qint64. t() wraps text.
QVariant nulo()
{
    return QVariant();
}
QVariant n(qint64 v)
{
    return QVariant::fromValue(v);
}
QVariant t(const QString& v)
{
    return v;
}

// One prepared INSERT reused for every row of a table.
class Filas {
public:
    // Each column becomes a named parameter of the same name. For MONEDAS with IDMONEDAS, CODIGO,
    // NOMBRE the text is INSERT INTO MONEDAS (IDMONEDAS,CODIGO,NOMBRE) VALUES
    // (:IDMONEDAS,:CODIGO,:NOMBRE). The statement belongs to the caller's transaction, so its rows
    // commit or roll back with it.
    Filas(fb::Transaction& tr, const QString& tabla, const QStringList& columnas)
        : st_(tr), columnas_(columnas)
    {
        QStringList params;
        for (const QString& c : columnas)
            params << u':' + c;
        st_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(tabla, columnas.join(u','), params.join(u',')));
    }
    // Values are matched to columns by position, in the constructor's order. The assert checks the
    // count only in debug builds. Every parameter is set again on each call, so nothing carries
    // over from the previous row.
    void add(const QVariantList& valores)
    {
        Q_ASSERT(valores.size() == columnas_.size());
        for (int i = 0; i < columnas_.size(); ++i)
            st_.setValue(columnas_[i], valores[i]);
        st_.execute();
    }

private:
    fb::Statement st_;
    QStringList columnas_;
};

// Every generator at the highest id of its table, and never below the site's base.
void ajustarGeneradores(fb::Database& db, int base)
{
    // Lists generators whose name minus its first five characters is not their table. Any other
    // generator, for instance one named GENIDARTICULOS, would map to ARTICULOS through g.mid(5).
    static const std::map<QString, QString> excepciones = {
        {QStringLiteral("GENIDHISTORICOTICKET"), QStringLiteral("HISTORICOCABECERASTICKET")},
    };
    // Pairs of generator name and target value, gathered inside a read transaction and applied
    // only after it commits.
    std::vector<std::pair<QString, qint64>> valores;
    {
        fb::Transaction tr(db);
        fb::Statement gen(tr);
        gen.prepare(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        gen.execute();
        // All names are fetched first, so the generator cursor is exhausted before any per-table
        // query is prepared on the same transaction.
        QStringList nombres;
        while (gen.fetch())
            nombres << gen.value(0).toString().trimmed();
        for (const QString& g : nombres) {
            const auto ex = excepciones.find(g);
            const QString tabla = ex != excepciones.end() ? ex->second : g.mid(5);
            // A name that matches no table yields no fields, so its maximum stays 0 and it is set
            // to the base. Otherwise the first field relationFields returns is taken as the column
            // whose MAX is read.
            const std::vector<fb::RelationField> campos = fb::relationFields(tr, tabla);
            qint64 maximo = 0;
            if (!campos.empty()) {
                fb::Statement st(tr);
                st.prepare(QStringLiteral("SELECT MAX(%1) FROM %2").arg(campos.front().name, tabla));
                st.execute();
                if (st.fetch())
                    maximo = st.value(0).toLongLong();
                st.closeCursor();
            }
            // The base is a floor. At a store, a table whose highest id is below kBaseIdsTienda,
            // or from which nothing is read, still gets its generator at kBaseIdsTienda, so the
            // values it gives next lie above the base. The head office passes 0.
            valores.emplace_back(g, std::max<qint64>(maximo, base));
        }
        tr.commit();
    }
    // Run one by one on the database after the read transaction has committed, so no statement of
    // it is still open while the generators change.
    for (const auto& [g, v] : valores)
        db.executeImmediate(QStringLiteral("SET GENERATOR %1 TO %2").arg(g).arg(v));
}

// ---- The demo catalogue, shared by both sites ----

struct Familia {
    // One product family. The int fields are 1-based positions into the master arrays, which
    // IdsGestion turns into ids. productos lists the goods that articulos() cycles through.
    const char* codigo;
    const char* nombre;
    int actividad;   // 1-based position in kActividades
    int grupo;       // 1-based position in kGrupos
    int iva;         // 1-based position in kIvas
    bool dobleStock; // sold by weight: second quantity in kilos
    bool numeroSerie;
    int fabricante;           // 1-based position in kFabricantes
    int precioMin, precioMax; // cents, VAT included
    std::vector<const char*> productos;
};

// A code and a name, which is the shape of every simple master row maestros() writes.
struct Maestro {
    const char* codigo;
    const char* nombre;
};

const Maestro kActividades[] = {
    {"AL", "Alimentación"}, {"DR", "Droguería y perfumería"}, {"BZ", "Bazar y hogar"}, {"TX", "Textil"}};
const Maestro kGrupos[] = {{"GEN", "General"}, {"FRE", "Frescos"}, {"ENV", "Envasados"}};
const Maestro kGamas[] = {
    {"B", "Básica"}, {"M", "Media"}, {"A", "Alta"}, {"E", "Ecológica"}, {"P", "Profesional"}};
const Maestro kMarcas[] = {{"SOL", "Sol de Oro"},  {"HUE", "La Huerta"}, {"BLA", "Blancanieves"},
                           {"NOS", "Casa Nostra"}, {"BRI", "Brillo"},    {"FEN", "Fénix"},
                           {"TOR", "Torre Alta"},  {"VAL", "Del Valle"}};
const Maestro kFabricantes[] = {{"ASU", "Alimentos del Sur S.A."}, {"LNO", "Lácteos Norte S.L."},
                                {"QLE", "Químicas Levante S.A."},  {"HIN", "Hogar Industrial S.L."},
                                {"TBA", "Textiles Bahía S.A."},    {"EIB", "Electro Ibérica S.L."}};
// iva and recargo are percentages, written to PORCENTAJEIVA and PORCENTAJERECARGO: 21 means 21 %.
// Articles reach a row as kIvas[f.iva - 1].
struct Iva {
    const char* codigo;
    const char* nombre;
    double iva;
    double recargo;
};
const Iva kIvas[] = {{"G", "IVA general", 21, 5.2},
                     {"R", "IVA reducido", 10, 1.4},
                     {"S", "IVA superreducido", 4, 0.5},
                     {"E", "Exento", 0, 0}};

// Built on the first call and shared by both sites. articulos() gives article i the family i % 12,
// so reordering or adding families changes every article.
const std::vector<Familia>& familias()
{
    static const std::vector<Familia> f = {
        {"ACE",
         "Aceites y vinagres",
         1,
         3,
         2,
         false,
         false,
         1,
         150,
         1200,
         {"Aceite de oliva virgen extra 1 l", "Aceite de girasol 1 l", "Vinagre de vino 750 ml",
          "Aceite de oliva suave 1 l", "Vinagre de Módena 250 ml"}},
        {"CON",
         "Conservas",
         1,
         3,
         2,
         false,
         false,
         1,
         90,
         650,
         {"Atún en aceite pack 3", "Sardinas en tomate", "Mejillones en escabeche", "Tomate triturado 800 g",
          "Pimientos del piquillo", "Espárragos blancos"}},
        {"LAC",
         "Lácteos",
         1,
         2,
         3,
         false,
         false,
         2,
         60,
         450,
         {"Leche entera 1 l", "Leche semidesnatada 1 l", "Yogur natural pack 4", "Queso fresco 250 g",
          "Mantequilla 250 g"}},
        {"FRU",
         "Frutas y verduras",
         1,
         2,
         3,
         true,
         false,
         1,
         80,
         390,
         {"Manzana golden", "Naranja de zumo", "Plátano de Canarias", "Tomate pera", "Patata nueva",
          "Cebolla dulce"}},
        {"CAR",
         "Carnicería",
         1,
         2,
         2,
         true,
         false,
         1,
         490,
         1890,
         {"Pechuga de pollo", "Lomo de cerdo", "Ternera para guisar", "Chuletas de cordero"}},
        {"PAN",
         "Panadería y bollería",
         1,
         2,
         3,
         false,
         false,
         1,
         45,
         350,
         {"Barra de pan", "Pan integral", "Croissant", "Magdalenas pack 12"}},
        {"BEB",
         "Bebidas",
         1,
         3,
         2,
         false,
         false,
         1,
         35,
         1450,
         {"Agua mineral 1,5 l", "Refresco de cola 2 l", "Zumo de naranja 1 l", "Cerveza lata 33 cl",
          "Vino tinto crianza 75 cl"}},
        {"LIM",
         "Limpieza",
         2,
         1,
         1,
         false,
         false,
         3,
         95,
         990,
         {"Detergente líquido 3 l", "Lavavajillas 1 l", "Lejía 2 l", "Limpiacristales 750 ml",
          "Suavizante 2 l"}},
        {"HIG",
         "Higiene personal",
         2,
         1,
         1,
         false,
         false,
         3,
         120,
         690,
         {"Gel de baño 750 ml", "Champú 400 ml", "Pasta de dientes 75 ml", "Desodorante spray",
          "Papel higiénico 12 rollos"}},
        {"MEN",
         "Menaje",
         3,
         1,
         1,
         false,
         false,
         4,
         299,
         4990,
         {"Sartén 24 cm", "Juego de cuchillos", "Vasos de cristal pack 6", "Olla a presión 6 l",
          "Recipiente hermético"}},
        {"ELE",
         "Pequeño electrodoméstico",
         3,
         1,
         1,
         false,
         true,
         6,
         1490,
         8990,
         {"Batidora de mano", "Tostadora", "Cafetera de goteo", "Plancha de vapor", "Secador de pelo"}},
        {"TEX",
         "Textil hogar",
         4,
         1,
         1,
         false,
         false,
         5,
         350,
         3990,
         {"Toalla de baño", "Juego de sábanas 90", "Mantel antimanchas", "Calcetines pack 3",
          "Camiseta de algodón"}},
    };
    return f;
}

// The store loads the first kArticulosTienda entries of the same list, so its article codes and
// EANs match the head office's while its ids are shifted.
constexpr int kArticulosCentral = 300;
constexpr int kArticulosTienda = 200; // the store holds the first ones, under its own ids
// The head office has customers 1 to 40. The store copies 1 to 30 and builds its own from 31 to 35
// in clientesTienda().
constexpr int kClientesCentral = 40;
constexpr int kClientesCopiados = 30; // copied to the store with the head office's ids

// One generated article. Its text, EAN and prices are the same at both sites; only the ids written
// differ.
struct Articulo {
    QString codigo, nombre, nombreLargo, textoTicket, ean, partNumber;
    int familia = 0; // index in familias()
    int marca = 0, gama = 0;
    double precio = 0; // VAT included, tariff "00"
    double coste = 0;
    bool oferta = false;
};

// Appends the check digit of the first twelve digits of doce. Even positions weigh 1 and odd
// positions 3, and the digit brings the sum up to a multiple of 10. For 841000000000 the sum is 8
// + 4*3 + 1 = 21, so the digit is 9 and the result 8410000000009.
QString digitoControlEan(const QString& doce)
{
    int suma = 0;
    for (int i = 0; i < 12; ++i)
        suma += (doce[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return doce + QString::number((10 - suma % 10) % 10);
}

// Made once by a lambda on first use, from the seed 20131, so every call and every run returns the
// same 300 articles.
const std::vector<Articulo>& articulos()
{
    static const std::vector<Articulo> lista = [] {
        std::vector<Articulo> l;
        Azar azar(20131);
        const auto& fams = familias();
        for (int i = 0; i < kArticulosCentral; ++i) {
            Articulo a;
            // Families are dealt round-robin, and vuelta counts the finished rounds of 12. vuelta
            // picks the product and range, and together with i it picks the brand. For i = 13:
            // family 1 (CON), vuelta 1, brand (65 + 1) % 8 = 2, range 1, code 100014, name
            // "Sardinas en tomate Blancanieves".
            a.familia = i % int(fams.size());
            const Familia& f = fams[size_t(a.familia)];
            const int vuelta = i / int(fams.size());
            a.marca = (i * 5 + vuelta) % int(std::size(kMarcas));
            a.gama = vuelta % int(std::size(kGamas));
            const QString producto = QString::fromUtf8(f.productos[size_t(vuelta) % f.productos.size()]);
            a.codigo = QString::number(100001 + i);
            a.nombre = (producto + u' ' + QString::fromUtf8(kMarcas[a.marca].nombre)).left(50);
            a.nombreLargo = a.nombre + QStringLiteral(" - ") + QString::fromUtf8(f.nombre);
            a.textoTicket = a.nombre.left(24).toUpper();
            // % binds before +, so the ten-digit part is 1000000000 plus i * 7919 % 900000000. Up
            // to i = 299 the product stays under 900000000, so with the prefix 84 the text is
            // exactly twelve digits.
            a.ean = digitoControlEan(QStringLiteral("84%1")
                                         .arg(1000000000 + i * 7919 % 900000000, 10, 10, QLatin1Char('0'))
                                         .left(12));
            if (f.numeroSerie)
                a.partNumber = QStringLiteral("PN-%1").arg(4000 + i);
            // The price is a whole number of cents drawn between the family's limits. The cost is
            // that price without the family's VAT, times 0.62, rounded: 4.84 at 10 % gives 4.84 /
            // 1.1 * 0.62 = 2.728, stored as 2.73. Articles 0, 17, 34 and so on are on offer.
            a.precio = azar.entre(f.precioMin, f.precioMax) / 100.0;
            a.coste = redondear(a.precio / (1 + kIvas[f.iva - 1].iva / 100) * 0.62);
            a.oferta = i % 17 == 0;
            l.push_back(a);
        }
        return l;
    }();
    return lista;
}

// The integer fields are 1-based ids of the masters datosComunesGestion writes. The exception is
// tarifa, where 2 means the wholesale tariff and clientes() maps it to idMayorista. agente 0 means
// none.
struct Cliente {
    qint64 id = 0;
    QString codigo, nombre, razonSocial, direccion, localidad, provincia, cp, nif, telefono;
    int formaPago = 1, tarifa = 1, regimen = 1, agente = 0, zona = 1, ruta = 1, grupo = 1, tipo = 1;
};

// Eight digits, zero-padded, then the letter at index numero % 23 of letras. For customer 2 the
// number is 20000000 + 209458 = 20209458, whose remainder by 23 is 2, so the letter at index 2
// follows. numero must not be negative.
QString letraNif(int numero)
{
    static const char letras[] = "TRWAGMYFPDXBNJZSQVHLCKE";
    return QString::number(numero).rightJustified(8, u'0') + QLatin1Char(letras[numero % 23]);
}

// Pure in i, so the same call always gives the same customer. The store relies on this to copy
// head-office customers and to build its own from later numbers.
Cliente clienteCentral(int i) // i from 1
{
    static const char* const nombres[] = {
        "Bar El Rincón",         "Restaurante La Plaza",    "Hostal Miramar",         "Cafetería Central",
        "Colegio San José",      "Residencia Los Olivos",   "Panadería Hermanos Gil", "Frutería Lola",
        "Club Deportivo Ribera", "Asociación Vecinal Norte"};
    static const char* const apellidos[] = {"García",    "Martínez", "López", "Sánchez", "Pérez", "Gómez",
                                            "Fernández", "Ruiz",     "Díaz",  "Moreno",  "Muñoz", "Álvarez"};
    static const char* const pila[] = {"María",  "José",  "Carmen", "Antonio", "Lucía",
                                       "Manuel", "Pilar", "Javier", "Begoña",  "Íñigo"};
    struct Lugar {
        const char* localidad;
        const char* provincia;
        const char* cp;
    };
    static const Lugar lugares[] = {{"Valencia", "Valencia", "46001"},
                                    {"Alicante", "Alicante", "03001"},
                                    {"Castellón de la Plana", "Castellón", "12001"},
                                    {"Gandía", "Valencia", "46701"},
                                    {"Elche", "Alicante", "03201"},
                                    {"Sagunto", "Valencia", "46500"}};
    static const char* const calles[] = {"C/ Mayor",        "Avda. del Puerto", "C/ San Vicente",
                                         "Plaza de España", "C/ Colón",         "Avda. Blasco Ibáñez"};
    Cliente c;
    c.id = i;
    c.codigo = QString::number(i).rightJustified(7, u'0');
    // Customer 1 is the counter-sale customer, with fixed data and no phone. clientes() and the
    // ticket headers therefore write its phone as NULL.
    if (i == 1) {
        c.nombre = QStringLiteral("CLIENTE CONTADO");
        c.razonSocial = c.nombre;
        c.direccion = QStringLiteral("C/ Mayor, 1");
        c.localidad = QStringLiteral("Valencia");
        c.provincia = QStringLiteral("Valencia");
        c.cp = QStringLiteral("46001");
        c.nif = QStringLiteral("00000000T");
        return c;
    }
    // Every fourth customer is a business: its name comes from nombres, " S.L." is added within 35
    // characters, and it gets payment form 3 and tariff 2, with group and type 2 set below. For i
    // = 4 the name is "Restaurante La Plaza" and the company name "Restaurante La Plaza S.L.".
    if (i % 4 == 0) {
        c.nombre = QString::fromUtf8(nombres[(i / 4) % std::size(nombres)]);
        c.razonSocial = (c.nombre + QStringLiteral(" S.L.")).left(35);
        c.formaPago = 3;
        c.tarifa = 2;
    } else {
        // Other customers get a first name indexed by i and surnames indexed by i and 7i. For i =
        // 3 this gives "Antonio Sánchez Moreno" with payment form 1 + 3 % 2 = 2.
        c.nombre = QStringLiteral("%1 %2 %3")
                       .arg(QString::fromUtf8(pila[i % std::size(pila)]),
                            QString::fromUtf8(apellidos[i % std::size(apellidos)]),
                            QString::fromUtf8(apellidos[(i * 7) % std::size(apellidos)]))
                       .left(35);
        c.razonSocial = c.nombre;
        c.formaPago = 1 + i % 2;
    }
    const Lugar& l = lugares[i % std::size(lugares)];
    c.direccion =
        QStringLiteral("%1, %2").arg(QString::fromUtf8(calles[i % std::size(calles)])).arg(i * 3 % 97 + 1);
    c.localidad = QString::fromUtf8(l.localidad);
    c.provincia = QString::fromUtf8(l.provincia);
    c.cp = QString::fromUtf8(l.cp);
    // The NIF number is kept between 20000000 and 89999999, and the phone is 96 followed by seven
    // digits from 3000000 up, nine digits in all.
    c.nif = letraNif(20000000 + i * 104729 % 70000000);
    c.telefono = QStringLiteral("96%1").arg(3000000 + i * 7717 % 6999999);
    // regimen is 2 for multiples of 9. Multiples of 3 get agent 1 and the rest 0. zona cycles 1 to
    // 3 and ruta 1 to 2. grupo and tipo are 2 only for the businesses.
    c.regimen = i % 9 == 0 ? 2 : 1;
    c.agente = i % 3 == 0 ? 1 + i % 3 : 0;
    c.zona = 1 + i % 3;
    c.ruta = 1 + i % 2;
    c.grupo = 1 + (i % 4 == 0);
    c.tipo = 1 + (i % 4 == 0);
    return c;
}

// The store's customers: the copied ones with the head office's ids, its own ones from its
// generator range, one of them with a head-office code under another id.
std::vector<Cliente> clientesTienda()
{
    // Gives 34 customers. Positions 0 to 29 are head-office customers 1 to 30 with their ids, so
    // position 0 is the counter-sale customer that ticketsTienda picks for cash sales.
    std::vector<Cliente> l;
    for (int i = 1; i <= kClientesCopiados; ++i)
        l.push_back(clienteCentral(i));
    const char* const propios[] = {"Ana Beltrán Vidal", "Taller Mecánico Sorní", "Pedro Llorens Mas"};
    // The store's own three take their addresses and other data from head-office numbers 31 to 33.
    // They get ids kBaseIdsTienda + 1 to + 3, codes T000001 to T000003 and the names in propios.
    for (int k = 0; k < 3; ++k) {
        Cliente c = clienteCentral(31 + k);
        c.id = kBaseIdsTienda + 1 + k;
        c.codigo = QStringLiteral("T%1").arg(k + 1, 6, 10, QLatin1Char('0'));
        c.nombre = QString::fromUtf8(propios[k]);
        c.razonSocial = c.nombre;
        l.push_back(c);
    }
    // Head-office customer 35 keeps its code 0000035 but gets id kBaseIdsTienda + 4.
    Cliente mismo = clienteCentral(35);
    mismo.id = kBaseIdsTienda + 4;
    l.push_back(mismo);
    return l;
}

// ---- Management database ----

// Ids of the article masters at a site: the head office numbers from 1; the store from its
// base, except the family group 1 that a family update falls back to.
struct IdsGestion {
    // At the head office base is 0, so each id equals its 1-based position. At a store every
    // position is shifted except group 1: brand 3 becomes kBaseIdsTienda + 3.
    int base = 0;
    qint64 actividad(int pos) const { return base + pos; }
    qint64 grupo(int pos) const { return pos == 1 ? 1 : base + pos; }
    qint64 familia(int pos) const { return base + pos; }
    qint64 gama(int pos) const { return base + pos; }
    qint64 marca(int pos) const { return base + pos; }
    qint64 fabricante(int pos) const { return base + pos; }
    qint64 iva(int pos) const { return base + pos; }
    qint64 articulo(int pos) const { return base + pos; }
};

// Audit columns added to many column lists. Every caller supplies n(1) and the run's alta time as
// the last two values of each row.
QStringList auditoria()
{
    return {"USUARIOALTA", "FECHAALTA"};
}

// Writes one row per entry: the key column is ID followed by the table name, then the code and
// name. id(position), with positions from 1, gives head-office ids, shifted store ids or plain
// positions depending on the callback.
void maestros(fb::Transaction& tr, const QString& tabla, const Maestro* filas, size_t cuantas,
              const std::function<qint64(int)>& id, const QDateTime& alta)
{
    Filas f(tr, tabla, QStringList{QStringLiteral("ID") + tabla, "CODIGO", "NOMBRE"} + auditoria());
    for (size_t i = 0; i < cuantas; ++i)
        f.add({n(id(int(i) + 1)), t(QString::fromUtf8(filas[i].codigo)),
               t(QString::fromUtf8(filas[i].nombre)), n(1), alta});
}

void datosComunesGestion(fb::Transaction& tr, qint64 idMayorista, const QDateTime& alta)
{
    // Rows with the same ids at both sites. Warehouse 1 is the head office's and warehouse 2 is
    // store 0001's, and the tills and tickets use 2.
    Filas(tr, "MONEDAS", {"IDMONEDAS", "CODIGO", "NOMBRE"}).add({n(1), t("EUR"), t("Euro")});
    Filas(tr, "EMPRESAS",
          {"IDEMPRESAS", "CODIGO", "NOMBRE", "GRUPOEMPRESAS", "MONEDABASE", "APLICARDTOPPSOBREIVA",
           "IVAPORTES", "NOMBRESTOCK1", "NOMBRESTOCK2"})
        .add({n(1), t("1"), t("Comercial Demo S.L."), n(1), n(1), n(0), nulo(), t("Unidades"), t("Kilos")});
    Filas alm(tr, "ALMACENES", {"IDALMACENES", "CODIGO", "NOMBRE", "EMPRESA"});
    alm.add({n(1), t("01"), t("Almacén central"), n(1)});
    alm.add({n(2), t("0001"), t("Almacén tienda 0001"), n(1)});
    Filas us(tr, "USUARIOS", {"IDUSUARIOS", "GRUPOUSUARIOS", "USUARIO", "NOMBRE", "VISIBLE"});
    // User 1 is SYSDBA and not visible. Users 2 and 3, codes 01 and 02, match the codes of the two
    // tills.
    us.add({n(1), n(1), t("SYSDBA"), t("Administrador"), n(0)});
    us.add({n(2), n(2), t("01"), t("Caja 01"), n(1)});
    us.add({n(3), n(2), t("02"), t("Caja 02"), n(1)});
    Filas sd(tr, "SERIESDOCUMENTOS", {"IDSERIESDOCUMENTOS", "CODIGO", "NOMBRE", "EMPRESA"});
    sd.add({n(1), t("A"), t("Serie oficial"), n(1)});
    sd.add({n(2), t("B"), t("Serie proforma"), n(1)});

    // Customer package masters: the store keeps the head office's ids (installed as a copy).
    const Maestro regimenes[] = {
        {"GEN", "Régimen general"}, {"REC", "Recargo de equivalencia"}, {"EXE", "Exento"}};
    maestros(
        tr, "REGIMENESIVA", regimenes, std::size(regimenes), [](int i) { return qint64(i); }, alta);
    const Maestro bancos[] = {
        {"B01", "Caja Rural del Turia"}, {"B02", "Banco Mediterráneo"}, {"B03", "Banco Popular de Levante"}};
    maestros(
        tr, "BANCOS", bancos, std::size(bancos), [](int i) { return qint64(i); }, alta);
    const Maestro carteras[] = {{"CAR", "Cartera"}, {"BAN", "Remesas al banco"}};
    maestros(
        tr, "CARTERAS", carteras, std::size(carteras), [](int i) { return qint64(i); }, alta);
    Filas fp(tr, "FORMASPAGO", QStringList{"IDFORMASPAGO", "CODIGO", "NOMBRE", "CARTERA"} + auditoria());
    fp.add({n(1), t("CON"), t("Contado"), n(1), n(1), alta});
    fp.add({n(2), t("TAR"), t("Tarjeta"), n(1), n(1), alta});
    fp.add({n(3), t("R30"), t("Recibo a 30 días"), n(2), n(1), alta});
    // Tariffs 00 (id 1) and 02 (id 3, purchase only) keep their ids at both sites. Tariff 01, the
    // wholesale one, takes idMayorista, which is 2 at the head office and kBaseIdsTienda + 1 at a
    // store.
    Filas tar(tr, "TARIFAS",
              QStringList{"IDTARIFAS", "CODIGO", "NOMBRE", "USOVENTA", "USOCOMPRA"} + auditoria());
    tar.add({n(1), t("00"), t("Tarifa general"), n(1), n(0), n(1), alta});
    tar.add({n(idMayorista), t("01"), t("Tarifa mayorista"), n(1), n(0), n(1), alta});
    tar.add({n(3), t("02"), t("Tarifa de compra"), n(0), n(1), n(1), alta});
    const Maestro grupos[] = {{"PAR", "Particulares"}, {"HOS", "Hostelería"}};
    const Maestro tipos[] = {{"MIN", "Minorista"}, {"MAY", "Mayorista"}};
    const Maestro zonas[] = {{"NOR", "Zona norte"}, {"CEN", "Zona centro"}, {"SUR", "Zona sur"}};
    const Maestro rutas[] = {{"R1", "Ruta de la mañana"}, {"R2", "Ruta de la tarde"}};
    const Maestro agentes[] = {{"01", "Vendedor tienda"}, {"02", "Carlos Ferrer"}, {"03", "Elena Roig"}};
    // Five more masters without audit columns, with ids 1 upward by position. The arrays decay to
    // const Maestro*, so every tuple has one type and the braced list can be looped over.
    for (auto [tabla, filas, cuantas] :
         {std::tuple{"GRUPOSCLIENTES", grupos, std::size(grupos)},
          std::tuple{"TIPOSCLIENTES", tipos, std::size(tipos)}, std::tuple{"ZONAS", zonas, std::size(zonas)},
          std::tuple{"RUTAS", rutas, std::size(rutas)},
          std::tuple{"AGENTESVENTA", agentes, std::size(agentes)}}) {
        Filas f(tr, QString::fromLatin1(tabla),
                {QStringLiteral("ID") + QString::fromLatin1(tabla), "CODIGO", "NOMBRE"});
        for (size_t i = 0; i < cuantas; ++i)
            f.add({n(qint64(i) + 1), t(QString::fromUtf8(filas[i].codigo)),
                   t(QString::fromUtf8(filas[i].nombre))});
    }
}

// Customers paying by form 3 get RIESGOCONCEDIDO 3000, BANCOREMESA 1 + id % 3, CARTERA 2 and a
// delivery remark; the others get CARTERA 1 and no bank. Tariff 2 is written as idMayorista, and
// agent 0 and an empty phone as NULL. The remaining flags and amounts are the same for every
// customer.
void clientes(fb::Transaction& tr, const std::vector<Cliente>& lista, qint64 idMayorista,
              const QDateTime& alta)
{
    Filas f(tr, "CLIENTES",
            QStringList{"IDCLIENTES",
                        "CODIGO",
                        "NOMBRE",
                        "RAZONSOCIAL",
                        "DIRECCION",
                        "LOCALIDAD",
                        "PROVINCIA",
                        "CODIGOPOSTAL",
                        "NIF",
                        "TELEFONO1",
                        "FORMAPAGO",
                        "RIESGOCONCEDIDO",
                        "REGIMENIVA",
                        "TARIFA",
                        "BANCOREMESA",
                        "CARTERA",
                        "GRUPOCLIENTES",
                        "TIPOCLIENTE",
                        "ZONA",
                        "RUTA",
                        "AGENTEVENTA",
                        "ALBARANVALORADO",
                        "FACTURAAGRUPADA",
                        "FACTURAACUMULADA",
                        "FACTURAPORALBARAN",
                        "TRANSPORTEINCLUIDO",
                        "CLIENTEFUTURO",
                        "CLIENTEX",
                        "ACCESO_WEB",
                        "TERCERO_TITULARSN",
                        "COPIASFACTURA",
                        "DESCUENTO1",
                        "DESCUENTO2",
                        "COMISION",
                        "DTOTOTALPIEFACTURA",
                        "TERCERO_SALARIOMENSUAL",
                        "OBSERVACIONES"} +
                auditoria());
    for (const Cliente& c : lista) {
        const bool recibo = c.formaPago == 3;
        f.add({n(c.id),
               t(c.codigo),
               t(c.nombre),
               t(c.razonSocial),
               t(c.direccion),
               t(c.localidad),
               t(c.provincia),
               t(c.cp),
               t(c.nif),
               c.telefono.isEmpty() ? nulo() : t(c.telefono),
               n(c.formaPago),
               recibo ? QVariant(3000.0) : QVariant(0.0),
               n(c.regimen),
               n(c.tarifa == 2 ? idMayorista : c.tarifa),
               recibo ? n(1 + c.id % 3) : nulo(),
               n(recibo ? 2 : 1),
               n(c.grupo),
               n(c.tipo),
               n(c.zona),
               n(c.ruta),
               c.agente ? n(c.agente) : nulo(),
               n(0),
               n(1),
               n(0),
               n(0),
               n(0),
               n(0),
               n(0),
               n(1),
               n(0),
               n(1),
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               recibo ? t("Entregar por la mañana") : nulo(),
               n(1),
               alta});
    }
}

// Writes the masters first and then the articles, which point at them through the same IdsGestion,
// so every reference uses the site's ids.
void articulosGestion(fb::Transaction& tr, const IdsGestion& ids, int cuantos, qint64 idMayorista,
                      const QDateTime& alta)
{
    const auto& fams = familias();
    maestros(
        tr, "ACTIVIDADESARTICULOS", kActividades, std::size(kActividades),
        [&](int p) { return ids.actividad(p); }, alta);
    maestros(
        tr, "GRUPOSFAMILIAS", kGrupos, std::size(kGrupos), [&](int p) { return ids.grupo(p); }, alta);
    Filas ff(tr, "FAMILIASARTICULOS",
             QStringList{"IDFAMILIASARTICULOS", "CODIGO", "NOMBRE", "ACTIVIDAD", "GRUPOFAMILIA"} +
                 auditoria());
    for (size_t i = 0; i < fams.size(); ++i)
        ff.add({n(ids.familia(int(i) + 1)), t(QString::fromUtf8(fams[i].codigo)),
                t(QString::fromUtf8(fams[i].nombre)), n(ids.actividad(fams[i].actividad)),
                n(ids.grupo(fams[i].grupo)), n(1), alta});
    maestros(
        tr, "GAMAS", kGamas, std::size(kGamas), [&](int p) { return ids.gama(p); }, alta);
    maestros(
        tr, "MARCAS", kMarcas, std::size(kMarcas), [&](int p) { return ids.marca(p); }, alta);
    maestros(
        tr, "FABRICANTES", kFabricantes, std::size(kFabricantes), [&](int p) { return ids.fabricante(p); },
        alta);
    Filas fi(tr, "TABLAIVA",
             QStringList{"IDTABLAIVA", "CODIGO", "NOMBRE", "PORCENTAJEIVA", "PORCENTAJERECARGO"} +
                 auditoria());
    for (size_t i = 0; i < std::size(kIvas); ++i)
        fi.add({n(ids.iva(int(i) + 1)), t(kIvas[i].codigo), t(QString::fromUtf8(kIvas[i].nombre)),
                kIvas[i].iva, kIvas[i].recargo, n(1), alta});

    Filas fa(tr, "ARTICULOS",
             QStringList{"IDARTICULOS",
                         "CODIGO",
                         "NOMBRE",
                         "NOMBRELARGO",
                         "TEXTOTICKET",
                         "CODIGOEAN",
                         "PARTNUMBER",
                         "FAMILIA",
                         "GAMA",
                         "MARCA",
                         "FABRICANTE",
                         "IVA",
                         "AFECTASTOCK",
                         "DOBLESTOCK",
                         "DESCATALOGADO",
                         "ARTICULOENOFERTA",
                         "PAGINACATALOGO",
                         "CONCEPTO",
                         "USOCOMPRA",
                         "USOVENTA",
                         "FECHAULTIMACOMPRA",
                         "PRECIOULTIMACOMPRA",
                         "PRECIOMEDIOCOSTE",
                         "TIPODIMENSIONARTICULO"} +
                 auditoria());
    Filas ta(tr, "TARIFASARTICULOS", QStringList{"IDTARIFASARTICULOS", "TARIFA", "ARTICULO"} + auditoria());
    Filas tramo(tr, "INTERVALOSTARIFASARTICULOS",
                {"TARIFAARTICULO", "DESDE", "HASTA", "IMPORTEVENTACONIVA", "PORCENTAJEDESCUENTO"});
    // Fills the interval the tariff trigger made for each new tariff-article, found as the row
    // with DESDE = 1. HASTA is 9 when a second interval follows, otherwise 999999999.
    // IMPORTEOFERTA is 85 % of the price for articles on offer, otherwise NULL.
    fb::Statement precio(tr);
    precio.prepare(QStringLiteral(
        "UPDATE INTERVALOSTARIFASARTICULOS SET IMPORTEVENTACONIVA = :PRECIO, HASTA = :HASTA, "
        "IMPORTEOFERTA = :OFERTA, PORCENTAJEDESCUENTO = 0 WHERE (TARIFAARTICULO = :TA) AND (DESDE = 1)"));
    Filas fo(tr, "FORMATOS",
             QStringList{"IDFORMATOS", "ARTICULO", "CODIGO", "NOMBRE", "UNIDADES"} + auditoria());
    // Ids for tariff-articles and formats start at the site's base and are pre-incremented, so the
    // first of each is base + 1. The general and wholesale rows of an article take consecutive
    // tariff-article ids.
    qint64 idTarifaArticulo = ids.base;
    qint64 idFormato = ids.base;
    for (int i = 0; i < cuantos; ++i) {
        const Articulo& a = articulos()[size_t(i)];
        const Familia& f = fams[size_t(a.familia)];
        const qint64 id = ids.articulo(i + 1);
        // FECHAULTIMACOMPRA gets alta, PRECIOULTIMACOMPRA and PRECIOMEDIOCOSTE both get the cost,
        // and TIPODIMENSIONARTICULO is "A" for every article.
        fa.add({n(id),
                t(a.codigo),
                t(a.nombre),
                t(a.nombreLargo),
                t(a.textoTicket),
                t(a.ean),
                a.partNumber.isEmpty() ? nulo() : t(a.partNumber),
                n(ids.familia(a.familia + 1)),
                n(ids.gama(a.gama + 1)),
                n(ids.marca(a.marca + 1)),
                n(ids.fabricante(f.fabricante)),
                n(ids.iva(f.iva)),
                n(1),
                n(f.dobleStock ? 1 : 0),
                n(0),
                n(a.oferta ? 1 : 0),
                n(0),
                n(1),
                n(1),
                n(1),
                alta,
                a.coste,
                a.coste,
                t("A"),
                n(1),
                alta});
        // The tariff trigger gives every tariff-article its top interval; the price goes there.
        auto conPrecio = [&](qint64 tarifa, double importe, bool dosTramos) {
            // The tariff-article row is inserted first because the UPDATE finds the interval its
            // trigger made by this id. The lambda reads the current article a through its
            // reference capture.
            ta.add({n(++idTarifaArticulo), n(tarifa), n(id), n(1), alta});
            precio.setDouble("PRECIO", importe);
            precio.setValue("HASTA", dosTramos ? QVariant(9.0) : QVariant(999999999.0));
            precio.setValue("OFERTA", a.oferta ? QVariant(redondear(importe * 0.85)) : QVariant());
            precio.setInt("TA", idTarifaArticulo);
            precio.execute();
            if (dosTramos)
                tramo.add({n(idTarifaArticulo), 10.0, 999999999.0, redondear(importe * 0.95), 5.0});
        };
        // Every article gets the general tariff. When i % 5 == 0 that tariff has two intervals: 1
        // to 9 at the price, and 10 upward at 95 % with 5 % off. When i % 3 == 0 the wholesale
        // tariff is added at 90 %, and when i % 10 == 0 a box of 6. Article 0 at 5.00 gets all of
        // these: intervals 5.00 and 4.75, offer 4.25, tariff-articles base + 1 and + 2, format
        // base + 1.
        conPrecio(1, a.precio, i % 5 == 0);
        if (i % 3 == 0)
            conPrecio(idMayorista, redondear(a.precio * 0.9), false);
        if (i % 10 == 0)
            fo.add({n(++idFormato), n(id), t("CJ6"), t("Caja de 6 unidades"), 6.0, n(1), alta});
    }
}

// ---- History database ----

struct CajaDemo {
    // Ids of a till and its two ticket series. maestrosHistorico returns them so that
    // ticketsTienda points its rows at them.
    qint64 id = 0, serieOficial = 0, seriePrivada = 0;
    QString codigo;
};

// At the head office, writes the head-office row (id 1) and store 0001 (id 2). At a store, writes
// only store 0001 with id kBaseIdsTienda + 1. At both sites the two tills, 01 and 02, belong to
// store 0001.
std::vector<CajaDemo> maestrosHistorico(fb::Transaction& tr, bool tienda, const QDateTime& alta)
{
    const int base = tienda ? kBaseIdsTienda : 0;
    Filas ti(tr, "TIENDAS",
             {"IDTIENDAS", "CODIGOTIENDA", "NOMBRETIENDA", "RAZONSOCIAL", "DIRECCION", "LOCALIDAD",
              "CODIGOPOSTAL", "PROVINCIA", "PAIS", "TELEFONO1", "EMAIL1", "NIF", "FECHAALTA", "EMPRESA",
              "CLAVEARQUEO", "CLAVECIERRE", "CLAVEFACTURACION", "CLAVEGENERAL"});
    qint64 idTienda = base + 1;
    if (!tienda) {
        ti.add({n(1), t(kCodigoCentral), t("Oficina central"), t("Comercial Demo S.L."),
                t("Avda. del Puerto, 120"), t("Valencia"), t("46023"), t("Valencia"), t("España"),
                t("963000000"), t("central@comercial-demo.example"), t("B46000000"), alta, n(1), t(" "),
                t(" "), t(" "), t(" ")});
        idTienda = 2;
    }
    ti.add({n(idTienda), t(kCodigoTienda), t("Tienda 0001"), t("Comercial Demo S.L."), t("C/ Mayor, 12"),
            t("Gandía"), t("46701"), t("Valencia"), t("España"), t("962000001"),
            t("tienda0001@comercial-demo.example"), t("B46000000"), alta, n(1), t(" "), t(" "), t(" "),
            t(" ")});
    Filas tu(tr, "TURNOS", {"IDTURNOS", "CODIGOTURNO", "NOMBRETURNO"});
    tu.add({n(1), t("M"), t("Mañana")});
    tu.add({n(2), t("T"), t("Tarde")});

    Filas se(tr, "SERIESTICKET", {"IDSERIESTICKET", "CODIGOSERIE", "NOMBRESERIE", "OFICIALSN", "NUMERO"});
    const QStringList flags = {
        "VENTACREDITOSN",      "PERMITIRDESCUENTOS", "PERMITIRCAMBIOPVP",   "GENERARDISKETTE",
        "ACTUALIZARSTOCK",     "PARARENCANTIDAD",    "ACUMULARARTICULOS",   "EXTRACTOENLINEA",
        "VENTARAPIDA",         "PARARENPRECIO",      "APERTURABILLETES500", "APERTURABILLETES200",
        "APERTURABILLETES100", "APERTURABILLETES50", "APERTURABILLETES20",  "APERTURABILLETES10",
        "APERTURABILLETES5",   "APERTURAMONEDAS2E",  "APERTURAMONEDAS1E",   "APERTURAMONEDAS50C",
        "APERTURAMONEDAS20C",  "APERTURAMONEDAS10C", "APERTURAMONEDAS5C",   "APERTURAMONEDAS2C",
        "APERTURAMONEDAS1C"};
    Filas ca(tr, "CAJAS",
             QStringList{"IDCAJAS",
                         "CODIGOCAJA",
                         "NOMBRECAJA",
                         "TIENDA",
                         "SERIEOFICIAL",
                         "SERIEPRIVADO",
                         "TURNOINICIO",
                         "TURNOFIN",
                         "ALMACEN",
                         "MONEDA",
                         "TARIFAVENTAS",
                         "CLIENTEDEFECTO",
                         "CLIENTEOCASIONAL",
                         "PRECIOSCONIVA",
                         "SERIEALBARANOFICIAL",
                         "SERIEALBARANPRIVADO",
                         "IMPRIMIRLINEALINEA",
                         "SERIEFACTURA",
                         "NUMEROFACTURA",
                         "CLAVEACCESOCAJA",
                         "IMPORTEAPERTURA"} +
                 flags);
    std::vector<CajaDemo> cajas;
    // Till k gets id base + 1 + k, its official series base + 1 + 2k (A1, A2) and its pro-forma
    // series base + 2 + 2k (B1, B2). At the head office, till 01 has series 1 and 2 and till 02
    // has 3 and 4. NUMERO starts at 0.
    for (int k = 0; k < 2; ++k) {
        CajaDemo c;
        c.id = base + 1 + k;
        c.codigo = QStringLiteral("0%1").arg(k + 1);
        c.serieOficial = base + 1 + 2 * k;
        c.seriePrivada = base + 2 + 2 * k;
        se.add({n(c.serieOficial), t(QStringLiteral("A%1").arg(k + 1)),
                t(QStringLiteral("Caja %1 oficial").arg(c.codigo)), n(1), n(0)});
        se.add({n(c.seriePrivada), t(QStringLiteral("B%1").arg(k + 1)),
                t(QStringLiteral("Caja %1 proforma").arg(c.codigo)), n(0), n(0)});
        // Fixed settings for each till: shifts 1 to 2, warehouse 2, currency, sales tariff and
        // both default customers 1, invoice series "O" numbered from 1, and an opening amount of
        // 150, which matches the openings in ticketsTienda. One 0 is then added for each of the 25
        // flags.
        QVariantList fila{n(c.id),
                          t(c.codigo),
                          t(QStringLiteral("Caja %1").arg(c.codigo)),
                          n(idTienda),
                          n(c.serieOficial),
                          n(c.seriePrivada),
                          n(1),
                          n(2),
                          n(2),
                          n(1),
                          n(1),
                          n(1),
                          n(1),
                          n(1),
                          n(1),
                          n(2),
                          n(1),
                          t("O"),
                          n(1),
                          t(" "),
                          150.0};
        for (int i = 0; i < flags.size(); ++i)
            fila << n(0);
        ca.add(fila);
        cajas.push_back(c);
    }
    return cajas;
}

// The head office's listing of the delivery notes made from tickets (type 200), in the
// listing template format of platform/report.
void listadoAlbaranes(fb::Transaction& tr)
{
    // The listing is stored in LISTADO as a QByteArray, that is, the bytes of the narrow literal
    // rather than a QString.
    static const char* const plantilla =
        "<h2>Albaranes generados desde tickets</h2>\n"
        "<p>Fecha: {{FECHA}} {{HORA}}</p>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n"
        "<tr><th>Serie</th><th>N\u00ba</th><th>Fecha</th><th>Cliente</th><th>Base Imponible</th>"
        "<th>Total IVA</th><th>Total Albar\u00e1n</th></tr>\n"
        "<!--FILAS--><tr><td>{{CODIGOSERIE}}</td><td align=\"right\">{{NUMERO}}</td><td>{{FECHAALBARAN}}</td>"
        "<td>{{NOMBRECLIENTE}}</td><td align=\"right\">{{BASEIMPONIBLE}}</td>"
        "<td align=\"right\">{{IMPORTEIVA}}</td><td align=\"right\">{{IMPORTEALBARAN}}</td></tr>\n"
        "<!--/FILAS-->"
        "<tr><td colspan=\"4\"><b>Total albaranes: {{CUENTA}}</b></td>"
        "<td align=\"right\"><b>{{SUMA:BASEIMPONIBLE}}</b></td><td "
        "align=\"right\"><b>{{SUMA:IMPORTEIVA}}</b></td>"
        "<td align=\"right\"><b>{{SUMA:IMPORTEALBARAN}}</b></td></tr>\n"
        "</table>\n";
    Filas li(tr, "LISTADOS", {"NOMBRELISTADO", "LISTADO", "TIPOLISTADO"});
    li.add({t("Albaranes de tickets"), QByteArray(plantilla), n(200)});
}

// Five days at store 0001 ending on ultimoDia, for each till: an opening, six tickets with their
// lines and a closing. On day 2 till 01 also has a payout, and on even days each till a voucher.
// Every id starts above kBaseIdsTienda, and the rows point at the store's own articles, VAT rows,
// tills and series.
void ticketsTienda(fb::Transaction& tr, const std::vector<CajaDemo>& cajas, const QDate& ultimoDia)
{
    const qint64 idTienda = kBaseIdsTienda + 1;
    Filas cab(tr, "HISTORICOCABECERASTICKET",
              {"IDTICKET",
               "TIENDA",
               "CAJA",
               "SERIETICKET",
               "NUMEROTICKET",
               "ALMACEN",
               "MONEDA",
               "CLIENTE",
               "CODIGOCLIENTE",
               "NOMBRECLIENTE",
               "AGENTEVENTA",
               "FORMAPAGO",
               "TURNO",
               "FECHAALTA",
               "TOTALTICKET",
               "TOTALCOBRADO",
               "TOTALCOBRADOTARJETA",
               "TOTALCOBRADOCREDITO",
               "TOTALDESCUENTOS",
               "TOTALDESCUENTOSPIE",
               "ESTADOTICKET",
               "SERIEFACTURADIRECTA",
               "NUMEROFACTURADIRECTA",
               "FECHACIERRE",
               "DIRECCIONCLIENTE",
               "RAZONSOCIALCLIENTE",
               "CPCLIENTE",
               "POBLACIONCLIENTE",
               "PROVINCIACLIENTE",
               "NIFCLIENTE",
               "TELEFONOCLIENTE",
               "REFERENCIA",
               "ENTREGACLIENTE"});
    Filas lin(tr, "HISTORICOLINEASTICKET",
              {"IDLINEASTICKET",   "TICKET",     "NUMEROLINEA",        "ARTICULO",           "CODIGOARTICULO",
               "NOMBREARTICULO",   "IVA",        "PORCENTAJEIVA",      "DOBLESTOCK",         "NUMEROSERIE",
               "DESCUENTO",        "PRECIO",     "PRECIOCONIVA",       "CANTIDAD1",          "CANTIDAD2",
               "PRECIOMEDIOCOSTE", "TOTALLINEA", "PRECIOTARIFACONIVA", "PRECIOTARIFASINIVA", "CODIGOEAN"});
    Filas mov(tr, "HISTORICOMOVIMIENTOSCAJA",
              {"IDMOVIMIENTOSCAJA", "TIENDA", "CAJA", "SERIETICKET", "FECHAMOVIMIENTO", "TIPOMOVIMIENTO",
               "CONCEPTO", "IMPORTEMOVIMIENTO", "OBSERVACIONES"});
    Filas val(tr, "TPV_HISTORICOVALES",
              {"IDVALE_VALE", "FECHAALTA_VALE", "CAJA_VALE", "TIENDA_VALE", "SERIEVALE_VALE", "NUMERO_VALE",
               "IMPORTE_VALE", "UTILIZADO_VALE", "OBSERVACIONES_VALE"});

    const std::vector<Cliente> clientes = clientesTienda();
    const auto& fams = familias();
    // With a fixed seed the tickets repeat for a given ultimoDia. Every azar call consumes a draw,
    // including cada() used as a test, so adding, removing or reordering a call changes every
    // later ticket.
    Azar azar(7);
    std::map<qint64, qint64> numeros; // last ticket number per series
    qint64 idTicket = kBaseIdsTienda, idLinea = kBaseIdsTienda, idMov = kBaseIdsTienda;
    qint64 idVale = kBaseIdsTienda;
    int facturas = 0, serial = 0;
    // dia counts down from 4 to 0, so dates run forward from ultimoDia - 4 and ids rise with time.
    for (int dia = 4; dia >= 0; --dia) {
        const QDate fecha = ultimoDia.addDays(-dia);
        for (const CajaDemo& caja : cajas) {
            const QDateTime cierre(fecha, QTime(21, 30));
            mov.add({n(++idMov), n(idTienda), n(caja.id), n(caja.serieOficial),
                     QDateTime(fecha, QTime(8, 55)), t("AP"), t("Apertura de caja"), 150.0, nulo()});
            double efectivoDia = 0;
            for (int k = 0; k < 6; ++k) {
                // Ticket k is at 09:00 + 80k minutes plus 0 to 30 minutes. k = 4 falls between
                // 14:20 and 14:50, and k = 5 between 15:40 and 16:10, so only the sixth ticket of
                // a day gets shift 2 from the hour < 15 test below.
                const QDateTime hora(fecha, QTime(9, 0).addSecs(k * 80 * 60 + azar.entre(0, 30) * 60));
                // About one ticket in five goes to the pro-forma series and one in five to
                // position 0, the counter-sale customer with id 1. The others pick from positions
                // 1 to 33.
                const bool oficial = !azar.cada(5);
                const qint64 serie = oficial ? caja.serieOficial : caja.seriePrivada;
                const Cliente& c = azar.cada(5) ? clientes[0]
                                                : clientes[size_t(azar.entre(1, int(clientes.size()) - 1))];
                const bool contado = c.id == 1;
                // Counter-sale tickets pay by form 1 or 2, form-3 customers always by 3, and
                // others by 1 or 2. The ternary draws only on the branches that call entre, and &&
                // skips the invoice draw for counter sales, so the number of draws per ticket
                // varies.
                const int forma = contado ? azar.entre(1, 2) : (c.formaPago == 3 ? 3 : azar.entre(1, 2));
                const bool facturado = !contado && azar.cada(4);
                const qint64 id = ++idTicket;
                double total = 0, descuentos = 0;
                std::vector<QVariantList> filasLineas;
                const int lineas = azar.entre(1, 4);
                for (int l = 1; l <= lineas; ++l) {
                    const int ia = azar.entre(0, kArticulosTienda - 1);
                    const Articulo& a = articulos()[size_t(ia)];
                    const Familia& f = fams[size_t(a.familia)];
                    const double pct = kIvas[f.iva - 1].iva;
                    // Weighed families sell one unit with 0.250 to 2.000 kilos in CANTIDAD2 and
                    // are priced by the kilos; other families sell 1 to 3 units with CANTIDAD2 0.
                    // One line in eight has 10 % off: 3 units at 2.00 give a gross of 6.00,
                    // importe 5.40 and 0.60 of discount.
                    const double cantidad1 = f.dobleStock ? 1 : azar.entre(1, 3);
                    const double cantidad2 = f.dobleStock ? azar.entre(250, 2000) / 1000.0 : 0;
                    const double dto = azar.cada(8) ? 10 : 0;
                    const double bruto = a.precio * (f.dobleStock ? cantidad2 : cantidad1);
                    const double importe = redondear(bruto * (1 - dto / 100));
                    total += importe;
                    descuentos += redondear(bruto) - importe;
                    // Lines are held back until the total is known, then written after the header
                    // they point at through TICKET. ARTICULO and IVA are kBaseIdsTienda plus the
                    // 1-based position, the ids articulosGestion gave them at the store.
                    // Serial-numbered families get a running SN number starting at SN70000001.
                    filasLineas.push_back(
                        {n(++idLinea),
                         n(id),
                         n(l),
                         n(kBaseIdsTienda + ia + 1),
                         t(a.codigo),
                         t(a.nombre),
                         n(kBaseIdsTienda + f.iva),
                         pct,
                         n(f.dobleStock ? 1 : 0),
                         f.numeroSerie ? t(QStringLiteral("SN%1").arg(70000000 + ++serial)) : nulo(),
                         dto,
                         a.precio,
                         a.precio,
                         cantidad1,
                         cantidad2,
                         a.coste,
                         importe,
                         a.precio,
                         redondear(a.precio / (1 + pct / 100)),
                         t(a.ean)});
                }
                // The sum of cent amounts is rounded again so the header total has two decimals.
                // Only form-1 tickets add to the cash counted at the closing.
                total = redondear(total);
                const double efectivo = forma == 1 ? total : 0;
                efectivoDia += efectivo;
                // NUMEROTICKET runs from 1 within each series through the map. Invoiced tickets
                // get state F, series F plus the till's last digit, and a number shared by both
                // tills. For cash, ENTREGACLIENTE is the total rounded up to a multiple of 5:
                // 12.30 gives 15.
                cab.add({n(id),
                         n(idTienda),
                         n(caja.id),
                         n(serie),
                         n(++numeros[serie]),
                         n(2),
                         n(1),
                         n(c.id),
                         t(c.codigo),
                         t(c.nombre),
                         n(c.agente),
                         n(forma),
                         n(hora.time().hour() < 15 ? 1 : 2),
                         hora,
                         total,
                         efectivo,
                         forma == 2 ? total : 0.0,
                         forma == 3 ? total : 0.0,
                         redondear(descuentos),
                         0.0,
                         t(facturado ? "F" : "C"),
                         facturado ? t(QStringLiteral("F%1").arg(caja.codigo.right(1))) : nulo(),
                         facturado ? n(++facturas) : nulo(),
                         cierre,
                         t(c.direccion),
                         t(c.razonSocial),
                         t(c.cp),
                         t(c.localidad.left(25)),
                         t(c.provincia),
                         t(c.nif),
                         c.telefono.isEmpty() ? nulo() : t(c.telefono),
                         nulo(),
                         forma == 1 ? std::ceil(total / 5) * 5 : 0.0});
                for (const QVariantList& fila : filasLineas)
                    lin.add(fila);
            }
            // Only on the third day (dia 2) and only at till 01: a cash payout of 35.50 at 12:15.
            if (dia == 2 && caja.codigo == QLatin1String("01"))
                mov.add({n(++idMov), n(idTienda), n(caja.id), n(caja.serieOficial),
                         QDateTime(fecha, QTime(12, 15)), t("SA"), t("Pago a proveedor"), -35.5,
                         t("Pago en efectivo al proveedor de fruta")});
            // The closing at 21:30 records the 150 opening plus the cash of the day's form-1
            // tickets.
            mov.add({n(++idMov), n(idTienda), n(caja.id), n(caja.serieOficial), cierre, t("CI"),
                     t("Cierre de caja"), redondear(150 + efectivoDia), nulo()});
            // Vouchers on days 4, 2 and 0 at each till. NUMERO_VALE runs 1 to 6 across both tills,
            // the amount is 12.5 plus dia, and UTILIZADO is 0.
            if (dia % 2 == 0)
                val.add({n(++idVale), QDateTime(fecha, QTime(18, 40)), n(caja.id), n(idTienda),
                         n(caja.serieOficial), n(idVale - kBaseIdsTienda), 12.5 + dia, n(0),
                         t("Devolución de mercancía")});
        }
    }
    // Each used series' NUMERO is set to its last ticket number. Series never drawn are not in the
    // map and keep 0.
    fb::Statement numero(tr);
    numero.prepare(QStringLiteral("UPDATE SERIESTICKET SET NUMERO = :N WHERE IDSERIESTICKET = :ID"));
    for (const auto& [serie, ultimo] : numeros) {
        numero.setInt("N", ultimo);
        numero.setInt("ID", serie);
        numero.execute();
    }
}

} // namespace

// Absolute, cleaned paths of the two database files inside carpeta. The folder need not exist yet.
RutasSitio rutasSitio(const QString& carpeta)
{
    const QDir d(carpeta);
    return {QDir::cleanPath(d.absoluteFilePath(QLatin1String(kFicheroGestion))),
            QDir::cleanPath(d.absoluteFilePath(QLatin1String(kFicheroHistorico)))};
}

// One transaction, committed before the generators move, so ajustarGeneradores sees every inserted
// id. alta is a fixed moment, so every build writes the same audit values.
void cargarDemoGestion(fb::Database& db, TipoSitio tipo)
{
    const bool tienda = tipo == TipoSitio::Tienda;
    const QDateTime alta(QDate(2024, 1, 8), QTime(9, 0));
    {
        fb::Transaction tr(db);
        // The wholesale tariff was made at each site on its own: other id at the store.
        const qint64 idMayorista = tienda ? kBaseIdsTienda + 1 : 2;
        datosComunesGestion(tr, idMayorista, alta);
        IdsGestion ids;
        ids.base = tienda ? kBaseIdsTienda : 0;
        articulosGestion(tr, ids, tienda ? kArticulosTienda : kArticulosCentral, idMayorista, alta);
        std::vector<Cliente> lista;
        if (tienda) {
            lista = clientesTienda();
        } else {
            for (int i = 1; i <= kClientesCentral; ++i)
                lista.push_back(clienteCentral(i));
        }
        clientes(tr, lista, idMayorista, alta);
        tr.commit();
    }
    ajustarGeneradores(db, tienda ? kBaseIdsTienda : 0);
}

// The store gets its masters and a ticket history up to fechaBase, or up to today when fechaBase
// is invalid. The head office gets its masters and the delivery-note listing but no tickets.
void cargarDemoHistorico(fb::Database& db, TipoSitio tipo, const QDate& fechaBase)
{
    const bool tienda = tipo == TipoSitio::Tienda;
    const QDateTime alta(QDate(2024, 1, 8), QTime(9, 0));
    {
        fb::Transaction tr(db);
        const std::vector<CajaDemo> cajas = maestrosHistorico(tr, tienda, alta);
        if (tienda)
            ticketsTienda(tr, cajas, fechaBase.isValid() ? fechaBase : QDate::currentDate());
        else
            listadoAlbaranes(tr);
        tr.commit();
    }
    ajustarGeneradores(db, tienda ? kBaseIdsTienda : 0);
}

RutasSitio crearBasesSitio(const QString& carpeta, const OpcionesSitio& opciones)
{
    const RutasSitio rutas = rutasSitio(carpeta);
    // An existing file stops the call before the try block, so the catch below, which deletes both
    // paths, never removes a file this call did not make.
    for (const QString& r : {rutas.gestion, rutas.historico})
        if (QFileInfo::exists(r))
            throw scriptbd::ErrorScript(QStringLiteral("Ya existe la base de datos %1").arg(r));
    if (!QDir().mkpath(carpeta))
        throw scriptbd::ErrorScript(QStringLiteral("No se pudo crear la carpeta %1").arg(carpeta));
    const QString gestion = scriptbd::leerScript(QLatin1String(scriptbd::kScriptGestion));
    const QString historico = scriptbd::leerScript(QLatin1String(scriptbd::kScriptHistorico));
    const QDate fechaBase = opciones.fechaBase.isValid() ? opciones.fechaBase : QDate::currentDate();
    // The template key changes with the site type, the data flag, the base date and the text of
    // either script, so a cached template is reused only for an identical build. The |G and |H
    // suffixes keep the two files apart. Since the date defaults to today, a build on another day
    // makes new templates.
    const QString clave = QStringLiteral("%1|%2|%3|%4|%5")
                              .arg(int(opciones.tipo))
                              .arg(opciones.conDatos)
                              .arg(fechaBase.toString(Qt::ISODate))
                              .arg(qHash(gestion))
                              .arg(qHash(historico));
    try {
        // Both copies must succeed, and && skips the second when the first fails.
        if (scriptbd::copiarPlantilla(clave + QStringLiteral("|G"), rutas.gestion) &&
            scriptbd::copiarPlantilla(clave + QStringLiteral("|H"), rutas.historico)) {
            if (opciones.escriturasForzadas) {
                scriptbd::fijarEscriturasForzadas(rutas.gestion, true);
                scriptbd::fijarEscriturasForzadas(rutas.historico, true);
            }
            return rutas;
        }
        // Removes a management file left by a first copy that succeeded when the second did not,
        // before building from the scripts.
        QFile::remove(rutas.gestion);
        // Built with forced writes off (thousands of small commits), switched on at the end.
        scriptbd::crearBaseDatos(rutas.gestion, gestion, false);
        scriptbd::crearBaseDatos(rutas.historico, historico, false);
        // One fb::Database is attached to each file in turn. The upgrade tables below are made
        // whether or not demo data was loaded.
        if (opciones.conDatos) {
            fb::Database db;
            db.attach(rutas.gestion);
            cargarDemoGestion(db, opciones.tipo);
            db.detach();
            db.attach(rutas.historico);
            cargarDemoHistorico(db, opciones.tipo, fechaBase);
            db.detach();
        }
        // The tables the start's upgrade makes, as a real start leaves them.
        {
            fb::Database db;
            db.attach(rutas.gestion);
            QStringList fallos = CrearTablasGestion(db);
            db.detach();
            db.attach(rutas.historico);
            fallos += CrearTablasHistorico(db, opciones.tipo == TipoSitio::Central);
            db.detach();
            // Failures from either database abort the build as one error, joined by CRLF, and the
            // catch then deletes both files.
            if (!fallos.isEmpty())
                throw scriptbd::ErrorScript(fallos.join(QStringLiteral("\r\n")));
        }
        // The templates are saved before forced writes are switched on, so the copy branch above
        // has to switch them on itself, as it does.
        scriptbd::guardarPlantilla(clave + QStringLiteral("|G"), rutas.gestion);
        scriptbd::guardarPlantilla(clave + QStringLiteral("|H"), rutas.historico);
        if (opciones.escriturasForzadas) {
            scriptbd::fijarEscriturasForzadas(rutas.gestion, true);
            scriptbd::fijarEscriturasForzadas(rutas.historico, true);
        }
    } catch (...) {
        // On any failure both files are removed, so a later call is not stopped by a half-built
        // site.
        QFile::remove(rutas.gestion);
        QFile::remove(rutas.historico);
        throw;
    }
    return rutas;
}

// Writes a new Envio_TPV.ini; an existing file is an error. The two site types differ in the store
// code and name, in FTP_Carpeta (written only at a store) and in Carpeta0 (only at the head
// office). Both hold the FTP folder, which defaults to kCarpetaFtpTienda.
void escribirEnvioTPV(const QString& carpetaPrograma, const RutasSitio& rutas, TipoSitio tipo,
                      const QString& carpetaIntercambio, const QString& carpetaFtp)
{
    const QString ftp = carpetaFtp.isEmpty() ? QLatin1String(kCarpetaFtpTienda) : carpetaFtp;
    const QString ruta = QDir(carpetaPrograma).absoluteFilePath(QStringLiteral("Envio_TPV.ini"));
    if (QFileInfo::exists(ruta))
        throw scriptbd::ErrorScript(QStringLiteral("Ya existe %1").arg(ruta));
    const bool tienda = tipo == TipoSitio::Tienda;
    const QString intercambio = QDir::cleanPath(QDir(carpetaIntercambio).absolutePath());
    // NombreFicheroZIP is built on kCodigoTienda at both sites inside the exchange folder. Sending
    // by mail and FTP is off, and FechaUltimoEnvio starts at a fixed early value.
    const QList<std::pair<QString, QString>> conexion = {
        {"RutaBDV7", rutas.gestion},
        {"RutaBDHistorico", rutas.historico},
        {"CodigoTienda", QLatin1String(tienda ? kCodigoTienda : kCodigoCentral)},
        {"NombreTienda", tienda ? QStringLiteral("Tienda 0001") : QStringLiteral("Oficina central")},
        {"NombreFicheroZIP", intercambio + QStringLiteral("/Envio_TPV_") + QLatin1String(kCodigoTienda)},
        {"EMail", QString()},
        {"FTP_Usuario", QString()},
        {"FTP_Clave", QString()},
        {"FTP_Direccion", QString()},
        {"FTP_Carpeta", tienda ? ftp : QString()},
        {"Sufijo_Fecha", "1"},
        {"Enviar_Email", "0"},
        {"Enviar_FTP", "0"},
        {"TiempoComprobacion", "1"},
        {"FechaUltimoEnvio", "01/01/2000 00:00:01"},
    };
    QList<std::pair<QString, QString>> carpetas;
    if (!tienda)
        carpetas.append({QStringLiteral("Carpeta0"), ftp});
    const QList<std::pair<QString, QString>> bascula = {
        {"Generar_Fichero_CSV_DIBAL", "0"}, {"RutaFicheroCSVDIVBAL", intercambio},
        {"CampoDelimitador", ";"},          {"Tarifa", "00"},
        {"NombreTarifa", "Tarifa general"}, {"LineaInicioFichero", "1"},
    };
    // The folders are made only after the existence check. IniFile errors are rethrown as
    // ErrorScript with the same message.
    if (!QDir().mkpath(carpetaPrograma) || !QDir().mkpath(intercambio))
        throw scriptbd::ErrorScript(QStringLiteral("No se pudo crear la carpeta %1").arg(carpetaPrograma));
    try {
        ini::IniFile f(ruta);
        for (const auto& [clave, valor] : conexion + carpetas)
            f.writeString(QStringLiteral("Conexion"), clave, valor);
        for (const auto& [clave, valor] : bascula)
            f.writeString(QStringLiteral("Bascula_Dibal"), clave, valor);
        f.save();
    } catch (const ini::IniError& e) {
        throw scriptbd::ErrorScript(e.message());
    }
}

// Rewrites only FTP_Carpeta in the Conexion section. The file must already exist, as
// escribirEnvioTPV leaves it.
void escribirCarpetaFtp(const QString& carpetaPrograma, const QString& carpetaFtp)
{
    const QString ruta = QDir(carpetaPrograma).absoluteFilePath(QStringLiteral("Envio_TPV.ini"));
    if (!QFileInfo::exists(ruta))
        throw scriptbd::ErrorScript(QStringLiteral("No existe %1").arg(ruta));
    try {
        ini::IniFile f(ruta);
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("FTP_Carpeta"), carpetaFtp);
        f.save();
    } catch (const ini::IniError& e) {
        throw scriptbd::ErrorScript(e.message());
    }
}

} // namespace sitiodemo
