"""The eleven message catalogues against the texts the modules translate: every
id that any module hands to `_` must be in every catalogue, with a translation
that keeps its blanks at the ends, and the three labels the windows compare
with their events must come back unchanged."""

import gettext
import pathlib
import re

import pytest

from conftest import BUNDLE, ROOT

LANGUAGES = ["es", "ca", "gl", "eu", "en", "fr", "de", "nl", "it", "pt", "no"]
LABELS = ["About...", "Ok", "OK"]


def default_support_phone():
    source = (ROOT / "common" / "settings.cpp").read_text(encoding="utf-8")
    return re.search(r'\{"VOZTRAMA_SUPPORT_PHONE", "([^"]*)"\}', source).group(1)


# The texts the windows and notices pass through `_`, kept here as well because a
# module's sources may not stand yet when its texts are already needed.
KNOWN = [
    # CRM client's error popup
    "ERROR", "Necesito los datos API para seguir ",
    # the host program: its tray menu and its messages on a failing CRM
    "Configuración", "Tema", "Salir", "El CRM no está disponible",
    "El CRM no acepta la clave API o el secreto: corrija los datos API",
    "Respuesta inesperada del CRM: el programa termina",
    # call handling: tray notice, new contact window, creation
    "Verificando", "Telefono ", "PULSE Redes Busqueda adicional", " no encontrado", "CONTACTO",
    "Nombre:", "Apellidos:", "Email:", "EMPRESA VINCULADA", "Empresa:", "Cancelar", "OK",
    "Nuevo REGISTRO usando IA", "Alta nuevo contacto / empresa", "Revise campo email",
    "ERROR campo libre ",
    # settings: first-run guide, settings window, link window, theme chooser, support line
    "Obtenga api_key API Forcemanager", "Proceso API",
    "Ejecute callcenter.msi para unir Terminal Android con Windows",
    "Instale en su terminal Android zizeveRavad", "Proceso zizeveRavad",
    "Obtenga Password_id API Forcemanager", "Configuración Voztrama Forcemanager",
    ">> CAMBIAR IDIOMA / CHANGE LANGUAGE <<", "&Ayuda", "About...", "APi/APP Procesos: ",
    "Obtener APi Forcemanager", "App enlace Window ", "App enlace Android",
    "Introduzca los datos del API", "Campos libre asignados:", "Vincular nuevos campos",
    "AutoCierre", "¿Usar APP Android?", "Remote Call ", "Proceso Descarga", "Enlace Google Play ",
    "Instalación necesarias en Terminal Android.", "Error", "No se puede dejar vació Datos API",
    "Asignar Campos disponibles", "Seleccione Campo Forcemanager", "Seleccione Campo disponible IA",
    "Unir", "Aplicar", "Debe seleccionar una columna en cada tabla", "Configura Aspecto",
    "Lista Aspecto disponible", "Seleccione para ventana Ejemplo",
    "No se puede unir un campo con comillas, barra invertida o |",
    "Necesita soporte Telefono ", "Necesita soporte Telefono " + default_support_phone(),
]

ESCAPES = {"n": "\n", "t": "\t"}
LITERAL = re.compile(r'voz::tr\("((?:[^"\\]|\\.)*)"\)')


def source_ids():
    found = set()
    for source in ROOT.glob("*/*.cpp"):
        for text in LITERAL.findall(source.read_text(encoding="utf-8")):
            found.add(re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), text))
    return found


def catalogue(code):
    path = BUNDLE / "locale" / code / "LC_MESSAGES" / f"{code}.mo"
    with open(path, "rb") as fh:
        return gettext.GNUTranslations(fh)._catalog


def test_sources_translate_through_literals():
    # The extraction itself must work, or the coverage below proves nothing.
    assert {"ERROR", "Necesito los datos API para seguir "} <= source_ids()


@pytest.mark.parametrize("code", LANGUAGES)
def test_catalogue_covers_every_id(code):
    messages = catalogue(code)
    wanted = source_ids() | set(KNOWN)
    missing = sorted(text for text in wanted if not messages.get(text))
    assert missing == []
    for text in wanted:
        said = messages[text]
        # "Telefono " + number and " no encontrado" are joined as they come.
        assert (said.startswith(" "), said.endswith(" ")) == (text.startswith(" "), text.endswith(" ")), text
    for label in LABELS:
        assert messages[label] == label


@pytest.mark.parametrize("code", [c for c in LANGUAGES if c not in ("es", "en")])
def test_catalogue_is_a_translation(code):
    messages = catalogue(code)
    changed = [t for t in KNOWN if t not in LABELS and messages[t] != t]
    # Names and the same word in both languages may stay; most texts do not.
    assert len(changed) > len(KNOWN) * 0.6
    assert messages["Configuración Voztrama Forcemanager"] != catalogue("en")["Configuración Voztrama Forcemanager"]
