// GMime first: glib uses "signals" as a name, which Qt defines as a macro.
#include <gmime/gmime.h>
#include "platform/net/MensajeMime.h"
#include <QTimeZone>
#include <mutex>

namespace net {

namespace {

// g_mime_init runs once per process, however many threads call analizarMensaje; analizarMensaje
// calls this before any other GMime use.
void iniciarGMime()
{
    static std::once_flag una;
    std::call_once(una, [] { g_mime_init(); });
}

QString texto(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Empty when the message has no address of that type. Otherwise the whole list in GMime's string
// form, with encode set to FALSE, copied into a QString before the C string is freed.
QString lista(GMimeMessage* m, GMimeAddressType tipo)
{
    InternetAddressList* l = g_mime_message_get_addresses(m, tipo);
    if (!l || internet_address_list_length(l) == 0)
        return {};
    char* s = internet_address_list_to_string(l, nullptr, FALSE);
    const QString r = texto(s);
    g_free(s);
    return r;
}

// Writes the part's content into a memory stream; the header's decoded content is what the data
// wrapper writes. The length is taken from the byte array, so NUL bytes survive.
QByteArray contenido(GMimePart* parte)
{
    GMimeDataWrapper* w = g_mime_part_get_content(parte);
    if (!w)
        return {};
    GMimeStream* s = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(w, s);
    GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(s));
    // The bytes are copied before the stream is released, because the byte array belongs to the
    // stream.
    QByteArray r(reinterpret_cast<const char*>(b->data), qsizetype(b->len));
    g_object_unref(s);
    return r;
}

// Callback state for g_mime_message_foreach. It appends leaf parts to the message's list in the
// order the walk reaches them.
struct Recoger {
    QList<ParteRecibida>* partes;
    static void visitar(GMimeObject*, GMimeObject* parte, gpointer u)
    {
        auto* self = static_cast<Recoger*>(u);
        // Multipart containers add nothing themselves; only the parts the walk visits inside them
        // are kept.
        if (GMIME_IS_MULTIPART(parte))
            return;
        ParteRecibida p;
        GMimeContentType* ct = g_mime_object_get_content_type(parte);
        if (ct) {
            char* mt = g_mime_content_type_get_mime_type(ct);
            p.tipoContenido = texto(mt).toLower();
            g_free(mt);
        }
        // An embedded message becomes one attachment named after its subject plus ".eml", so the
        // subject "Factura" gives "Factura.eml". Without an inner message the name is
        // "mensaje.eml" and the data stays empty.
        if (GMIME_IS_MESSAGE_PART(parte)) {
            p.adjunto = true;
            GMimeMessage* dentro = g_mime_message_part_get_message(GMIME_MESSAGE_PART(parte));
            p.nombreFichero = dentro ? texto(g_mime_message_get_subject(dentro)) + QStringLiteral(".eml")
                                     : QStringLiteral("mensaje.eml");
            if (dentro) {
                // Through a stream, with its length: a binary part may hold NUL bytes.
                GMimeStream* s = g_mime_stream_mem_new();
                g_mime_object_write_to_stream(GMIME_OBJECT(dentro), nullptr, s);
                GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(s));
                p.datos = QByteArray(reinterpret_cast<const char*>(b->data), qsizetype(b->len));
                g_object_unref(s);
            }
            self->partes->append(p);
            return;
        }
        // Anything that is neither an embedded message nor a leaf part is skipped.
        if (!GMIME_IS_PART(parte))
            return;
        GMimePart* gp = GMIME_PART(parte);
        p.nombreFichero = texto(g_mime_part_get_filename(gp));
        // A file name alone makes the part an attachment, even when it is not marked as one.
        p.adjunto = g_mime_part_is_attachment(gp) || !p.nombreFichero.isEmpty();
        // Only inline text parts fill texto. Their datos then hold the UTF-8 of the normalised
        // text, not the bytes as received.
        if (GMIME_IS_TEXT_PART(parte) && !p.adjunto) {
            char* t = g_mime_text_part_get_text(GMIME_TEXT_PART(parte));
            // One line break form whatever the transport did to it.
            p.texto = texto(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            g_free(t);
            p.datos = p.texto.toUtf8();
        } else {
            p.datos = contenido(gp);
        }
        self->partes->append(p);
    }
};

// X-Priority is decided by its first character: "2 (High)" gives Alta, and "0" or a non-digit such
// as "x" converts to 0 and gives Desconocida. Importance is read only when X-Priority is empty or
// absent, and neither header gives Normal.
Prioridad prioridadDe(const QString& xPrioridad, const QString& importancia)
{
    const QString x = xPrioridad.trimmed();
    if (!x.isEmpty()) {
        switch (x.left(1).toInt()) {
        case 1:
            return Prioridad::LaMasAlta;
        case 2:
            return Prioridad::Alta;
        case 3:
            return Prioridad::Normal;
        case 4:
            return Prioridad::Baja;
        case 5:
            return Prioridad::LaMasBaja;
        default:
            return Prioridad::Desconocida;
        }
    }
    const QString i = importancia.trimmed().toLower();
    if (i == QLatin1String("high"))
        return Prioridad::Alta;
    if (i == QLatin1String("low"))
        return Prioridad::Baja;
    return Prioridad::Normal;
}

} // namespace

// Linear scan over the headers in message order; the first name match wins and a missing header
// gives an empty string.
QString MensajeRecibido::cabecera(const QString& nombre) const
{
    for (const auto& c : cabeceras)
        if (c.first.compare(nombre, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

MensajeRecibido analizarMensaje(const QByteArray& bruto)
{
    iniciarGMime();
    MensajeRecibido r;
    GMimeStream* s = g_mime_stream_mem_new_with_buffer(bruto.constData(), size_t(bruto.size()));
    // The parser keeps its own reference to the stream, so dropping ours here leaves the stream
    // alive until the parser is released.
    GMimeParser* p = g_mime_parser_new_with_stream(s);
    g_object_unref(s);
    GMimeMessage* m = g_mime_parser_construct_message(p, nullptr);
    g_object_unref(p);
    // Input that does not parse gives a default MensajeRecibido: empty fields, an invalid date,
    // Normal priority and no parts.
    if (!m)
        return r;
    r.de = lista(m, GMIME_ADDRESS_TYPE_FROM);
    r.para = lista(m, GMIME_ADDRESS_TYPE_TO);
    r.cc = lista(m, GMIME_ADDRESS_TYPE_CC);
    r.responderA = lista(m, GMIME_ADDRESS_TYPE_REPLY_TO);
    r.asunto = texto(g_mime_message_get_subject(m));
    r.idMensaje = texto(g_mime_message_get_message_id(m));
    // The date keeps the sender's own offset. The GLib offset is in microseconds, so +02:00 is
    // 7200000000, divided by G_TIME_SPAN_SECOND to give 7200 seconds.
    if (GDateTime* f = g_mime_message_get_date(m)) {
        r.fecha = QDateTime::fromSecsSinceEpoch(
            g_date_time_to_unix(f), QTimeZone(g_date_time_get_utc_offset(f) / G_TIME_SPAN_SECOND));
    }
    // Every header is kept, in order and with duplicates. The named fields below take only the
    // first of each through cabecera.
    GMimeHeaderList* hl = g_mime_object_get_header_list(GMIME_OBJECT(m));
    const int n = g_mime_header_list_get_count(hl);
    for (int i = 0; i < n; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(hl, i);
        const char* nombre = g_mime_header_get_name(h);
        const char* valor = g_mime_header_get_value(h);
        r.cabeceras.append({texto(nombre), texto(valor)});
    }
    r.organizacion = r.cabecera(QStringLiteral("Organization"));
    r.acuse = r.cabecera(QStringLiteral("Disposition-Notification-To"));
    r.prioridad = prioridadDe(r.cabecera(QStringLiteral("X-Priority")),
                              r.cabecera(QStringLiteral("Importance")));
    Recoger rec{&r.partes};
    // The walk copies every part's data into r.partes, so the message can be released right after
    // it.
    g_mime_message_foreach(m, &Recoger::visitar, &rec);
    g_object_unref(m);
    return r;
}

} // namespace net
