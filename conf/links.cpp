// The free-field link window: links CRM free fields of accounts to keys of the
// sample company's data, and on "Aplicar" puts the new links into the value map.
#include "conf.hpp"

#include "closing.hpp"
#include "pycall.hpp"

namespace conf {

using namespace pybind11::literals;

namespace {

py::object chooser_column(const char *title, py::object values, const char *key, bool events) {
    py::object g = mod("sg");
    py::list rows;
    rows.append(voz::row(g.attr("Text")(voz::tr(title))));
    rows.append(voz::row(g.attr("Listbox")(values, "key"_a = key, "size"_a = py::make_tuple(35, 15),
                                           "enable_events"_a = events)));
    return g.attr("Column")(rows);
}

py::object link_window(py::object self, py::object presentation) {
    py::object g = mod("sg");
    py::object keys = py::list(self.attr("jsoneinforma").attr("keys")());
    py::list layout;
    layout.append(voz::row(chooser_column("Seleccione Campo Forcemanager", self.attr("listalibre"), "-LIBRETEAM-",
                                          false),
                           g.attr("VSeparator")(),
                           chooser_column("Seleccione Campo disponible IA", keys, "-EI-", true)));
    layout.append(voz::row(g.attr("HSeparator")()));
    layout.append(voz::row(g.attr("Multiline")(presentation, "key"_a = "-RES-", "justification"_a = "center",
                                               "size"_a = py::make_tuple(78, 10))));
    layout.append(voz::row(g.attr("HSeparator")()));
    layout.append(voz::row(g.attr("Button")(voz::tr("Unir"), "key"_a = "-UNIR-", "expand_x"_a = true,
                                            "size"_a = py::make_tuple(10, 2))));
    layout.append(voz::row(g.attr("HSeparator")()));
    layout.append(voz::row(g.attr("Button")(voz::tr("Aplicar"), "key"_a = "-aplicar-", "expand_x"_a = false,
                                            "size"_a = py::make_tuple(15, 2)),
                           g.attr("Button")(voz::tr("Cancelar"), "key"_a = "-EXIT-", "expand_x"_a = false,
                                            "size"_a = py::make_tuple(10, 1))));
    return g.attr("Window")(voz::tr("Asignar Campos disponibles"), layout, "keep_on_top"_a = true,
                            "icon"_a = window_icon());
}

// The links text is read back with a literal evaluation and split at "|", the
// parser takes "%" for the start of an interpolation, and a line of config.ini
// ends at a line break; nothing in the text is escaped, so a part holding one
// of these, or any other control character, would not read back.
bool unwritable(Py_UCS4 c) {
    return c == '"' || c == '\\' || c == '|' || c == '%' || c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

py::object unwritable_part(py::handle description, py::handle type, py::handle key) {
    for (py::handle part : {description, type, key}) {
        py::str text = py::str(part);
        const Py_ssize_t length = PyUnicode_GetLength(text.ptr());
        for (Py_ssize_t at = 0; at < length; ++at) {
            if (unwritable(PyUnicode_ReadChar(text.ptr(), at))) return text;
        }
    }
    return py::none();
}

bool selected(py::handle values, const char *key) {
    // A Listbox delivers its selection as a list, so nothing chosen is an empty list, and the
    // caller may take item 0 only after this test.
    py::object chosen = values[py::str(key)];
    return !chosen.is_none() && py::len(chosen) > 0;
}

}  // namespace

py::object unircamposlibre(py::object self) {
    py::object g = mod("sg");
    py::object actualizo = py::str("");
    py::object presentation = py::str(self.attr("presentacioncamposlibre"));
    py::object window = link_window(self, presentation);
    voz::CloseOnError closing(window);
    py::object closed = g.attr("WIN_CLOSED");
    while (true) {
        py::tuple read = window.attr("read")();
        py::object event = read[0], values = read[1];
        if (values.is_none() || event.equal(closed) || voz::equals(event, "-EXIT-")) break;
        if (voz::equals(event, "-aplicar-")) {
            py::object cvariables = self.attr("cvariables");
            cvariables["camposlibres"] = voz::add(py::str(" "), actualizo, cvariables["camposlibres"], py::str(" "));
            break;
        }
        if (!voz::equals(event, "-UNIR-")) continue;
        if (!selected(values, "-EI-") || !selected(values, "-LIBRETEAM-")) {
            g.attr("popup_error")(voz::tr("Error"), voz::tr("Debe seleccionar una columna en cada tabla"),
                                  "keep_on_top"_a = true);
            continue;
        }
        py::object description = values[py::str("-LIBRETEAM-")][py::int_(0)];
        py::object key = values[py::str("-EI-")][py::int_(0)];
        py::object type = py::str(self.attr("libreForcemanager")[description][py::int_(1)]);
        py::object bad = unwritable_part(description, type, key);
        if (!bad.is_none()) {
            // The part as a literal: a control character shows as its escape.
            py::object refused = voz::tr("No se puede unir un campo con comillas, barra invertida, |, % o caracteres de control");
            g.attr("popup_error")(voz::tr("Error"), refused, py::repr(bad), "keep_on_top"_a = true);
            continue;
        }
        presentation = voz::add(presentation, description, py::str(" <-- NEW --> "), key, py::str("\n"));
        actualizo = voz::add(actualizo, py::str(" \""), description, py::str("|"), type, py::str("|"), key,
                             py::str("\", "));
        window[py::str("-RES-")].attr("update")(presentation);
        py::object listalibre = self.attr("listalibre");
        listalibre.attr("remove")(description);
        window[py::str("-LIBRETEAM-")].attr("update")("values"_a = listalibre);
    }
    window.attr("close")();
    return presentation;
}

}  // namespace conf
