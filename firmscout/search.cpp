// The company search: the activity page of the name, its profile links, the
// matching of their names against the search words, and the choice window when
// more than one is left. Case and lengths are the interpreter's (str.upper, len).
#include "firmscout.hpp"

#include "closing.hpp"
#include "pycall.hpp"
#include "settings.hpp"

#include <algorithm>

namespace firmscout {

using namespace pybind11::literals;

namespace {

const char *kDoc =
    "Busca una empresa por su nombre en el directorio de empresas y lee su ficha.\n"
    "Si varias empresas encajan, deja elegir una en una ventana.\n"
    ":param que: lo que busco\n"
    ":return: {} diccionario";

// The slug as one path segment of the activity page's address. Only what would
// end the segment or change its meaning is escaped: "/", "?", "#", "%" and
// control characters; every other character goes as the name gives it.
py::object path_segment(py::handle slug) {
    py::object quote = py::module_::import("urllib.parse").attr("quote");
    py::object category = py::module_::import("unicodedata").attr("category");
    py::list out;
    for (py::handle ch : slug) {
        bool escape = voz::contains(py::str("/?#%"), ch) || voz::equals(category(ch), "Cc");
        out.append(escape ? quote(ch, "safe"_a = "") : py::reinterpret_borrow<py::object>(ch));
    }
    return py::str("").attr("join")(out);
}

// A slug of dots alone is a dot segment in any spelling ("%2E" reads as a dot
// too): the address would name another page of the directory.
bool only_dots(py::handle slug) {
    return voz::truthy(slug) && !voz::truthy(slug.attr("strip")("."));
}

// The accepted profile links of an activity page, in page order.
struct Links {
    py::list cuallink;    // the company pages' addresses
    py::list nombrelink;  // the companies' names, upper-cased
    py::ssize_t totalanchonombre = 0;
};

// Every anchor whose title holds "Ver perfil": its href and its own text,
// upper-cased. A missing href or text fails here, before any window.
py::list profile_links(py::object page) {
    py::list found;
    for (py::handle anchor : page.attr("html").attr("find")("a")) {
        py::object attrs = anchor.attr("attrs");
        py::object title = attrs.attr("get")("title");
        if (!voz::truthy(title) || !voz::contains(title, py::str("Ver perfil"))) continue;
        py::object href = attrs[py::str("href")];
        py::object name = anchor.attr("element").attr("text").attr("upper")();
        found.append(py::make_tuple(href, name));
    }
    return found;
}

// A name is accepted when it holds at least as many search words as were given;
// a word that the name repeats counts each time.
Links match(py::list candidates, py::list palabras, py::ssize_t debecumplir) {
    Links links;
    for (py::handle candidate : candidates) {
        py::object href = candidate[py::int_(0)];
        py::object name = candidate[py::int_(1)];
        py::ssize_t cumple = 0;
        for (py::handle word : name.attr("split")())
            if (voz::contains(palabras, word)) ++cumple;
        if (cumple < debecumplir) continue;
        links.totalanchonombre = std::max(links.totalanchonombre, static_cast<py::ssize_t>(py::len(name)));
        links.cuallink.append(href);
        links.nombrelink.append(name);
    }
    return links;
}

// The address of the first row that carries `name`: rows with equal names share it.
py::object address_of(const Links &links, py::handle name) {
    return links.cuallink[links.nombrelink.attr("index")(name)];
}

void refuse_choice(py::object sg) {
    // auto_close_duration is given but not auto_close: it waits for the user.
    sg.attr("popup_error")("Solo se permite elegir un Registro por telefono", "keep_on_top"_a = true,
                           "auto_close_duration"_a = 2);
}

// The choice window: the chosen page's address, or None when the user closes it.
py::object choose(const Links &links) {
    py::object sg = mod("sg");
    const auto rows = static_cast<py::ssize_t>(py::len(links.nombrelink));
    py::list listbox_row;
    listbox_row.append(sg.attr("Listbox")(
        "values"_a = links.nombrelink, "size"_a = py::make_tuple(links.totalanchonombre + 10, rows + 3),
        "font"_a = "Mambo 10", "select_mode"_a = sg.attr("LISTBOX_SELECT_MODE_MULTIPLE"),
        "key"_a = "-LISTBOX-", "enable_events"_a = false));
    py::list button_row;
    button_row.append(sg.attr("Button")("Abrir web informacion", "key"_a = "verwer",
                                        "size"_a = py::make_tuple(10, 3)));
    py::list column;
    column.append(button_row);
    listbox_row.append(sg.attr("Column")(column));
    py::list export_row;
    export_row.append(sg.attr("Button")("USAR DATOS EINFORMA", "font"_a = "Mambo 10", "key"_a = "-exportar-",
                                        "expand_x"_a = 10));
    py::list status_row;
    status_row.append(sg.attr("StatusBar")("", "size"_a = py::make_tuple(30, 1), "key"_a = "-STATUS-"));
    py::list layout;
    layout.append(listbox_row);
    layout.append(export_row);
    layout.append(status_row);

    py::object window = sg.attr("Window")("Empresa eInforma", layout, "finalize"_a = true,
                                          "keep_on_top"_a = true);
    voz::CloseOnError closing(window);
    while (true) {
        py::tuple read = window.attr("read")();
        py::object event = read[0];
        if (event.is_none() || event.equal(mod("sg").attr("WIN_CLOSED"))) {
            window.attr("close")();
            return py::none();
        }
        py::object values = read[1];
        if (voz::equals(event, "verwer")) {
            for (py::handle name : values[py::str("-LISTBOX-")])
                voz::browser_open(mod("webbrowser"), address_of(links, name), 2, true);
        } else if (voz::equals(event, "-exportar-")) {
            py::object chosen = values[py::str("-LISTBOX-")];
            // With none chosen there is nothing to go on with: ask again, as for two.
            if (py::len(chosen) != 1) {
                refuse_choice(mod("sg"));
                continue;
            }
            py::object address = address_of(links, chosen[py::int_(0)]);
            window.attr("close")();
            return address;
        }
    }
}

py::object lookup(py::object que) {
    py::list palabras = que.attr("upper")().attr("split")();
    const auto debecumplir = static_cast<py::ssize_t>(py::len(palabras));
    py::object slug = que.attr("replace")(" ", "-").attr("strip")().attr("upper")();

    // No page of the directory can be asked for such a name: nothing is found.
    if (only_dots(slug)) return py::dict();
    py::object address = voz::add(py::str(voz::deployment_setting("VOZTRAMA_DIRECTORY_URL") + "/Actividad/"),
                                  path_segment(slug), py::str("/"));
    py::object page = mod("get_request")(address, "render"_a = false);
    if (page.is_none()) return py::dict();

    py::list candidates;
    {
        voz::CloseOnError closing(page);
        candidates = profile_links(page);
    }
    Links links = match(candidates, palabras, debecumplir);
    page.attr("close")();

    const size_t accepted = py::len(links.cuallink);
    if (accepted == 0) return py::dict();
    py::object chosen = accepted == 1 ? py::object(links.cuallink[0]) : choose(links);
    if (chosen.is_none()) return py::dict();
    return read_company(chosen, slug);
}

}  // namespace

void define_search(py::module_ &m) { m.def("firmscout", &lookup, py::arg("que"), kDoc); }

}  // namespace firmscout
