"""Reads one vCard with vobject and prints its properties, one a line:
NAME, each parameter as ;NAME=value,value, a colon, then the value as
vobject decodes it. Compound values (N, ADR, ORG) give their fields joined
by tabs, a field vobject read as a list its items joined by U+001E.
Backslashes, line breaks and tabs inside values are written \\\\, \\n, \\r, \\t.
PHOTO, whose data URI vobject would read as text, is given as it stands.
Exits non-zero when the card cannot be read."""

import io
import sys

import vobject
from vobject.base import getLogicalLines, parseLine

AS_WRITTEN = {"PHOTO"}


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def field(value):
    if isinstance(value, list):
        return "\x1e".join(escaped(item) for item in value)
    return escaped(value)


def value_text(line):
    value = line.value
    if line.name == "N":
        parts = [value.family, value.given, value.additional, value.prefix, value.suffix]
    elif line.name == "ADR":
        parts = [value.box, value.extended, value.street, value.city, value.region, value.code,
                 value.country]
    elif isinstance(value, list):
        parts = value
    else:
        return field(value)
    return "\t".join(field(part) for part in parts)


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as stream:
        text = stream.read()
    card = vobject.readOne(text, validate=True)
    as_written = {}
    for logical, number in getLogicalLines(io.StringIO(text)):
        name, _, value, _ = parseLine(logical, number)
        if name.upper() in AS_WRITTEN:
            as_written[name.upper()] = value
    for line in card.getChildren():
        parameters = "".join(";%s=%s" % (key, ",".join(values)) for key, values in line.params.items())
        value = as_written[line.name] if line.name in AS_WRITTEN else value_text(line)
        sys.stdout.write("%s%s:%s\n" % (line.name, parameters, value))


main()
