// Module crmlink: the client of the Forcemanager CRM REST interface v4, with its
// own reader of the credentials in config.ini.
#include "crmlink.hpp"

#include "loading.hpp"

VOZ_MODULE(crmlink, m) {
    voz::bind_imports(m, {"requests", "json", "configparser", voz::import_as("PySimpleGUI", "sg"), "sys"});
    m.doc() = "The Forcemanager CRM client: the credentials reader and the REST v4 client.";
    crmlink::define_conf(m);
    crmlink::define_client(m);
}
