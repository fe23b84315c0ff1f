// Account and contact creation for a caller the CRM does not know, with the
// company directory's data, a comment listing them and the linked free fields.
#include "callflow.hpp"

#include "pycall.hpp"
#include "settings.hpp"

namespace callflow {

using namespace pybind11::literals;

namespace {

py::object entry(py::handle valores, const char *key) { return valores[py::str(key)]; }

// The e-mail is sent only when it holds a dot.
void add_email(py::dict &body, py::handle email) {
    if (voz::contains(email, py::str("."))) body["email"] = email;
}

// The chat link stored as the account's website. A number written with "+" or
// "00" before its country code keeps that code alone, as digits; a national
// number gets Spain's "34" before it.
py::object website(py::handle telefono) {
    py::object number = without_blanks(telefono);
    py::str base(voz::deployment_setting("VOZTRAMA_WEBSITE_CHAT_URL") + "/");
    py::object re = mod("re");
    py::object international = re.attr("fullmatch")(R"((?:\+|00)(.*))", number, re.attr("DOTALL"));
    if (international.is_none()) return voz::add(base, py::str("34"), number);
    return voz::add(base, re.attr("sub")("[^0-9]", "", international.attr("group")(1)));
}

py::dict account_body(py::handle cempre, py::handle telefono, py::handle email) {
    py::dict body;
    body["name"] = cempre;
    body["website"] = website(telefono);
    body["phone"] = telefono;
    body["salesRepId1"] = "1";
    add_email(body, email);
    return body;
}

py::dict contact_body(py::handle valores, py::handle cempre, py::handle telefono, py::handle account) {
    py::object apellidos = entry(valores, "-Apellidos-");
    py::dict body;
    body["firstName"] = entry(valores, "-Nombre-");
    body["lastName"] = voz::truthy(apellidos) ? apellidos : py::reinterpret_borrow<py::object>(cempre);
    body["phone1"] = telefono;
    body["marketingCommunications"] = true;
    body["accountId"] = account[py::str("id")];
    add_email(body, entry(valores, "-Email-"));
    return body;
}

// A text of the directory as plain text of one list line: its line breaks
// become blanks, so it cannot leave its item, and every character that HTML or
// Markdown reads as markup is escaped (`specials`: the characters Markdown lets a
// backslash escape; it drops that backslash, so ordinary texts come out as they stood).
py::object as_text(py::handle text, py::handle specials) {
    py::object line = py::str(" ").attr("join")(py::str(text).attr("splitlines")());
    line = py::module_::import("html").attr("escape")(line, "quote"_a = false);
    py::list out;
    for (py::handle ch : line) {
        if (voz::contains(specials, ch)) out.append(py::str("\\"));
        out.append(ch);
    }
    return py::str("").attr("join")(out);
}

// "- **key:** value" lines, one per pair, in the dictionary's own order. The
// directory is a public site: its keys and values reach the CRM's comment as
// text only, whatever HTML or Markdown they hold.
py::object company_list(py::handle datos, py::handle markdown) {
    py::object specials = markdown.attr("Markdown")().attr("ESCAPED_CHARS");
    py::list lines;
    for (auto item : py::reinterpret_borrow<py::dict>(datos))
        lines.append(py::str("- **{}:** {}\n").format(as_text(item.first, specials), as_text(item.second, specials)));
    return py::str("").attr("join")(lines);
}

py::object field(py::handle datos, const char *key) { return datos[py::str(key)]; }

// The value of an "integer" free field; a text that is no whole number is
// reported and sent as the empty text.
py::object whole_number(py::handle value, py::handle key) {
    try {
        return voz::builtin("int")(value);
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_ValueError)) throw;
        mod("sg").attr("popup_error")(voz::add(voz::tr("ERROR campo libre "), key), e.value());
        return py::str("");
    }
}

void add_free_fields(py::dict &body, py::handle datos, py::handle self) {
    py::object links = self.attr("variable").attr("cvariables")[py::str("camposlibres")];
    if (py::len(links) <= 1 || !voz::truthy(links.attr("strip")(" "))) return;
    for (py::handle link : mod("ast").attr("literal_eval")(links)) {
        py::object parts = link.attr("split")("|");
        py::object description = parts.attr("__getitem__")(0);
        py::object type = parts.attr("__getitem__")(1);
        py::object key = parts.attr("__getitem__")(2);
        if (!voz::contains(datos, key)) continue;
        py::object value = datos[key];
        if (voz::equals(type, "integer")) value = whole_number(value, key);
        body[voz::add(py::str("Z_"), description)] = value;
    }
}

// Writes the directory's data into the new account; nothing when the company
// was not found or the user closed the directory's choice window.
void enrich(py::handle cempre, py::handle account, py::handle self) {
    py::object datos = mod("firmscout").attr("firmscout")(cempre);
    if (!voz::truthy(datos)) return;
    py::object markdown = py::module_::import("markdown");
    py::dict body;
    body["name"] = field(datos, "Razón Social");
    body["comment"] = markdown.attr("markdown")(company_list(datos, markdown));
    body["address1"] = field(datos, "Direccion");
    body["postcode"] = field(datos, "Codpost");
    body["city"] = field(datos, "Poblacion");
    body["country"] = "ES";
    body["vatNumber"] = field(datos, "Cif");
    body["email"] = field(datos, "Email");
    add_free_fields(body, datos, self);
    crm(self).attr("update")("accounts", "account_id"_a = account[py::str("id")], "data"_a = body);
}

void open_record(py::handle self, const char *page, py::handle record) {
    open_tab(voz::add(crm(self).attr("web"), py::str(page), py::str(record[py::str("id")])), true);
}

}  // namespace

py::object altateam(py::object valores, py::object telefono, py::object leinforma, py::object self) {
    bool informa = voz::truthy(leinforma);
    // Without a company the caller's own name stands for it, and there is
    // nothing to look up in the directory.
    if (py::len(entry(valores, "-Empresa-")) == 0) {
        valores[py::str("-Empresa-")] =
            voz::add(entry(valores, "-Nombre-"), py::str(" "), entry(valores, "-Apellidos-"));
        informa = false;
    }
    py::object cempre = entry(valores, "-Empresa-");

    py::object account = crm(self).attr("nuevo")("accounts", account_body(cempre, telefono, entry(valores, "-Email-")));
    if (account.is_none()) return py::make_tuple(py::none(), py::none());

    bool with_contact = voz::truthy(entry(valores, "-Nombre-"));
    py::object contact = py::none();
    if (with_contact) {
        contact = crm(self).attr("nuevo")("contacts", contact_body(valores, cempre, telefono, account));
        if (contact.is_none()) return py::make_tuple(py::none(), py::none());
    }

    if (informa) enrich(cempre, account, self);

    open_record(self, "companies/", account);
    if (with_contact) open_record(self, "contacts/", contact);
    return py::make_tuple(account, contact);
}

}  // namespace callflow
