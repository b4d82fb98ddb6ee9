"""Helpers every look uses: primitives, looks grouped by colour, garlands, PNG pictures, WAV
sounds and the JSON style of the generated files."""

import json
import struct
import zlib

from content.palette import GARLAND_GREEN, GARLAND_RED, WARM_BULB

# ---- primitives -----------------------------------------------------------------------------
# A part of a combined mesh: a unit primitive moved, turned (Euler degrees) and scaled. A part
# that is not turned leaves its rotation out.


def prim(kind, pos, scale, rot=(0, 0, 0)):
    part = {"primitive": kind, "position": list(pos)}
    if any(rot):
        part["rotation"] = list(rot)
    part["scale"] = list(scale)
    return part


def box(pos, size, rot=(0, 0, 0)):
    return prim("Box", pos, size, rot)


def sphere(pos, d):
    return prim("Sphere", pos, (d, d, d))


def r3(v):
    return [round(x, 4) for x in v]


# ---- looks ----------------------------------------------------------------------------------


def mesh(parts):
    """A mesh filter combining `parts`, or drawing one primitive given by its name."""
    return {"type": "MeshFilter", "fields": {"mesh": parts if isinstance(parts, str) else {"parts": parts}}}


def renderer(colour, lit=True, shadows=True, mode=None, texture=None, receive_shadows=True):
    material = {"color": colour, "lit": lit}
    if mode:
        material["mode"] = mode
    if texture:
        material["texture"] = texture
    fields = {"materials": [material]}
    if not shadows:
        fields["castShadows"] = False
    if not receive_shadows:
        fields["receiveShadows"] = False
    return {"type": "MeshRenderer", "fields": fields}


def look_object(name, colour, parts, active=None, transform=None, **kw):
    """One object drawing `parts` in one colour: a mesh filter and a renderer."""
    out = {"name": name}
    if active is not None:
        out["active"] = active
    if transform:
        out["transform"] = transform
    out["components"] = [mesh(parts), renderer(colour, **kw)]
    return out


def turned(part):
    """A part written in row axes (x across, z along) for a root turned 90 degrees about y."""
    x, y, z = part["position"]
    sx, sy, sz = part["scale"]
    rx, ry, rz = part.get("rotation", [0, 0, 0])
    rot = [rz, ry, -rx] if (rx or rz) else [0, ry, 0]
    return prim(part["primitive"], [-z, y, x], [sz, sy, sx], rot)


class Look:
    """Parts grouped by colour; each group becomes one child with one renderer, so a look costs a
    handful of draw calls. With turn=True parts are written in row axes (see turned)."""

    def __init__(self, turn=False):
        self.groups = {}
        self.order = []
        self.turn = turn

    def add(self, group, colour, part, lit=True, shadows=True, mode=None):
        if group not in self.groups:
            self.groups[group] = (colour, {"lit": lit, "shadows": shadows, "mode": mode}, [])
            self.order.append(group)
        self.groups[group][2].append(turned(part) if self.turn else part)
        return self

    def children(self):
        return [look_object(g, self.groups[g][0], self.groups[g][2], **self.groups[g][1]) for g in self.order]


# ---- garlands -------------------------------------------------------------------------------


def garland_bead(k):
    """The group and colour of the k-th bead of a garland: red and green by turns."""
    return ("GarlandRed", GARLAND_RED) if k % 2 == 0 else ("GarlandGreen", GARLAND_GREEN)


def garland(look, points, bead=0.32, bulb=0.3, every=2, shadows=True):
    """A chain of chunky beads through `points` (x, y, z), with a warm bulb hanging under every
    `every`-th bead."""
    for k, (x, y, z) in enumerate(points):
        group, colour = garland_bead(k)
        look.add(group, colour, box((x, y, z), (bead, bead, bead), (0, 45, 0)), shadows=shadows)
        if k % every == 0:
            look.add("Bulbs", WARM_BULB, box((x, y - bead * 0.9, z), (bulb * 0.8, bulb, bulb * 0.8)),
                     lit=False, shadows=False)


# ---- pictures -------------------------------------------------------------------------------


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


def png(width, height, channels, pixel):
    """PNG bytes of an 8-bit RGB (3) or RGBA (4) picture; pixel(x, y) gives one pixel, row 0 at
    the top. Nothing but the pixels goes in, so the same picture is always the same bytes."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = {3: 2, 4: 6}[channels]
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    return data


def png_pixels(data):
    """The header and the uncompressed pixel rows of PNG bytes written by png(), or None: two
    files with the same pixels are the same picture even when another zlib packed them."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    pos, header, idat = 8, None, b""
    try:
        while pos < len(data):
            (length,) = struct.unpack(">I", data[pos:pos + 4])
            kind = data[pos + 4:pos + 8]
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                header = body
            elif kind == b"IDAT":
                idat += body
            pos += 12 + length
        return header, zlib.decompress(idat)
    except (struct.error, zlib.error):
        return None


# ---- sounds ---------------------------------------------------------------------------------

WAV_HEADER = 44  # RIFF, WAVE, a 16-byte format chunk and the data chunk's header


def wav(rate, samples):
    """WAV bytes of 16-bit mono PCM: the header and the samples, nothing else."""
    data = struct.pack("<%dh" % len(samples), *samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) +
            b"data" + struct.pack("<I", len(data)) + data)


def wav_samples(data):
    """The header and the samples of WAV bytes laid out as wav() writes them, or None."""
    if len(data) < WAV_HEADER or data[:4] != b"RIFF" or data[8:16] != b"WAVEfmt " or data[36:40] != b"data":
        return None
    (size,) = struct.unpack("<I", data[40:44])
    if size % 2 or WAV_HEADER + size != len(data):
        return None
    return data[:WAV_HEADER], struct.unpack("<%dh" % (size // 2), data[WAV_HEADER:])


# ---- JSON style -----------------------------------------------------------------------------
# Numbers are written as Python writes them (the shortest text that reads back as the same
# value, so 0.1 stays 0.1). A list of numbers (a vector, a colour, an animation key) always
# stays on one line; any other array or object stays on one line when it fits in WIDTH columns,
# otherwise each member goes on a line of its own, indented by two.

WIDTH = 100


def _flat(v):
    return json.dumps(v, separators=(", ", ": "))


def _numbers(v):
    return isinstance(v, list) and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v)


def _format(v, indent, used):
    if not isinstance(v, (list, dict)) or not v:
        return _flat(v)
    flat = _flat(v)
    if _numbers(v) or indent + used + len(flat) <= WIDTH:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, list):
        items = [pad + _format(x, indent + 2, 1) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = []
    for key, value in v.items():
        name = json.dumps(key) + ": "
        items.append(pad + name + _format(value, indent + 2, len(name) + 1))
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def to_json(v):
    """The text of a generated JSON file, ending with a newline."""
    return _format(v, 0, 0) + "\n"

