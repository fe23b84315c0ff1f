// The CRM client: log-in, the generic request and the entity operations. Every
// reply body is decoded as JSON and handed back; the one HTTP status looked at is
// the service's "session expired" answer, on which the client logs in again.
#include "crmlink.hpp"

#include "pycall.hpp"
#include "settings.hpp"

#include <string>

namespace crmlink {

using namespace pybind11::literals;

namespace {

// This text is only for display: it ends up in `listabbdd`, which the entity methods print when
// called without an entity. `request` does not check names against it.
const char *kEntities =
    "accounts, activities, calendar, contacts, opportunities, products, rates, salesorders, users";

// Puts one "/" between parts and none at the end, so a base B with "accounts" and "42" gives
// B/accounts/42. Parts are not escaped, and a "/" inside one stays a separator.
py::object join(std::initializer_list<py::handle> parts) {
    std::string address;
    for (py::handle part : parts) {
        if (!address.empty()) address += "/";
        address += voz::text_of(part);
    }
    return py::str(address);
}

// Order matters here: `login` reads `variable` and `base_url` and writes into `headers`, so all
// three must be set before it is called. An exception from the log-in leaves the constructor, and
// no object is handed to the caller.
void construct(py::object self) {
    self.attr("variable") = mod("conf")();
    py::dict credentials = self.attr("variable").attr("cvariables");
    if (py::str(credentials["api_key"]).cast<std::string>().empty() ||
        py::str(credentials["private_key"]).cast<std::string>().empty()) {
        mod("sg").attr("popup_error")(voz::tr("ERROR"), voz::tr("Necesito los datos API para seguir "));
        // `sys.exit` raises SystemExit, so with either credential empty nothing below runs and no
        // log-in is tried.
        mod("sys").attr("exit")();
    }
    py::dict headers;
    headers["Accept"] = "*/*";
    headers["Content-Type"] = "application/json";
    self.attr("headers") = headers;
    self.attr("fm_token") = "";
    self.attr("base_url") = py::str(voz::deployment_setting("VOZTRAMA_CRM_API_URL"));
    self.attr("logged_in") = false;
    self.attr("estado") = true;
    self.attr("web") = py::str(voz::deployment_setting("VOZTRAMA_CRM_WEB_URL"));
    self.attr("login")();
    const std::string blanks(14, ' ');
    self.attr("listabbdd") = py::str("\n" + blanks + kEntities + "\n" + blanks);
}

// Each argument falls back to its stored credential on its own, and an empty text counts as not
// given. Calling it again replaces the token in the same `headers` dict that `request` sends.
py::object login(py::object self, py::object username, py::object password) {
    py::object stored = self.attr("variable").attr("cvariables");
    py::object key = voz::truthy(username) ? username : stored[py::str("api_key")];
    py::object secret = voz::truthy(password) ? password : stored[py::str("private_key")];
    py::dict body;
    body["username"] = key;
    body["password"] = secret;
    py::object reply = mod("requests").attr("post")(
        py::str(voz::text_of(self.attr("base_url")) + "/login"), "json"_a = body);
    // Taken before anything changes, so a reply without a token leaves the client as it was.
    py::object token = reply.attr("json")()[py::str("token")];
    self.attr("fm_token") = token;
    self.attr("headers")[py::str("X-Session-Key")] = token;
    self.attr("logged_in") = true;
    return py::bool_(true);
}

// Sends one request with the client's headers as they are now.
py::object send(py::object self, const std::string &verb, py::object entity, py::object entityId,
                py::object params, py::object data) {
    py::object requests = mod("requests");
    py::object headers = self.attr("headers");
    py::object base = self.attr("base_url");
    if (verb == "get") {
        py::object address = voz::truthy(entityId) ? join({base, entity, entityId}) : join({base, entity});
        return requests.attr("get")(address, "headers"_a = headers, "params"_a = params);
    }
    if (verb == "post")
        return requests.attr("post")(join({base, entity}), "headers"_a = headers,
                                     "data"_a = mod("json").attr("dumps")(data));
    if (verb == "put")
        return requests.attr("put")(join({base, entity, entityId}), "headers"_a = headers,
                                    "data"_a = mod("json").attr("dumps")(data));
    throw py::value_error("método HTTP no admitido: " + verb);
}

// The service ends a session after a while and then answers 401 with
// {"code": "2", "error": "expired token."}; its own clients log in again on it.
bool session_expired(py::object reply) {
    if (!py::object(reply.attr("status_code")).equal(py::int_(401))) return false;
    py::object body;
    try {
        body = reply.attr("json")();
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_ValueError)) throw;
        return false;  // not JSON: decoded again, and failing, by the caller
    }
    return PyDict_CheckExact(body.ptr()) && voz::equals(body.attr("get")("code"), "2");
}

py::object request(py::object self, py::object entity, py::object method, py::object entityId,
                   py::object params, py::object data) {
    if (!voz::truthy(self.attr("logged_in"))) self.attr("login")();
    const std::string verb = method.attr("lower")().cast<std::string>();
    py::object reply = send(self, verb, entity, entityId, params, data);
    if (session_expired(reply)) {
        // Once only: a second refusal is handed back like any other reply.
        self.attr("login")();
        reply = send(self, verb, entity, entityId, params, data);
    }
    return reply.attr("json")();
}

py::object list_web_hooks(py::object self, py::object /*page*/) {
    return self.attr("request")("hooks", "get");
}

py::object create_web_hook(py::object self, py::object action, py::object entity, py::object name,
                           py::object url, py::kwargs further) {
    py::dict hook;
    hook["action"] = action;
    hook["entity"] = entity;
    hook["name"] = name;
    hook["url"] = url;
    // Extra keyword arguments become further fields of the hook sent, next to the four named ones.
    for (auto item : further) hook[item.first] = item.second;
    return self.attr("request")("hook", "post", "data"_a = hook);
}

// record.get(key); a JSON object's own dictionary is read directly.
py::object record_get(py::handle record, py::handle key) {
    if (!PyDict_CheckExact(record.ptr())) return record.attr("get")(key);
    PyObject *value = PyDict_GetItemWithError(record.ptr(), key.ptr());
    if (!value && PyErr_Occurred()) throw py::error_already_set();
    return value ? py::reinterpret_borrow<py::object>(value) : py::none();
}

py::object lista(py::object self, py::object cual, py::object /*page*/, py::object where,
                 py::object /*order*/) {
    if (cual.is_none()) {
        voz::print(self.attr("listabbdd"));
        return py::list();
    }
    py::dict params;
    params["where"] = where;
    py::object reply = self.attr("request")(cual, "get", "params"_a = params);
    if (!PyList_CheckExact(reply.ptr())) {
        voz::print("Error en el Query");
        mod("sys").attr("exit")();
    }
    // The keys and the address prefix are made once per call; the prefix at the
    // first record kept, so that a `cual` that is not text fails only there.
    const py::str id_key("id");
    const py::str web_url_key("web_url");
    py::object prefix;
    py::list found;
    for (py::handle record : reply) {
        py::object id = record_get(record, id_key);
        if (!voz::truthy(id)) continue;
        if (!prefix) prefix = voz::add(self.attr("web"), cual, py::str("/"));
        record[web_url_key] = voz::add(prefix, py::str(id));
        found.append(record);
    }
    return found;
}

// Returns the decoded reply unchanged, without the list check or the `web_url` that `Lista` adds.
// Without an id it fetches the whole entity.
py::object info(py::object self, py::object cual, py::object id) {
    if (cual.is_none()) {
        voz::print(self.attr("listabbdd"));
        return py::none();
    }
    return self.attr("request")(cual, "get", "entityId"_a = id);
}

py::object update(py::object self, py::object cual, py::object account_id, py::object data) {
    if (cual.is_none()) {
        voz::print(self.attr("listabbdd"));
        return py::none();
    }
    return self.attr("request")(cual, "put", "entityId"_a = account_id, "data"_a = data);
}

py::object nuevo(py::object self, py::object cual, py::object data) {
    py::object reply = self.attr("request")(cual, "post", "data"_a = data);
    voz::print();
    return reply;
}

py::object create_product(py::object self, py::object model, py::kwargs further) {
    py::dict product;
    product["model"] = model;
    for (auto item : further) product[item.first] = item.second;
    return self.attr("request")("products", "post", "data"_a = product);
}

py::object filtro(py::object /*self*/, py::object /*ntlf*/) { return py::none(); }

py::object listalibres(py::object self, py::object resource) {
    // `resource` lands in the `entityId` position, so the address becomes extrafields/resource.
    return self.attr("request")("extrafields", "get", resource);
}

}  // namespace

// The argument names are part of the internal contract: methods call `request` through `self` with
// the keywords `entityId`, `params` and `data`, so renaming one here breaks those calls. Going
// through `self` also lets a Python subclass override `request` or `login` for the other methods.
void define_client(py::module_ &m) {
    py::object cls = voz::make_class(m, "apicrmforce");
    py::object none = py::none();
    voz::def_method(cls, "__init__", &construct);
    // The None defaults are what allow the constructor and `request` to call `login` without
    // arguments.
    voz::def_method(cls, "login", &login, py::arg("username") = none, py::arg("password") = none);
    voz::def_method(cls, "request", &request, py::arg("entity"), py::arg("method"),
                    py::arg("entityId") = none, py::arg("params") = none, py::arg("data") = none);
    voz::def_method(cls, "ListWebHooks", &list_web_hooks, py::arg("page") = none);
    voz::def_method(cls, "CreateWebHook", &create_web_hook, py::arg("action"), py::arg("entity"),
                    py::arg("name"), py::arg("url"));
    voz::def_method(cls, "Lista", &lista, py::arg("cual") = none, py::arg("page") = none,
                    py::arg("where") = none, py::arg("order") = none);
    voz::def_method(cls, "info", &info, py::arg("cual") = none, py::arg("id") = none);
    voz::def_method(cls, "update", &update, py::arg("cual") = none, py::arg("account_id") = none,
                    py::arg("data") = none);
    voz::def_method(cls, "nuevo", &nuevo, py::arg("cual") = none, py::arg("data") = none);
    voz::def_method(cls, "CreateProduct", &create_product, py::arg("model"));
    voz::def_method(cls, "filtro", &filtro, py::arg("ntlf"));
    voz::def_method(cls, "listalibres", &listalibres, py::arg("resource"));
}

}  // namespace crmlink
