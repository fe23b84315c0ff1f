// The company page: the label and value of every data cell, the page's address,
// then the normalised keys that the rest of the system reads.
#include "firmscout.hpp"

#include "closing.hpp"
#include "pycall.hpp"

namespace firmscout {

using namespace pybind11::literals;

namespace {

py::str text(const char *utf8) { return py::str(utf8); }

// The page's label `label`, or nullptr-like None when no cell carries it.
py::object label(const py::dict &datos, const char *name) {
    return datos.attr("get")(text(name));
}

py::object upper_or_empty(py::object value) { return value.is_none() ? text("") : value.attr("upper")(); }

py::object or_empty(py::object value) { return value.is_none() ? text("") : value; }

// "label# value" for every cell of the data block, in document order. The label
// is the node right before the cell; one that is an element fails the join (TypeError).
py::list cell_lines(py::object block) {
    py::list lines;
    for (py::handle cell : block.attr("find_all")("class_"_a = "td-datos-externos")) {
        py::object before = cell.attr("previous");
        lines.append(voz::add(before, text("# "), cell.attr("text")));
    }
    return lines;
}

// The label and value of every data cell of the fetched page, and the page's
// address under "webeinform"; an empty dict when the page has no data block.
// The page is closed once read, and also when reading it fails.
py::dict page_data(py::object page, py::object address) {
    voz::CloseOnError closing(page);
    // The page's text as the session decoded it (the page's own encoding, a
    // stray byte replaced): from the bytes, one bad byte would make Beautiful
    // Soup take the whole page for another encoding.
    py::object soup = mod("BeautifulSoup")(page.attr("html").attr("html"), "lxml");
    py::object block = soup.attr("find")("div", "id"_a = "content-inner");
    if (block.is_none()) {
        page.attr("close")();
        return py::dict();
    }
    py::list pairs;
    for (py::handle line : cell_lines(block)) pairs.append(line.attr("split")(text("# ")));
    // dict() keeps a repeated label at its first place with its last value, and
    // refuses a line that does not split in two (ValueError).
    py::dict datos = voz::builtin("dict")(pairs);
    datos["webeinform"] = address;
    page.attr("close")();
    return datos;
}

// Cuts `direccion` before the first place of `needle` in `haystack`, if any.
py::object cut_before(py::object direccion, py::object haystack, py::object needle) {
    py::ssize_t at = haystack.attr("find")(needle).cast<py::ssize_t>();
    if (at < 0) return direccion;
    return direccion[py::slice(0, at, 1)];
}

}  // namespace

py::dict read_company(py::object address, py::object slug) {
    py::object page = mod("get_request")(address, "render"_a = false);
    if (page.is_none()) return py::dict();
    py::dict datos = page_data(page, address);
    if (datos.empty()) return datos;

    py::object razon = label(datos, "Razón Social");
    py::object domicilio = label(datos, "Domicilio Social");
    datos[text("Razón Social")] = razon.is_none() ? slug : razon;
    datos[text("Poblacion")] = upper_or_empty(label(datos, "Localidad"));
    datos[text("Provincia")] = upper_or_empty(label(datos, "Provincia"));
    datos[text("Codpost")] = or_empty(label(datos, "Código postal"));
    datos[text("Cif")] = or_empty(label(datos, "CIF"));
    datos[text("Email")] = or_empty(label(datos, "Email"));
    datos[text("Pais")] = text("España");
    // The street part: the first seven characters are the country's, fifty at most remain.
    py::object direccion = domicilio.is_none() ? py::object(text("")) : domicilio[py::slice(7, 57, 1)];

    if (voz::truthy(direccion)) {
        py::object poblacion = datos[text("Poblacion")];
        py::object pais = domicilio[py::slice(0, 6, 1)].attr("lower")();
        if (pais.not_equal(text("españa"))) {
            direccion = cut_before(direccion, direccion, poblacion);
            datos[text("Pais")] = text("");
        } else {
            direccion = cut_before(direccion, direccion.attr("lower")(),
                                   voz::add(text(", "), poblacion.attr("lower")()));
        }
    }
    datos[text("Direccion")] = direccion;
    return datos;
}

}  // namespace firmscout
