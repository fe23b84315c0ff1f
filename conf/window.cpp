// The settings window: the free-field preparation, the first-run guide, the
// window's layout and its event loop with the save on "Ok".
#include "conf.hpp"

#include "closing.hpp"
#include "inifile.hpp"
#include "pycall.hpp"
#include "secret.hpp"
#include "settings.hpp"
#include "switches.hpp"

#include <exception>
#include <string>

namespace conf {

using namespace pybind11::literals;

namespace {

const char *kSample = "TALV TECNOLOGIA";
// The buttons appear in this order. Each code is both the name of its picture file and the start
// of its button's key, and run_window cuts the first two characters back out of that key, so a
// code must be exactly two characters long.
const char *kLanguages[] = {"es", "ca", "gl", "eu", "en", "fr", "de", "nl", "it", "pt", "no"};

bool blank(py::handle text) { return voz::equals(text.attr("strip")(), ""); }

// The free fields of accounts: a map from each description to [description, type].
py::dict free_fields(py::object crm) {
    py::dict libre;
    for (py::handle descriptor : crm.attr("listalibres")("accounts")) {
        py::object description = descriptor[py::str("description")];
        py::list pair;
        pair.append(description);
        pair.append(descriptor[py::str("type")]);
        libre[description] = pair;
    }
    return libre;
}

// The stored links that still hold, one per free field: a link counts when its
// free field is still offered by the CRM and the sample company has a value
// under its key. Of two links of one free field the later in the text applies,
// as in the record creation; the lines keep the text's order.
py::list applying_links(py::object links, py::dict libre, py::object sample) {
    py::dict chosen;  // description -> the entry's parts, the later replacing the earlier
    for (py::handle entry : mod("ast").attr("literal_eval")(links)) {
        py::object parts = entry.attr("split")("|");
        for (py::handle description : libre.attr("keys")()) {
            if (!libre[description][py::int_(0)].equal(parts[py::int_(0)])) continue;
            // As the record creation does, a key the company data lacks takes no part.
            if (!voz::contains(sample, parts[py::int_(2)])) continue;
            if (voz::contains(chosen, description)) chosen.attr("pop")(description);
            chosen[description] = parts;
        }
    }
    py::list applying;
    for (auto item : chosen) {
        if (voz::truthy(sample[item.second[py::int_(2)]])) applying.append(py::make_tuple(item.first, item.second));
    }
    return applying;
}

// The free fields of accounts, the sample company's data and the stored links
// that still hold. The window is also where a wrong API key is corrected, so a
// CRM or a directory that cannot be reached costs only what it would have
// offered: one printed line, and nothing of it to link.
void prepare_links(py::object self) {
    self.attr("presentacioncamposlibre") = "";
    py::list listalibre;
    py::dict libre;
    self.attr("listalibre") = listalibre;
    self.attr("libreForcemanager") = libre;
    py::object crm = self.attr("crmlink");
    if (!crm.is_none()) {
        try {
            libre = free_fields(crm);
        } catch (py::error_already_set &error) {
            if (!error.matches(PyExc_Exception)) throw;
            print_failure("Sin campos libres del CRM", error);
        }
        self.attr("libreForcemanager") = libre;
        listalibre = py::list(libre.attr("keys")());
        self.attr("listalibre") = listalibre;
    }
    py::object sample = py::dict();
    try {
        sample = mod("firmscout").attr("firmscout")(kSample);
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        print_failure("Sin datos de la empresa de ejemplo", error);
    }
    self.attr("jsoneinforma") = sample;

    py::object links = self.attr("cvariables")["camposlibres"];
    if (py::len(links) == 0 || blank(links)) return;
    py::object presentation = py::str("");
    for (py::handle link : applying_links(links, libre, sample)) {
        py::object description = link[py::int_(0)];
        presentation = voz::add(presentation, description, py::str(" <---> "), link[py::int_(1)][py::int_(2)],
                                py::str("\n"));
        listalibre.attr("remove")(description);
    }
    self.attr("presentacioncamposlibre") = presentation;
}

void guide_popup(py::object first, py::object second, py::object title, int seconds) {
    mod("sg").attr("popup_auto_close")(first, second, "title"_a = title, "keep_on_top"_a = true,
                                       "icon"_a = mod("sg").attr("SYSTEM_TRAY_MESSAGE_ICON_WARNING"),
                                       "auto_close_duration"_a = seconds);
}

void first_run_guide() {
    py::object g = mod("sg");
    py::object warning = g.attr("SYSTEM_TRAY_MESSAGE_ICON_WARNING");
    py::list layout;
    layout.append(py::make_tuple(g.attr("Text")(voz::tr("Obtenga api_key API Forcemanager"), "font"_a = "Any 20")));
    layout.append(py::make_tuple(g.attr("Image")("filename"_a = foldimg(py::str("img\\api.png")))));
    layout.append(py::make_tuple(g.attr("Button")("OK", "expand_x"_a = true, "font"_a = "Any 20")));
    py::object window = g.attr("Window")(voz::tr("Proceso API"), layout, "keep_on_top"_a = true,
                                         "icon"_a = warning, "auto_close"_a = true,
                                         "auto_close_duration"_a = 10);
    {
        voz::CloseOnError closing(window);
        window.attr("read")();
    }
    window.attr("close")();
    guide_popup(voz::tr("Ejecute callcenter.msi para unir Terminal Android con Windows"),
                voz::tr("Instale en su terminal Android zizeveRavad"), voz::tr("Proceso zizeveRavad"), 10);
    open_setting("VOZTRAMA_URL_WEBPLAY", 2);
    open_setting("VOZTRAMA_URL_YOUTUBE2", 2);
    open_setting("VOZTRAMA_URL_WEBREMOTE", 2);
    guide_popup(voz::tr("Obtenga api_key API Forcemanager"), voz::tr("Obtenga Password_id API Forcemanager"),
                voz::tr("Proceso API"), 5);
    open_setting("VOZTRAMA_URL_WEBAPI", 1);
    open_setting("VOZTRAMA_URL_WEBGITHUB", 2);
}

py::object separator() { return mod("sg").attr("HorizontalSeparator")(); }

py::str switch_picture(bool on) { return py::str(on ? voz::toggle_btn_on() : voz::toggle_btn_off()); }

py::list language_buttons() {
    py::object g = mod("sg");
    py::list buttons;
    for (const char *code : kLanguages) {
        if (std::string(code) == "en") buttons.append(g.attr("VerticalSeparator")());
        std::string picture = std::string("img\\") + code + ".png";
        buttons.append(g.attr("Button")("image_filename"_a = foldimg(py::str(picture)),
                                        "key"_a = std::string(code) + "-I-", "border_width"_a = 0,
                                        "size"_a = py::make_tuple(1, 1)));
    }
    return buttons;
}

py::object credentials_frame(py::object parser) {
    py::object g = mod("sg");
    std::string stored_secret = voz::text_of(parser.attr("get")("api", "private_key"));
    py::list rows;
    rows.append(voz::row(g.attr("Text")("api_key API Forcemanager:       "),
                         g.attr("Input")("key"_a = "api_key",
                                         "default_text"_a = parser.attr("get")("api", "api_key"))));
    rows.append(voz::row(g.attr("Text")("Client_secret API Forcemanager: "),
                         g.attr("Input")("key"_a = "private_key",
                                         "default_text"_a = voz::reveal_secret(stored_secret),
                                         "password_char"_a = "*")));
    return g.attr("Frame")(voz::tr("Introduzca los datos del API"), rows, "font"_a = "Mambo 10");
}

py::object close_column(py::object parser) {
    py::object g = mod("sg");
    py::object slider = g.attr("Slider")(
        "range"_a = py::make_tuple(0, 10), "resolution"_a = 1, "tick_interval"_a = 1,
        "disable_number_display"_a = false,
        "default_value"_a = parser.attr("get")("windows", "autocierre_tiempo"),
        "size"_a = py::make_tuple(40, 20), "orientation"_a = "horizontal",
        "font"_a = py::make_tuple("Helvetica", 10), "key"_a = "-tiempo-");
    py::list frame_rows;
    frame_rows.append(voz::row(slider));
    py::object title = voz::add(voz::tr("AutoCierre"), py::str(" (Minutos):"));
    py::list rows;
    rows.append(voz::row(g.attr("Frame")(title, frame_rows, "font"_a = "Mambo 10")));
    return g.attr("Column")(rows);
}

py::object phone_link_column(bool android) {
    py::object g = mod("sg");
    py::object background = g.attr("theme_background_color")();
    py::list rows;
    rows.append(voz::row(g.attr("Text")(voz::tr("¿Usar APP Android?"), "font"_a = "Mambo 10")));
    rows.append(voz::row(g.attr("Text")(voz::tr("Remote Call "), "font"_a = "Mambo 10")));
    rows.append(voz::row(g.attr("Button")("", "image_data"_a = switch_picture(android), "key"_a = "-ANDROID-",
                                          "button_color"_a = py::make_tuple(background, background),
                                          "border_width"_a = 0, "auto_size_button"_a = true)));
    return g.attr("Column")(rows);
}

py::object build_window(py::object self, bool android) {
    py::object g = mod("sg");
    py::object parser = self.attr("configparser");
    py::list menu_entries;
    menu_entries.append("---");
    menu_entries.append(voz::tr("About..."));
    py::list menu;
    menu.append(voz::row(voz::tr("&Ayuda"), menu_entries));

    py::list links_rows;
    links_rows.append(voz::row(g.attr("Multiline")(self.attr("presentacioncamposlibre"), "key"_a = "-RES-",
                                                   "justification"_a = "c", "size"_a = py::make_tuple(72, 5))));
    auto process_button = [&](py::object text, const char *key) {
        return g.attr("Button")(text, "key"_a = key, "font"_a = "Mambo 10", "expand_x"_a = true);
    };

    py::list layout;
    layout.append(voz::row(g.attr("Text")(voz::tr(">> CAMBIAR IDIOMA / CHANGE LANGUAGE <<"), "font"_a = "Mambo 10",
                                          "justification"_a = "center")));
    layout.append(language_buttons());
    layout.append(voz::row(separator()));
    layout.append(voz::row(g.attr("Menu")(menu, "tearoff"_a = true, "key"_a = "-MENUBAR-")));
    layout.append(voz::row(g.attr("Text")(voz::tr("APi/APP Procesos: "), "font"_a = "Mambo 10"),
                           process_button(voz::tr("Obtener APi Forcemanager"), "-proceso-"),
                           process_button(voz::tr("App enlace Window "), "-win-"),
                           process_button(voz::tr("App enlace Android"), "-remote-")));
    layout.append(voz::row(separator()));
    layout.append(voz::row(credentials_frame(parser)));
    layout.append(voz::row(separator()));
    layout.append(voz::row(close_column(parser), phone_link_column(android)));
    layout.append(voz::row(separator()));
    layout.append(voz::row(g.attr("Frame")(voz::tr("Campos libre asignados:"), links_rows)));
    layout.append(voz::row(g.attr("Button")(voz::tr("Vincular nuevos campos"), "key"_a = "-CAMPOS-",
                                            "font"_a = "Mambo 10", "expand_x"_a = true)));
    layout.append(voz::row(separator()));
    layout.append(voz::row(g.attr("Button")("Ok", "font"_a = "Mambo 20", "expand_x"_a = true),
                           g.attr("Text")(std::string(20, ' ')),
                           g.attr("Button")("Cerrar", "key"_a = "Quit", "font"_a = "Mambo 10")));
    return g.attr("Window")(voz::tr("Configuración Voztrama Forcemanager"), layout, "finalize"_a = true,
                            "keep_on_top"_a = true, "icon"_a = window_icon(), "auto_size_text"_a = true,
                            "auto_size_buttons"_a = true);
}

void popup_notice(py::object first, py::object second) {
    py::object g = mod("sg");
    g.attr("popup_auto_close")(first, second, "keep_on_top"_a = true,
                               "icon"_a = g.attr("SYSTEM_TRAY_MESSAGE_ICON_INFORMATION"),
                               "auto_close_duration"_a = 2);
}

// The protected form of the typed secret, or None when it cannot be made (the
// error is shown: its text names the key file and why, never the secret).
py::object protected_form(py::object secret) {
    std::string failure;
    try {
        return py::str(voz::protect_secret(secret.cast<std::string>()));
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        failure = voz::text_of(error.value());
    } catch (const std::exception &error) {
        failure = error.what();
    }
    mod("sg").attr("popup_error")(voz::tr("Error"), voz::tr("No se pudo guardar el Client_secret protegido"),
                                  py::str(failure), "keep_on_top"_a = true);
    return py::none();
}

struct Option {
    const char *section;
    const char *name;
    py::object value;
};

// True when the INI parser takes `option` as it stands; otherwise the error
// names the field and the parser's reason. Checked on a parser of its own, so
// that a refused value leaves the settings object's parser as it was.
bool accepted(const Option &option) {
    py::object scratch = mod("configparser").attr("ConfigParser")();
    scratch.attr("add_section")(option.section);
    try {
        scratch.attr("set")(option.section, option.name, option.value);
        return true;
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        py::object field = voz::add(voz::tr("Valor no admitido en el campo"), py::str(" "), py::str(option.name));
        mod("sg").attr("popup_error")(voz::tr("Error"), field, py::str(error.value()), "keep_on_top"_a = true);
        return false;
    }
}

// "Ok": false when a value is refused (the error is shown, nothing changed).
// Every value is made and checked before the first one is set, so a refusal
// leaves the parser, the value map and the file as they were.
bool save(py::object self, py::handle values, py::object cidioma, bool android) {
    py::object api_key = values[py::str("api_key")];
    py::object secret = values[py::str("private_key")];
    if (py::len(api_key) == 0 || py::len(secret) == 0) {
        py::object message = voz::add(voz::tr("No se puede dejar vació Datos API"), py::str("\n"), support_line());
        mod("sg").attr("popup_error")(voz::tr("Error"), message, "keep_on_top"_a = true);
        return false;
    }
    py::object stored_secret = protected_form(secret);
    if (stored_secret.is_none()) return false;
    py::object minutes = voz::builtin("int")(values[py::str("-tiempo-")]);
    const Option options[] = {
        {"api", "api_key", api_key},
        {"api", "private_key", stored_secret},
        {"windows", "idioma", cidioma},
        {"windows", "autocierre_tiempo", voz::builtin("str")(minutes)},
        {"windows", "appandroid", py::str(android ? "Si" : "No")},
        {"api", "camposlibres", self.attr("cvariables")["camposlibres"]},
    };
    for (const Option &option : options) {
        if (!accepted(option)) return false;
    }
    py::object parser = self.attr("configparser");
    for (const Option &option : options) parser.attr("set")(option.section, option.name, option.value);
    voz::write_ini(parser, self.attr("ficheroini"), py::str("utf-8"));
    py::object cvariables = mod("libquillconfig").attr("actualizar_variables")(self);
    self.attr("cvariables") = cvariables;
    derive_values(cvariables);
    return true;
}

// One build of the window, read until an event leaves it; true ends the call.
bool run_window(py::object self, py::object &cidioma, bool &android) {
    py::object window = build_window(self, android);
    voz::CloseOnError closing(window);
    bool lfin = false;
    py::object closed = mod("sg").attr("WINDOW_CLOSED");
    while (true) {
        py::tuple read = window.attr("read")();
        py::object event = read[0], values = read[1];
        if (values.is_none() || event.equal(closed) || voz::equals(event, "Quit")) {
            lfin = true;
            break;
        }
        if (voz::equals(event, "-CAMPOS-")) {
            py::object text = self.attr("unircamposlibre")();
            window[py::str("-RES-")].attr("update")(text);
        } else if (voz::equals(event, "-ANDROID-")) {
            android = !android;
            window[py::str("-ANDROID-")].attr("update")("image_data"_a = switch_picture(android));
        } else if (voz::text_ends_with(event, "-I-")) {
            cidioma = event[py::slice(0, 2, 1)];
            idioma(cidioma);
            break;
        } else if (voz::equals(event, "-proceso-")) {
            open_setting("VOZTRAMA_URL_WEBMARKET", 1);
            mod("webbrowser").attr("open_new")(voz::deployment_setting("VOZTRAMA_URL_YOUTUBE"));
        } else if (voz::equals(event, "-win-")) {
            popup_notice(voz::tr("Proceso Descarga"),
                         voz::tr("Ejecute callcenter.msi para unir Terminal Android con Windows"));
            open_setting("VOZTRAMA_URL_WEBREMOTE", 2);
        } else if (voz::equals(event, "-remote-")) {
            popup_notice(voz::tr("Enlace Google Play "), voz::tr("Instalación necesarias en Terminal Android."));
            open_setting("VOZTRAMA_URL_YOUTUBE2", 2);
            open_setting("VOZTRAMA_URL_WEBPLAY", 2);
        } else if (voz::equals(event, "About...")) {
            open_setting("VOZTRAMA_MAKER_URL", 2);
        } else if (voz::equals(event, "Ok")) {
            if (save(self, values, cidioma, android)) {
                lfin = true;
                break;
            }
        }
    }
    window.attr("close")();
    return lfin;
}

}  // namespace

// The links are prepared once, ahead of the window loop, because build_window and the link window
// read what prepare_links leaves on the object. The loop then rebuilds the window after each
// language change, until run_window reports that the user closed it or saved.
void inicioconfig(py::object self) {
    prepare_links(self);
    if (voz::truthy(self.attr("lnuevo"))) first_run_guide();
    py::object cidioma = self.attr("configparser").attr("get")("windows", "idioma");
    bool android = true;
    while (!run_window(self, cidioma, android)) {
    }
}

}  // namespace conf
