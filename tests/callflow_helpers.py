"""What the call-handling tests share: a host object around a real CRM client
of the local service, and the bodies the service received."""

import json
import pathlib
import types

import crmlink

WINDOW = "Alta nuevo contacto / empresa"


def make_host(client, camposlibres="", autocierre=False, autocierre_tiempo=0):
    """The host object call handling receives: `variable` is the settings object."""
    settings = types.SimpleNamespace(crmlink=client, cvariables={
        "camposlibres": camposlibres, "autocierre": autocierre, "autocierre_tiempo": autocierre_tiempo})
    return types.SimpleNamespace(variable=settings)


def logged_in_client(server):
    """A CRM client logged in to `server`; the log-in is dropped from its requests."""
    pathlib.Path("config.ini").write_text("[api]\napi_key = %s\nprivate_key = %s\n" % (
        server.api_key, server.private_key), encoding="utf-8")
    client = crmlink.apicrmforce()
    server.requests.clear()
    return client


def sent(server, method, entity=""):
    """The JSON bodies the service received for `method` on `entity`, as ordered pairs."""
    return [json.loads(r.body, object_pairs_hook=lambda pairs: [list(p) for p in pairs]) for r in server.requests
            if r.method == method and r.path.startswith("/api/v4/" + entity)]
