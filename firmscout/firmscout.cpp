// Module firmscout: the packages bound at load, in their order, then the functions.
#include "firmscout.hpp"

#include "loading.hpp"

#include "pycall.hpp"

VOZ_MODULE(firmscout, m) {
    voz::bind_imports(m, {voz::from_import("bs4", "BeautifulSoup"), "requests_html",
                          voz::import_as("PySimpleGUI", "sg"), "webbrowser"});
    m.doc() = "The company-directory lookup: the page fetch, the company search with its choice window, the company page.";
    firmscout::define_fetch(m);
    firmscout::define_search(m);
}
