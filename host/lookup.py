"""Looks a telephone number up in the CRM and prints the records found.

    /usr/bin/python3 host/lookup.py NUMBER

Run in a folder whose config.ini holds the CRM credentials; the CRM's address
comes from VOZTRAMA_CRM_API_URL.
"""

import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "build" / "bundle"), str(ROOT / "stand-ins")]

import crmlink  # noqa: E402


def quoted(number):
    return "'" + number.replace("'", "''") + "'"


def main(argv):
    number = argv[1]
    client = crmlink.apicrmforce()
    accounts = client.Lista("accounts", where=" " + " OR ".join(
        "%s=%s" % (field, quoted(number)) for field in ("phone", "phone2", "phone3")) + "  ")
    contacts = client.Lista("contacts", where=" " + " OR ".join(
        "%s=%s" % (field, quoted(number)) for field in ("phone1", "phone2")) + "  ")
    for kind, records in (("contacto", contacts), ("cuenta", accounts)):
        for record in records:
            name = record.get("name") or " ".join(filter(None, (record.get("firstName"), record.get("lastName"))))
            print("%s %s: %s  %s" % (kind, record["id"], name, record["web_url"]))
    if not accounts and not contacts:
        print("Telefono %s no encontrado" % number)


if __name__ == "__main__":
    main(sys.argv)
