"""Shared pieces of the settings module's tests: a settings file, a small company
directory where the sample company matches one company, and readers of what the
recording double kept."""

import base64
import configparser
import struct
import zlib

import pytest

try:
    from conftest import CRM_KEY, CRM_SECRET
except ImportError:  # the real-window tests' own conftest: they pass the credentials
    CRM_KEY = CRM_SECRET = ""

TITLE = "Configuración Voztrama Forcemanager"
LINKS = "Asignar Campos disponibles"
THEMES = "Configura Aspecto"


def config(api_key=CRM_KEY, private_key=CRM_SECRET, camposlibres="", idioma="es",
           autocierre_tiempo="6", tema="DarkBlue16", appandroid="No"):
    """A complete settings file (no option missing, so no first-run guide)."""
    return (f"[api]\napi_key = {api_key}\nprivate_key = {private_key}\ncamposlibres = {camposlibres}\n\n"
            f"[windows]\nidioma = {idioma}\nautocierre_tiempo = {autocierre_tiempo}\ntema = {tema}\n"
            f"appandroid = {appandroid}\n\n")


def stored():
    parser = configparser.ConfigParser()
    parser.read("config.ini", encoding="utf-8")
    return parser


# The sample company matches one company here, so no choice window opens.
SAMPLE = {
    "activities": {"TALV-TECNOLOGIA": [{"name": "TALV TECNOLOGIA SL", "page": "TALV-TECNOLOGIA-SL"}]},
    "companies": {"TALV-TECNOLOGIA-SL": {"name": "TALV TECNOLOGIA SL", "labels": [
        ["Razón Social", "TALV TECNOLOGIA SL"],
        ["Domicilio Social", "España, CALLE DE COLÓN 12, 46004, Valencia"],
        ["Localidad", "Valencia"],
        ["Provincia", "Valencia"],
        ["Código postal", "46004"],
        ["CIF", "B46111222"],
        ["Email", "hola@talv.example"],
        ["Fax", ""],
    ]}},
}

# Free fields of accounts, one description twice (the later one wins, in place).
FREE_FIELDS = {"extrafields": {"accounts": [
    {"id": 1, "description": "CodigoPostal", "type": "string"},
    {"id": 2, "description": "NIF", "type": "string"},
    {"id": 3, "description": "Fax", "type": "string"},
    {"id": 4, "description": "Alta", "type": "date"},
    {"id": 5, "description": "CodigoPostal", "type": "integer"},
]}}


def png_header(image_data):
    """(width, height, colour type) of a base64 PNG, and its RGBA rows."""
    raw = base64.b64decode(image_data)
    assert raw[:8] == b"\x89PNG\r\n\x1a\n"
    width, height, depth, colour = struct.unpack(">IIBB", raw[16:26])
    data, pos = b"", 8
    while pos < len(raw):
        length, kind = struct.unpack(">I4s", raw[pos:pos + 8])
        if kind == b"IDAT":
            data += raw[pos + 8:pos + 8 + length]
        pos += 12 + length
    rows = zlib.decompress(data)
    stride = width * 4 + 1
    assert depth == 8 and all(rows[y * stride] == 0 for y in range(height))  # no filters
    pixels = [[tuple(rows[y * stride + 1 + 4 * x:y * stride + 5 + 4 * x]) for x in range(width)]
              for y in range(height)]
    return (width, height, colour), pixels


@pytest.fixture
def sample(directory_factory):
    return directory_factory(SAMPLE)
