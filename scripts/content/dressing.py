"""The dressing of the safe rows and the start platform: tile styles, fences, street lamps,
decorations for both locations (templates Sw*, Gr*, Xm*, Pf*), the start platform
(StartPlatform), and the SideWalkController with its lists that the sidewalk, grass and milestone
rows carry (row_dressing). The breakable street furniture the rows scatter is made by props, the
coin by pickups.

The rows already show their ground; the tiles laid by the controller carry the paving details of
their style (a sidewalk) or the tufts and flowers (grass), each a single renderer, so a row costs
few draw calls. Tiles are 7 long along the row; the fences stand across the row near both ends,
at z -58 and +58 with the defaults, in line with the start platform's side fences.
"""

from content import birds, heroobjects, props, resets
from content.common import Look, box, prim
from content.palette import (FIR, FLOWER_RED, FLOWER_WHITE, FLOWER_YELLOW,
                             GARLAND_GREEN, GARLAND_RED, GOLD, GRASS_TUFT, ICE,
                             LEAF, LEAF_LIGHT, METAL, METAL_LIGHT, METAL_WINTER, PAINT_GREEN,
                             PEBBLE, PLAZA, PLAZA_DARK, RED, SIGN_BLUE, SNOW, SNOW_BLUE,
                             SNOW_SHADE, STONE_DARK, STONE_JOINT, STONE_LIGHT, TERRACOTTA, TRUNK,
                             WARM_BULB, WHITE, WOOD)

def template(name, look, components=(), tag=None, extra_children=()):
    t = {"name": name}
    if tag:
        t["tag"] = tag
    if components:
        t["components"] = list(components)
    t["children"] = look.children() + list(extra_children)
    return t


# ---- tiles ----------------------------------------------------------------------------------
# A tile is 7 long along z; its details sit a hair above the row's ground (top at 0.15).

TOP = 0.16


def sidewalk_tile(name, style, winter):
    look = Look()
    inset = SNOW_SHADE if winter else STONE_DARK
    light = SNOW_BLUE if winter else STONE_LIGHT
    if style == 0:
        # Two big slabs, one a shade darker.
        look.add("Inset", inset, box((0.9, TOP, -1.75), (2.2, 0.01, 3.2)), shadows=False)
    elif style == 1:
        # Small square setts in a band along the kerb.
        for k in range(6):
            look.add("Inset", inset, box((2.1, TOP, -3.0 + k * 1.2), (0.9, 0.01, 0.9)), shadows=False)
        look.add("Light", light, box((-1.2, TOP, 1.0), (1.6, 0.01, 2.6)), shadows=False)
    else:
        # A drain grate and a patched slab.
        look.add("Grate", METAL if not winter else METAL_LIGHT, box((2.3, TOP + 0.005, 0), (0.5, 0.02, 1.2)),
                 shadows=False)
        look.add("Light", light, box((-0.6, TOP, -2.0), (2.8, 0.01, 2.6)), shadows=False)
    if winter:
        look.add("Drift", SNOW, prim("Sphere", (-2.4, 0.15, 1.5), (0.8, 0.25, 2.2)))
    return template(name, look)


def grass_tile(name, style, winter, width):
    look = Look()
    half = width / 2 - 0.4
    if winter:
        look.add("Snow", SNOW, prim("Sphere", (half * 0.4, 0.02, -1.5), (1.2, 0.3, 1.6)))
        if style:
            look.add("Shade", SNOW_BLUE, prim("Sphere", (-half * 0.5, 0.0, 2.0), (0.9, 0.2, 1.2)), shadows=False)
    else:
        for k, (x, z) in enumerate(((0.3, -2.5), (-0.6, 0.5), (0.7, 2.6))):
            look.add("Tufts", GRASS_TUFT, prim("Cone", (x * half, 0.12, z), (0.35, 0.25, 0.35)))
        if style:
            look.add("Pebbles", PEBBLE, prim("Sphere", (-0.4 * half, 0.05, -1.0), (0.3, 0.14, 0.24)))
    return template(name, look)


# ---- fences, lamps --------------------------------------------------------------------------


def row_fence(name, width, winter):
    """Across a row (along x), low enough to see over."""
    look = Look()
    half = width / 2 - 0.3
    posts = int(width // 1.5) + 1
    if winter:
        for k in range(posts):
            x = -half + k * (2 * half / (posts - 1))
            look.add("Posts", WHITE, box((x, 0.5, 0), (0.14, 1.0, 0.14)))
        look.add("Rails", RED, box((0, 0.75, 0), (2 * half, 0.1, 0.08)))
        look.add("Rails", RED, box((0, 0.4, 0), (2 * half, 0.1, 0.08)))
        look.add("Garland", GARLAND_GREEN, box((0, 0.95, 0), (2 * half, 0.14, 0.16)))
        for k in range(posts):
            x = -half + k * (2 * half / (posts - 1))
            look.add("Bulbs", WARM_BULB, prim("Sphere", (x, 1.02, 0.1), (0.14, 0.14, 0.14)), lit=False)
        look.add("Snow", SNOW, box((0, 1.07, 0), (2 * half, 0.06, 0.2)))
    else:
        for k in range(posts):
            x = -half + k * (2 * half / (posts - 1))
            look.add("Posts", METAL, prim("Cylinder", (x, 0.5, 0), (0.1, 0.5, 0.1)))
        look.add("Rails", PAINT_GREEN, box((0, 0.9, 0), (2 * half, 0.08, 0.08)))
        look.add("Rails", PAINT_GREEN, box((0, 0.45, 0), (2 * half, 0.06, 0.06)))
    return template(name, look)


def platform_fence(name, winter):
    """One piece, 2.4 long along x."""
    look = Look()
    if winter:
        look.add("Posts", WHITE, box((-1.2, 0.55, 0), (0.16, 1.1, 0.16)))
        look.add("Rails", RED, box((0, 0.8, 0), (2.4, 0.1, 0.08)))
        look.add("Rails", RED, box((0, 0.4, 0), (2.4, 0.1, 0.08)))
        look.add("Garland", GARLAND_GREEN, box((0, 1.0, 0), (2.4, 0.14, 0.16)))
        look.add("Bulbs", WARM_BULB, prim("Sphere", (0, 1.06, 0.1), (0.14, 0.14, 0.14)), lit=False)
        look.add("Snow", SNOW, box((0, 1.1, 0), (2.4, 0.06, 0.2)))
    else:
        look.add("Posts", WHITE, box((-1.2, 0.5, 0), (0.14, 1.0, 0.14)))
        for k in range(5):
            look.add("Pickets", WHITE, box((-0.96 + k * 0.48, 0.45, 0), (0.12, 0.9, 0.06)))
            look.add("Pickets", WHITE, prim("Cone", (-0.96 + k * 0.48, 0.95, 0), (0.12, 0.1, 0.06)))
        look.add("Rails", WOOD, box((0, 0.65, -0.05), (2.4, 0.08, 0.04)))
        look.add("Rails", WOOD, box((0, 0.3, -0.05), (2.4, 0.08, 0.04)))
    return template(name, look)


def lamp(name, winter):
    """A post at the origin with its arm reaching along -x (toward the row's middle when it
    stands on the +x side; the code turns it for the other side)."""
    look = Look()
    pole = METAL if not winter else METAL_WINTER
    look.add("Pole", pole, prim("Cylinder", (0, 2.0, 0), (0.16, 2.0, 0.16)))
    look.add("Pole", pole, prim("Cylinder", (0, 0.12, 0), (0.4, 0.12, 0.4)))
    look.add("Pole", pole, box((-0.55, 3.95, 0), (1.2, 0.1, 0.1)))
    look.add("Hood", pole, prim("Cone", (-1.1, 3.85, 0), (0.6, 0.25, 0.6)))
    look.add("Light", WARM_BULB, prim("Sphere", (-1.1, 3.72, 0), (0.3, 0.16, 0.3)), lit=False)
    if winter:
        look.add("Garland", GARLAND_RED, prim("Cylinder", (0, 2.4, 0), (0.22, 0.1, 0.22)))
        look.add("Garland", GARLAND_RED, prim("Cylinder", (0, 1.6, 0), (0.22, 0.1, 0.22)))
        look.add("Wreath", GARLAND_GREEN, prim("Cylinder", (0.02, 3.0, 0), (0.5, 0.08, 0.5), (0, 0, 90)))
        look.add("Snow", SNOW, prim("Sphere", (-1.1, 4.02, 0), (0.55, 0.15, 0.55)))
    return template(name, look)


# ---- decorations ----------------------------------------------------------------------------


def deco(name, parts):
    look = Look()
    for group, colour, part in parts:
        look.add(group, colour, part, shadows=part.get("primitive") not in ("Cylinder",) or part["scale"][1] > 0.05)
    return template(name, look)


DECORATIONS = {
    "SwDecoLeaves": [("Leaves", "#d9892b", prim("Cylinder", (0, TOP, 0), (0.5, 0.01, 0.35))),
                     ("Leaves2", "#c9542e", prim("Cylinder", (0.3, TOP, 0.3), (0.4, 0.01, 0.3)))],
    "SwDecoCrack": [("Crack", STONE_JOINT, box((0, TOP + 0.002, 0), (0.08, 0.01, 1.2), (0, 25, 0))),
                    ("Crack", STONE_JOINT, box((0.15, TOP + 0.002, 0.6), (0.06, 0.01, 0.6), (0, -30, 0)))],
    "SwDecoFlowerPot": [("Pot", TERRACOTTA, prim("Cylinder", (0, 0.35, 0), (0.5, 0.2, 0.5))),
                        ("Leaves", LEAF, prim("Sphere", (0, 0.65, 0), (0.6, 0.4, 0.6))),
                        ("Flowers", FLOWER_RED, prim("Sphere", (0.12, 0.8, 0.08), (0.18, 0.18, 0.18)))],
    "SwDecoPuddle": [("Water", "#9cc9e8", prim("Cylinder", (0, TOP + 0.002, 0), (1.0, 0.005, 0.7)))],
    "GrDecoFlowers": [("Stems", LEAF, prim("Cone", (0, 0.15, 0), (0.3, 0.3, 0.3))),
                      ("Red", FLOWER_RED, prim("Sphere", (0.1, 0.34, 0), (0.16, 0.12, 0.16))),
                      ("Yellow", FLOWER_YELLOW, prim("Sphere", (-0.12, 0.3, 0.1), (0.16, 0.12, 0.16))),
                      ("White", FLOWER_WHITE, prim("Sphere", (0.02, 0.28, -0.14), (0.14, 0.1, 0.14)))],
    "GrDecoStone": [("Stone", PEBBLE, prim("Sphere", (0, 0.1, 0), (0.7, 0.4, 0.55)))],
    "GrDecoMushroom": [("Stem", WHITE, prim("Cylinder", (0, 0.12, 0), (0.12, 0.12, 0.12))),
                       ("Cap", RED, prim("Sphere", (0, 0.26, 0), (0.34, 0.18, 0.34)))],
    "XmDecoSnowLump": [("Snow", SNOW, prim("Sphere", (0, 0.12, 0), (0.9, 0.35, 0.7))),
                       ("Shade", SNOW_BLUE, prim("Sphere", (0.25, 0.06, 0.2), (0.5, 0.2, 0.4)))],
    "XmDecoIce": [("Ice", ICE, prim("Cylinder", (0, TOP + 0.002, 0), (1.0, 0.005, 0.7)))],
    "XmDecoCandyCane": [("White", WHITE, prim("Cylinder", (0, 0.45, 0), (0.1, 0.45, 0.1))),
                        ("Red", RED, prim("Cylinder", (0, 0.55, 0), (0.11, 0.06, 0.11))),
                        ("Red", RED, prim("Cylinder", (0, 0.3, 0), (0.11, 0.06, 0.11))),
                        ("White", WHITE, prim("Sphere", (0.1, 0.92, 0), (0.22, 0.16, 0.12)))],
    "XmDecoGift": [("Box", GARLAND_RED, box((0, 0.2, 0), (0.4, 0.4, 0.4))),
                   ("Ribbon", GOLD, box((0, 0.2, 0), (0.42, 0.42, 0.08))),
                   ("Ribbon", GOLD, box((0, 0.2, 0), (0.08, 0.42, 0.42)))],
}


# ---- the start platform ---------------------------------------------------------------------
# Everything behind the first row: x from -24 to 1.5, z from -58 to 58. The tiles are strips
# across the platform, turned a quarter so their own x runs along the world z (the decorations
# spread 35 either way along it and 7 across).

PLATFORM_BACK = -24.0
PLATFORM_FRONT = 1.5
PLATFORM_HALF = 58.5


def platform_tiles(winter):
    tiles = []
    depth = 5.1
    n = int(round((PLATFORM_FRONT - PLATFORM_BACK) / depth))
    for k in range(n):
        x = PLATFORM_FRONT - depth / 2 - k * depth
        look = Look()
        a = (SNOW_SHADE if k % 2 == 0 else SNOW_BLUE) if winter else (PLAZA if k % 2 == 0 else PLAZA_DARK)
        # In the tile's own axes: x along the world z, z along the world x.
        look.add("Ground", a, box((0, -0.05, 0), (2 * PLATFORM_HALF, 0.2, depth)), shadows=False)
        look.add("Joints", SNOW_BLUE if winter else STONE_JOINT, box((0, 0.055, depth / 2 - 0.04), (2 * PLATFORM_HALF, 0.01, 0.08)),
                 shadows=False)
        tiles.append({"name": "Tile%d" % k, "transform": {"position": [round(x, 3), 0, 0], "rotation": [0, 90, 0]},
                      "children": look.children()})
    return tiles


def platform_scenery(winter):
    """Fixed scenery off to the sides: the back wall of hedges or snowbanks."""
    look = Look()
    if winter:
        look.add("Bank", SNOW, box((PLATFORM_BACK - 1.5, 0.6, 0), (2.5, 1.4, 2 * PLATFORM_HALF + 4)))
        look.add("Firs", FIR, prim("Cone", (PLATFORM_BACK - 1.5, 2.4, -20), (2.4, 2.2, 2.4)))
        look.add("Firs", FIR, prim("Cone", (PLATFORM_BACK - 1.5, 2.4, 20), (2.4, 2.2, 2.4)))
    else:
        look.add("Hedge", LEAF, box((PLATFORM_BACK - 1.5, 0.7, 0), (2.2, 1.4, 2 * PLATFORM_HALF + 4)))
        look.add("Trunks", TRUNK, prim("Cylinder", (PLATFORM_BACK - 1.5, 1.6, -20), (0.4, 1.0, 0.4)))
        look.add("Trunks", TRUNK, prim("Cylinder", (PLATFORM_BACK - 1.5, 1.6, 20), (0.4, 1.0, 0.4)))
        look.add("Crowns", LEAF_LIGHT, prim("Sphere", (PLATFORM_BACK - 1.5, 3.2, -20), (2.6, 2.2, 2.6)))
        look.add("Crowns", LEAF_LIGHT, prim("Sphere", (PLATFORM_BACK - 1.5, 3.2, 20), (2.6, 2.2, 2.6)))
    return {"name": "Scenery", "children": look.children()}


PLATFORM_DECO = {
    "PfDecoFlowerBed": [("Bed", "#8a5a3b", box((0, 0.12, 0), (2.2, 0.24, 1.0))),
                        ("Leaves", LEAF, box((0, 0.32, 0), (2.0, 0.2, 0.8))),
                        ("Red", FLOWER_RED, prim("Sphere", (-0.6, 0.46, 0), (0.22, 0.16, 0.22))),
                        ("Yellow", FLOWER_YELLOW, prim("Sphere", (0.1, 0.46, 0.15), (0.22, 0.16, 0.22))),
                        ("White", FLOWER_WHITE, prim("Sphere", (0.7, 0.46, -0.1), (0.22, 0.16, 0.22)))],
    "PfDecoTree": [("Tub", TERRACOTTA, prim("Cylinder", (0, 0.3, 0), (0.9, 0.3, 0.9))),
                   ("Trunk", TRUNK, prim("Cylinder", (0, 0.9, 0), (0.25, 0.5, 0.25))),
                   ("Crown", LEAF_LIGHT, prim("Sphere", (0, 1.9, 0), (1.6, 1.4, 1.6)))],
    "PfDecoBalloons": [("String", WHITE, box((0, 1.0, 0), (0.02, 2.0, 0.02))),
                       ("Red", FLOWER_RED, prim("Sphere", (0, 2.2, 0), (0.5, 0.6, 0.5))),
                       ("Blue", SIGN_BLUE, prim("Sphere", (0.35, 2.0, 0.1), (0.45, 0.55, 0.45))),
                       ("Yellow", FLOWER_YELLOW, prim("Sphere", (-0.3, 2.05, -0.15), (0.45, 0.55, 0.45)))],
    "PfDecoFir": [("Fir", FIR, prim("Cone", (0, 1.1, 0), (1.7, 1.2, 1.7))),
                  ("Fir", FIR, prim("Cone", (0, 2.0, 0), (1.2, 0.9, 1.2))),
                  ("Snow", SNOW, prim("Cone", (0, 2.5, 0), (0.6, 0.4, 0.6))),
                  ("Star", GOLD, prim("Sphere", (0, 3.0, 0), (0.3, 0.3, 0.3)))],
    "PfDecoLantern": [("Post", METAL_WINTER, prim("Cylinder", (0, 1.1, 0), (0.14, 1.1, 0.14))),
                      ("Light", WARM_BULB, prim("Sphere", (0, 2.3, 0), (0.4, 0.4, 0.4))),
                      ("Snow", SNOW, prim("Cone", (0, 2.55, 0), (0.5, 0.2, 0.5)))],
}


def modifier(name, scale=False, proportion=True, koef=1):
    return {"prefab": "#" + name, "scaleSize": scale, "proportionScale": proportion, "MaxDownscaleKoef": koef}


def start_platform():
    # The start area (the grandma at the origin, the hero beside her) is kept free.
    excluded = [{"x": 7, "y": 6, "width": 14, "height": 16}]
    locations = {"name": "Locations", "children": []}
    for loc, winter in (("Basic", False), ("Christmas", True)):
        locations["children"].append({
            "name": loc,
            "active": loc == "Basic",
            "children": [{"name": "Tiles", "children": platform_tiles(winter)}, platform_scenery(winter),
                         resets.resetables(loc), birds.platform_flock(loc)],
        })
    basic_deco = [modifier("PfDecoFlowerBed"), modifier("PfDecoTree"), modifier("SwBench"),
                  modifier("PfDecoBalloons")]
    xmas_deco = [modifier("PfDecoFir"), modifier("XmSnowman"), modifier("XmGiftStack"), modifier("PfDecoLantern")]
    return {
        "name": "StartPlatform",
        # Ground for what is knocked over on the platform, level with the rows' ground.
        "components": [{"type": "BoxCollider", "fields": {
            "center": [(PLATFORM_BACK + PLATFORM_FRONT) / 2, -0.6, 0],
            "size": [PLATFORM_FRONT - PLATFORM_BACK, 1, 2 * PLATFORM_HALF]}},
                       {"type": "StartPlatformController", "fields": {
            "prefabSidewalkModifierObjectsList": basic_deco,
            "LocationSidewalkModifierObjectsList": [
                {"LocationName": "Basic", "SidewalkModifierContent": basic_deco},
                {"LocationName": "Christmas", "SidewalkModifierContent": xmas_deco}],
            "MaxCountRandomModifyElementsOnTile": 3,
            "MinCountRandomModifyElementsOnTile": 1,
            "ExcludedModifyRects": excluded,
            "prefabFence": "#PfFence",
            "transformParentFence": "./Fence",
            "LocationFenceElementList": [{"LocationName": "Basic", "prefab": "#PfFence"},
                                         {"LocationName": "Christmas", "prefab": "#PfFenceChristmas"}],
            "transformParentTiles": "./Locations/Basic/Tiles",
            "transformParentCoins": "./Coins",
        }}],
        "children": [locations, heroobjects.platform_layers(), {"name": "Fence"},
                     {"name": "Coins"}, resets.hooks(heroobjects.reset_calls())],
    }


# ---- the rows' controller -------------------------------------------------------------------


def by_location(basic, xmas, key):
    return [{"LocationName": "Basic", key: basic}, {"LocationName": "Christmas", key: xmas}]


def styles(names):
    return [{"SidewalkElementContent": ["#" + n]} for n in names]


def row_dressing(kind, width):
    if kind == "sidewalk":
        basic_tiles, xmas_tiles = styles(["SwTileA", "SwTileB", "SwTileC"]), styles(["SwTileSnowA", "SwTileSnowB"])
        basic_mod = [modifier("SwDecoLeaves"), modifier("SwDecoCrack"), modifier("SwDecoFlowerPot", True, True, 2),
                     modifier("SwDecoPuddle", True, False, 2)]
        xmas_mod = [modifier("XmDecoSnowLump", True, True, 2), modifier("XmDecoIce", True, False, 2),
                    modifier("XmDecoCandyCane"), modifier("XmDecoGift")]
        basic_env, xmas_env = props.SIDEWALK
        each, tile_x = 2, 4.0
    else:
        suffix = "Thin" if width < 4 else ""
        basic_tiles = styles(["GrTileA" + suffix, "GrTileB" + suffix])
        xmas_tiles = styles(["GrTileSnowA" + suffix, "GrTileSnowB" + suffix])
        basic_mod = [modifier("GrDecoFlowers"), modifier("GrDecoStone", True, True, 2), modifier("GrDecoMushroom")]
        xmas_mod = [modifier("XmDecoSnowLump", True, True, 2), modifier("XmDecoCandyCane"), modifier("XmDecoGift")]
        basic_env, xmas_env = props.GRASS
        each, tile_x = 3, max(1.0, width - 2.0)
    basic_mod = basic_mod + birds.row_modifiers("Basic", kind)
    xmas_mod = xmas_mod + birds.row_modifiers("Christmas", kind)
    fence = "#SwFence%d" % int(width)
    fence_x = "#SwFenceChristmas%d" % int(width)
    fields = {
        "prefabSidewalkElementsList": basic_tiles,
        "LocationSidewalkElementsList": by_location(basic_tiles, xmas_tiles, "LocationSidewalkElementContent"),
        "prefabEnviromentObjectsList": basic_env,
        "LocationEnviromentObjectsList": by_location(basic_env, xmas_env, "EnviromentObjectsContent"),
        "prefabFlashLightList": ["#SwLamp"],
        "LocationFlashLightList": by_location(["#SwLamp"], ["#SwLampChristmas"], "EnviromentObjectsContent"),
        "prefabFence": fence,
        "LocationFenceElementList": [{"LocationName": "Basic", "prefab": fence},
                                     {"LocationName": "Christmas", "prefab": fence_x}],
        "prefabSidewalkModifierObjectsList": basic_mod,
        "LocationSidewalkModifierObjectsList": by_location(basic_mod, xmas_mod, "SidewalkModifierContent"),
        "MaxCountRandomModifyElementsOnTile": 3,
        "ModifyEachNumberOfTile": each,
        "isRandomEachNumberOfTile": True,
        "TileSizeX": tile_x,
    }
    if kind == "milestone":
        # The milestone's own arch or fountains stand in the middle.
        fields["ExcludedModifyRects"] = [{"x": 14, "y": width / 2, "width": 28, "height": width}]
        fields["prefabEnviromentObjectsList"] = []
        fields["LocationEnviromentObjectsList"] = by_location([], [], "EnviromentObjectsContent")
    return {"type": "SideWalkController", "fields": fields}


def templates(fence_widths):
    """The dressing's templates, with a row fence for each of the rows' widths."""
    out = []
    for i, n in enumerate(("SwTileA", "SwTileB", "SwTileC")):
        out.append(sidewalk_tile(n, i, False))
    for i, n in enumerate(("SwTileSnowA", "SwTileSnowB")):
        out.append(sidewalk_tile(n, i, True))
    for suffix, width in (("", 8.0), ("Thin", 3.0)):
        out.append(grass_tile("GrTileA" + suffix, 0, False, width))
        out.append(grass_tile("GrTileB" + suffix, 1, False, width))
        out.append(grass_tile("GrTileSnowA" + suffix, 0, True, width))
        out.append(grass_tile("GrTileSnowB" + suffix, 1, True, width))
    for w in fence_widths:
        out.append(row_fence("SwFence%d" % w, float(w), False))
        out.append(row_fence("SwFenceChristmas%d" % w, float(w), True))
    out.append(platform_fence("PfFence", False))
    out.append(platform_fence("PfFenceChristmas", True))
    out.append(lamp("SwLamp", False))
    out.append(lamp("SwLampChristmas", True))
    for name, parts in list(DECORATIONS.items()) + list(PLATFORM_DECO.items()):
        out.append(deco(name, parts))
    out += props.templates()
    out.append(start_platform())
    return out
