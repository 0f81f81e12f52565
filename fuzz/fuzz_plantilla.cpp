// links: tramexa_report tramexa_data
// libFuzzer target for the listing templates: any bytes either parse as a template or are refused
// with its error; a parsed one fills from a small dataset (fields, sums, counts, display formats
// of the template's own) or names the field it lacks, and a value never adds markup.
#include "platform/data/ClientDataSet.h"
#include "platform/report/ReportTemplate.h"
#include <QDate>
#include <cstdint>
#include <cstdlib>

namespace {

data::ClientDataSet& datos()
{
    static data::ClientDataSet* cds = [] {
        using data::FieldType;
        data::Packet p;
        p.fields = {{"CODIGO", FieldType::String, 20}, {"PRECIO", FieldType::Float},
                    {"UDS", FieldType::Integer},       {"ALTA", FieldType::DateTime},
                    {"DIA", FieldType::Date},          {"NOTAS", FieldType::Memo}};
        p.rows.push_back({QStringLiteral("A-1"), 1234.5, 3, QDateTime(QDate(2026, 12, 16), QTime(10, 5)),
                          QDate(2026, 1, 2), QStringLiteral("línea")});
        p.rows.push_back({QStringLiteral("B-2"), -0.005, -7, QVariant(), QVariant(), QVariant()});
        auto* c = new data::ClientDataSet;
        c->loadFromPacket(std::move(p));
        return c;
    }();
    return *cds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const QByteArray bytes(reinterpret_cast<const char*>(d), qsizetype(n));
    report::Template t;
    try {
        t = report::Template::parse(bytes);
    } catch (const report::TemplateError&) {
        return 0;
    }
    const QString marca = QStringLiteral("<i>\x1f</i>");
    const QHash<QString, QString> valores{{QStringLiteral("TIENDA"), marca}};
    const bool enLaPlantilla = QString::fromUtf8(bytes).contains(marca);
    for (const data::DataSet* ds :
         {static_cast<const data::DataSet*>(&datos()), (const data::DataSet*)nullptr}) {
        try {
            if (t.fill(ds, valores).contains(marca) && !enLaPlantilla)
                std::abort();
        } catch (const report::TemplateError&) {
        }
    }
    return 0;
}
