// Class `splash`: the borderless start-up window with the application's name and
// a progress bar. It is drawn once and never serviced by a loop of its own; its
// owner moves the bar with `suma` between stretches of blocking work and removes
// it with `close`.
#include "libquillconfig.hpp"

#include "pycall.hpp"
#include "settings.hpp"

namespace libquillconfig {

using namespace pybind11::literals;

namespace {

const char *kMaker = "Orvan Telisk";
const char *kProgressKey = "-PROGRESS_BAR-";

// A column with no options holding one row of one element.
py::object one_text_column(py::object gui, py::object text) {
    py::list rows;
    rows.append(voz::row(text));
    return gui.attr("Column")(rows);
}

// The maker's lines under the bar; the notice ends with the company's web address,
// a setting of the deployment.
py::list maker_rows(py::object gui) {
    std::string copyright = std::string("\xC2\xA9 ") + kMaker + ". Todos los derechos reservados.";
    std::string notice_head = std::string("El uso de este programa est\xC3\xA1 sujeto a las condiciones de uso de ") +
                              kMaker + ", aceptadas durante la instalaci\xC3\xB3n, ";
    std::string notice_tail = "que puede consultar en la p\xC3\xA1gina web de la empresa: " +
                              voz::deployment_setting("VOZTRAMA_MAKER_URL");
    py::list rows;
    rows.append(voz::row(gui.attr("Text")(copyright, "text_color"_a = "white", "background_color"_a = "#272727",
                                      "font"_a = "Calibri 6")));
    rows.append(voz::row(gui.attr("Text")(notice_head, "text_color"_a = "white", "font"_a = "Calibri 6")));
    rows.append(voz::row(gui.attr("Text")(notice_tail, "text_color"_a = "white", "font"_a = "Calibri 6")));
    return rows;
}

void splash_init(py::object self, py::object cual) {
    py::object gui = mod("sg");
    py::object left = one_text_column(
        gui, gui.attr("Text")("Cargando...", "text_color"_a = "white", "font"_a = "Calibri 11"));
    py::object right = one_text_column(
        gui, gui.attr("Text")(kMaker, "text_color"_a = "white", "font"_a = "Calibri 11",
                              "size"_a = py::make_tuple(35, 1), "justification"_a = "right"));

    py::list layout;
    layout.append(voz::row(gui.attr("Text")(cual.attr("upper")(), "justification"_a = "center", "text_color"_a = "white",
                                        "background_color"_a = "#272727", "font"_a = "Calibri 20", "p"_a = 20,
                                        "auto_size_text"_a = true, "expand_x"_a = true)));
    layout.append(voz::row(gui.attr("HorizontalSeparator")()));
    layout.append(voz::row(left, right));
    layout.append(voz::row(gui.attr("ProgressBar")(100, "orientation"_a = "h", "size"_a = py::make_tuple(35, 20),
                                               "border_width"_a = 4, "key"_a = kProgressKey)));
    for (py::handle maker_row : maker_rows(gui)) layout.append(maker_row);

    py::object window = gui.attr("Window")("Window Title", layout, "margins"_a = py::make_tuple(30, 40),
                                           "no_titlebar"_a = true, "keep_on_top"_a = true);
    self.attr("window") = window;
    // Drawn now, without waiting for anything: the window has no controls.
    window.attr("read")(0);
}

void splash_suma(py::object self, py::object nactu) {
    self.attr("window")[py::str(kProgressKey)].attr("update")(nactu);
}

void splash_close(py::object self) { self.attr("window").attr("close")(); }

}  // namespace

void define_splash(py::module_ &m) {
    py::object cls = voz::make_class(m, "splash");
    voz::def_method(cls, "__init__", &splash_init, py::arg("cual"));
    voz::def_method(cls, "suma", &splash_suma, py::arg("nactu"));
    voz::def_method(cls, "close", &splash_close);
}

}  // namespace libquillconfig
