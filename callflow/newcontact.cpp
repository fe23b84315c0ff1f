// The new contact window: three search buttons, the contact and company
// fields, the e-mail check, and "OK", which registers the caller.
#include "callflow.hpp"

#include "closing.hpp"
#include "pycall.hpp"
#include "switches.hpp"

namespace callflow {

using namespace pybind11::literals;

namespace {

const char *kEmailPattern = "(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]+$)";

// A picture of the bundle's `img` folder, asked for afresh for every picture.
py::object picture(const char *file) {
    py::object folder = mod("conf").attr("foldimg")("img");
    py::object sep = py::module_::import("os").attr("sep");
    return voz::add(folder, sep, py::str(file));
}

py::list layout(py::handle telefono) {
    py::object sg = mod("sg");
    py::object infoin = mod("InfoIn");
    py::object button = sg.attr("Button");
    py::object text = sg.attr("Text");

    py::list contacto = voz::row(infoin(voz::tr("Nombre:"), "-Nombre-"), infoin(voz::tr("Apellidos:"), "-Apellidos-"),
                                 infoin(voz::tr("Email:"), "-Email-", true));
    py::list empresa = voz::row(infoin(voz::tr("Empresa:"), "-Empresa-"));
    py::object background = sg.attr("theme_background_color")();
    py::object background2 = sg.attr("theme_background_color")();

    return voz::row(
        voz::row(text(voz::tr("PULSE Redes Busqueda adicional"), "font"_a = "Any 20")),
        voz::row(button("key"_a = "linkedin-redes-", "image_filename"_a = picture("linkedin.png")),
                 button("key"_a = "Google-redes-", "image_filename"_a = picture("google.png")),
                 button("key"_a = "Wh-redes-", "image_filename"_a = picture("whatsapp.png"))),
        voz::row(text(voz::add(voz::tr("Telefono "), telefono, voz::tr(" no encontrado")), "font"_a = "Any 20")),
        voz::row(sg.attr("Frame")(voz::tr("CONTACTO"), contacto, "font"_a = "Any 10")),
        voz::row(sg.attr("Frame")(voz::tr("EMPRESA VINCULADA"), empresa, "font"_a = "Any 10")),
        voz::row(button(voz::tr("Cancelar"), "key"_a = "Cancelar"), text("   "),
                 button(voz::tr("OK"), "font"_a = "Any 20", "expand_x"_a = 10),
                 text(voz::tr("Nuevo REGISTRO usando IA")),
                 button("", "key"_a = "-TOGGLE-GRAPHIC-", "image_data"_a = voz::toggle_btn_on(),
                        "button_color"_a = py::make_tuple(background, background2), "border_width"_a = 0)));
}

bool accepted(py::handle text) { return voz::truthy(mod("validatemail")(text)); }

// Blue once the address is accepted; orange for a longer text that is not;
// a short text keeps whatever colour the field has.
void colour_email(py::handle window, py::handle email) {
    py::object field = window[py::str("-Email-")];
    if (accepted(email))
        field.attr("update")("background_color"_a = "Blue");
    else if (py::len(email) > 5)
        field.attr("update")("background_color"_a = "orange");
}

}  // namespace

py::object validatemail(py::object text) {
    py::object found = mod("re").attr("match")(kEmailPattern, text);
    if (found.is_none()) return py::bool_(false);
    // "$" also accepts a final line break: the whole text must be the match.
    return py::bool_(found.attr("group")().equal(text));
}

py::object infoin(py::object text, py::object key, py::object enable_events) {
    py::object sg = mod("sg");
    py::list made;
    made.append(sg.attr("Text")(text, "size"_a = py::make_tuple(0, 0), "justification"_a = "r", "font"_a = "Any 14",
                                "expand_x"_a = 10));
    // The key is also the name under which window.read() hands back the typed text. With events
    // enabled, each edit makes read() return.
    made.append(sg.attr("Input")("key"_a = key, "size"_a = py::make_tuple(50, 0), "enable_events"_a = enable_events));
    return made;
}

py::object alta(py::object self, py::object telefono) {
    py::object sg = mod("sg");
    py::list rows = layout(telefono);
    py::object cvariables = self.attr("variable").attr("cvariables");
    py::object window = sg.attr("Window")(voz::tr("Alta nuevo contacto / empresa"), rows,
                                          "icon"_a = picture("hola.ico"), "force_toplevel"_a = true,
                                          "auto_close"_a = cvariables[py::str("autocierre")],
                                          "auto_close_duration"_a = cvariables[py::str("autocierre_tiempo")]);
    // A failing search or registration must not leave the form on screen
    // under the next caller's window.
    voz::CloseOnError closing(window);
    // The switch beside "Nuevo REGISTRO usando IA" decides whether the new
    // account is looked up in the directory: a user who turns it off gets no lookup.
    bool switch_on = true;
    while (true) {
        py::tuple read = window.attr("read")();
        py::object event = read[0];
        py::object values = read[1];
        if (event.is_none() || voz::equals(event, "Cancelar")) break;
        if (voz::text_ends_with(event, "-redes-")) {
            mod("blink")(values, telefono);
        } else if (voz::equals(event, "-TOGGLE-GRAPHIC-")) {
            switch_on = !switch_on;
            window[py::str("-TOGGLE-GRAPHIC-")].attr("update")(
                "image_data"_a = switch_on ? voz::toggle_btn_on() : voz::toggle_btn_off());
        } else if (voz::equals(event, "-Email-")) {
            colour_email(window, values[py::str("-Email-")]);
        } else if (voz::equals(event, "OK")) {
            py::object email = values[py::str("-Email-")];
            if (!accepted(email) && py::len(email) > 1) {
                sg.attr("Popup")(voz::tr("Revise campo email"), "title"_a = voz::tr("ERROR"), "font"_a = "Any 15");
                continue;
            }
            mod("altateam")(values, telefono, py::bool_(switch_on), self);
            break;
        }
    }
    window.attr("close")();
    return py::none();
}

}  // namespace callflow
