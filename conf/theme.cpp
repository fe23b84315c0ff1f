// The theme chooser: a click previews a theme for the whole process at once;
// "OK" stores a name that differs from the theme of the last load.
#include "conf.hpp"

#include "closing.hpp"
#include "inifile.hpp"
#include "pycall.hpp"

namespace conf {

using namespace pybind11::literals;

namespace {

py::object theme_window() {
    py::object g = mod("sg");
    py::list layout;
    layout.append(py::make_tuple(g.attr("Text")(voz::tr("Lista Aspecto disponible"))));
    layout.append(py::make_tuple(g.attr("Text")(voz::tr("Seleccione para ventana Ejemplo"))));
    layout.append(py::make_tuple(g.attr("Listbox")("values"_a = g.attr("theme_list")(), "size"_a = py::make_tuple(20, 12),
                                                   "key"_a = "-LIST-", "enable_events"_a = true)));
    layout.append(py::make_tuple(g.attr("Button")("OK", "key"_a = "-ok-"), g.attr("Button")("Salir", "key"_a = "-S-")));
    return g.attr("Window")(voz::tr("Configura Aspecto"), layout, "icon"_a = g.attr("ICON_BUY_ME_A_COFFEE"),
                            "keep_on_top"_a = true);
}

}  // namespace

// The name selected when the window ends, or None when none was.
py::object tema(py::object self) {
    py::object g = mod("sg");
    py::object window = theme_window();
    voz::CloseOnError closing(window);
    py::object name = py::none();
    while (true) {
        py::tuple read = window.attr("read")();
        py::object event = read[0], values = read[1];
        // A closed window may deliver no values: the last selection read stands.
        if (!values.is_none()) {
            py::object chosen = values[py::str("-LIST-")];
            name = (!chosen.is_none() && py::len(chosen) > 0) ? py::object(chosen[py::int_(0)]) : py::none();
        }
        if (event.is_none() || voz::equals(event, "-S-")) break;
        if (voz::equals(event, "-ok-")) {
            if (!name.is_none() && !name.equal(self.attr("cvariables")["tema"])) {
                py::object parser = self.attr("configparser");
                parser.attr("set")("windows", "tema", name);
                voz::write_ini(parser, self.attr("ficheroini"), py::str("utf-8"));
                g.attr("theme")(name);
            }
            break;
        }
        if (name.is_none()) continue;
        g.attr("theme")(name);
        g.attr("popup_auto_close")(py::str("Este tema es  {}").attr("format")(name), "keep_on_top"_a = true);
    }
    window.attr("close")();
    return name;
}

}  // namespace conf
