// The settings object's construction, the interface language, the resource
// folder and the about action.
#include "conf.hpp"

#include "iniread.hpp"
#include "pycall.hpp"
#include "resources.hpp"
#include "secret.hpp"
#include "settings.hpp"

namespace conf {

using namespace pybind11::literals;

namespace {

const char *kSupportText = "Necesita soporte Telefono ";

// The text of `value` on one line: its line breaks turned into blanks.
py::object one_line(py::handle value) {
    return py::str(" ").attr("join")(py::str(value).attr("splitlines")());
}

// The language of the system's default locale, as its first two characters;
// "en" (the settings' own fallback) when the locale names none.
py::object system_language() {
    // The interpreter marks getdefaultlocale as old; its answer is still the one wanted.
    py::object guard = py::module_::import("warnings").attr("catch_warnings")();
    guard.attr("__enter__")();
    py::object code;
    try {
        py::module_::import("warnings").attr("simplefilter")("ignore", py::handle(PyExc_DeprecationWarning));
        code = mod("locale").attr("getdefaultlocale")()[py::int_(0)];
    } catch (...) {
        guard.attr("__exit__")(py::none(), py::none(), py::none());
        throw;
    }
    guard.attr("__exit__")(py::none(), py::none(), py::none());
    if (code.is_none()) return py::str("en");
    return code[py::slice(0, 2, 1)];
}

py::list model(py::object language) {
    py::dict api;
    api["api_key"] = "";
    api["private_key"] = "";
    api["camposlibres"] = "";
    py::dict windows;
    windows["idioma"] = language;
    windows["autocierre_tiempo"] = "60";
    windows["tema"] = "DarkBlue16";
    windows["appandroid"] = "1";
    py::list modelo;
    modelo.append(py::dict("api"_a = api));
    modelo.append(py::dict("windows"_a = windows));
    return modelo;
}

void install_stored_language(py::object parser) {
    try {
        idioma(parser.attr("get")("windows", "idioma").attr("lower")());
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        idioma(py::str("en"));
    }
}

void construct(py::object self) {
    py::object language = system_language();
    self.attr("ficheroini") = "config.ini";
    py::object parser = mod("configparser").attr("ConfigParser")();
    self.attr("configparser") = parser;
    // A missing or unreadable file leaves the parser empty.
    voz::read_ini(parser, self.attr("ficheroini"));
    self.attr("modelo") = model(language);
    py::object libquillconfig = mod("libquillconfig");
    self.attr("lnuevo") = libquillconfig.attr("manejoini")(self);
    install_stored_language(parser);
    py::object cvariables = libquillconfig.attr("actualizar_variables")(self);
    self.attr("cvariables") = cvariables;
    derive_values(cvariables);
    if (!voz::truthy(cvariables["appandroid"])) self.attr("app") = py::none();
    self.attr("lcorrectoini") = true;
    self.attr("crmlink") = py::none();
    // A protected secret that cannot be turned back (another machine, a damaged
    // text) is no secret: the window asks for it again, rather than the CRM
    // client stopping the process at every start.
    bool no_secret = voz::reveal_secret(voz::text_of(cvariables["private_key"])).empty();
    if (voz::equals(cvariables["api_key"], "") || no_secret) self.attr("inicioconfig")();
}

void acercade() {
    voz::browser_open(mod("webbrowser"), py::str(voz::deployment_setting("VOZTRAMA_MAKER_URL")), 2, true);
    mod("sg").attr("popup")(support_line(), "keep_on_top"_a = true);
}

}  // namespace

py::object foldimg(py::object cdir) { return voz::bundle_path(cdir, "conf"); }

py::object window_icon() {
    return mod("os").attr("path").attr("join")(foldimg(py::str("img")), "hola.ico");
}

void idioma(py::object cidioma) {
    py::object localedir = foldimg(py::str("locale"));
    try {
        py::list languages;
        languages.append(cidioma);
        py::object translation = mod("gettext").attr("translation")(
            cidioma, "localedir"_a = localedir, "languages"_a = languages);
        translation.attr("install")();
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        // One line, whatever the error's text holds; the installed `_` stays.
        voz::print(one_line(error.value()));
    }
}

void print_failure(const char *what, py::error_already_set &error) {
    voz::print(voz::add(py::str(std::string(what) + ": "), error.type().attr("__name__"), py::str(": "),
                        one_line(error.value())));
}

void derive_values(py::object cvariables) {
    py::object seconds = voz::builtin("int")(cvariables["autocierre_tiempo"]);
    cvariables["autocierre_tiempo"] = voz::multiply(seconds, py::int_(10));
    cvariables["appandroid"] = py::bool_(voz::equals(cvariables["appandroid"].attr("lower")(), "si"));
    cvariables["autocierre"] = cvariables["autocierre_tiempo"].attr("__gt__")(0);
}

// The whole line is one message, as the catalogues hold it for the default
// telephone; for another telephone the catalogue has no such message, so the
// text before the number is translated on its own instead.
py::object support_line() {
    py::str phone(voz::deployment_setting("VOZTRAMA_SUPPORT_PHONE"));
    py::object whole = voz::add(py::str(kSupportText), phone);
    py::object said = voz::tr(whole);
    if (!said.equal(whole)) return said;
    return voz::add(voz::tr("Necesita soporte Telefono "), phone);
}

void open_setting(const char *setting, int new_) {
    voz::browser_open(mod("webbrowser"), py::str(voz::deployment_setting(setting)), new_, true);
}

void define_foldimg(py::module_ &m) {
    m.def("foldimg", &foldimg, py::arg("cdir"),
          "Ruta absoluta de cdir dentro de la carpeta de recursos del programa.");
}

void define_idioma(py::module_ &m) {
    m.def("idioma", &idioma, py::arg("cidioma"),
          "Instala el catalogo locale/<cidioma>/LC_MESSAGES/<cidioma>.mo como la funcion _.");
}

void define_class(py::module_ &m) {
    py::object cls = voz::make_class(m, "conf", "Ajustes del programa: config.ini, su modelo y el mapa de valores.");
    voz::def_method(cls, "__init__", &construct);
    voz::def_method(cls, "inicioconfig", &inicioconfig);
    voz::def_method(cls, "unircamposlibre", &unircamposlibre);
    voz::def_method(cls, "tema", &tema);
}

void define_acercade(py::module_ &m) {
    m.def("Acercade", &acercade, "Abre la web del fabricante y muestra el telefono de soporte.");
}

}  // namespace conf
