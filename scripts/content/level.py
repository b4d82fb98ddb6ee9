"""The level (templates Row*, the road tiles, tunnel, lane sign, road decorations, milestone
rows and the charcoal silhouette) and the milestone map icons (icons/*.png).

Every row is built the same way so that the game code finds what it expects: a solid box collider
on the root whose x size is the row's width (its top a little below the surface, so that traffic
never rubs on it), a LevelLineController, and a "Locations" child with one child per location
("Basic", "Christmas"); sidewalk rows also carry an empty "LocationAdditionLayers". Road rows add
the RoadController, the vehicle parent, two lanes with their spawn points inside the tunnels and
an exit trigger beyond the spawn points at each end. The sidewalk, grass and milestone rows carry
the SideWalkController that lays their dressing (see dressing).

Rows run along world z. Tiles and tunnel pieces are turned a quarter about y, as the road code
expects (their own z axis runs across the road, so the road's width scale narrows them); their
shapes are written here in row axes (x across, z along) and turned when written out.
"""

import math

from content import dressing, heroobjects, pickups
from content.common import Look, box, garland, hexrgb, look_object, png, prim
from content.palette import (ASPHALT, ASPHALT_FAST, ASPHALT_FASTEST, ASPHALT_PATCH, BIKE_LANE,
                             CHARCOAL, DASH, EDGE, FIR, FIR_DARK, FLAG_BLUE, FLAG_RED, FLAG_YELLOW,
                             GARLAND_GREEN, GARLAND_RED, GOLD, GRASS_A, GRASS_B, HILL, ICE, KERB,
                             LEAF, LEAF_LIGHT, OUTLINE, SIGN_BLUE, SNOW, SNOW_BLUE, SNOW_SHADE,
                             STONE, STONE_JOINT, TRUNK, TUNNEL, TUNNEL_DARK, TUNNEL_INNER, WATER)

ROW_LENGTH = 160.0
LOCATIONS = ("Basic", "Christmas")


def locations(looks):
    """The "Locations" child: one child per location holding that location's look."""
    return {
        "name": "Locations",
        "children": [
            {"name": loc, "active": loc == "Basic", "children": looks.get(loc, Look()).children()}
            for loc in LOCATIONS
        ],
    }


def row_root(name, width, components=(), children=(), addition_layers=False):
    kids = list(children)
    if addition_layers:
        kids.append({"name": "LocationAdditionLayers", "children": []})
    return {
        "name": name,
        "components": [
            {
                "type": "BoxCollider",
                "fields": {"center": [0, -0.6, 0], "size": [width, 1, ROW_LENGTH]},
            },
            {"type": "LevelLineController"},
        ]
        + list(components),
        "children": kids,
    }


# ---- ground looks -------------------------------------------------------------------------


def grass_look(width, seed):
    look = Look()
    half = ROW_LENGTH / 2
    z = -half
    i = seed
    while z < half:
        colour = ("GrassA", GRASS_A) if i % 2 == 0 else ("GrassB", GRASS_B)
        look.add(colour[0], colour[1], box((0, -0.05, z + 2), (width, 0.1, 4)), shadows=False)
        z += 4
        i += 1
    return look


def snow_look(width, seed):
    look = Look()
    half = ROW_LENGTH / 2
    z = -half
    i = seed
    while z < half:
        colour = ("Snow", SNOW) if i % 2 == 0 else ("SnowShade", SNOW_SHADE)
        look.add(colour[0], colour[1], box((0, -0.04, z + 2.5), (width, 0.12, 5)), shadows=False)
        z += 5
        i += 1
    return look


def tree(look, x, z, scale=1.0):
    look.add("Trunks", TRUNK, prim("Cylinder", (x, 0.6 * scale, z), (0.35 * scale, 0.6 * scale, 0.35 * scale)))
    look.add("Leaves", LEAF, prim("Sphere", (x, 1.9 * scale, z), (1.8 * scale, 1.6 * scale, 1.8 * scale)))
    look.add("LeavesLight", LEAF_LIGHT, prim("Sphere", (x + 0.3 * scale, 2.3 * scale, z - 0.2 * scale), (1.0 * scale, 0.9 * scale, 1.0 * scale)))


def bush(look, x, z, scale=1.0):
    look.add("Leaves", LEAF, prim("Sphere", (x, 0.4 * scale, z), (1.3 * scale, 0.9 * scale, 1.1 * scale)))


def fir(look, x, z, scale=1.0):
    look.add("Trunks", TRUNK, prim("Cylinder", (x, 0.35 * scale, z), (0.3 * scale, 0.35 * scale, 0.3 * scale)))
    for k, (y, d, h) in enumerate(((1.1, 1.9, 1.4), (1.9, 1.5, 1.2), (2.6, 1.0, 1.0))):
        look.add("Fir" if k % 2 == 0 else "FirDark", FIR if k % 2 == 0 else FIR_DARK,
                 prim("Cone", (x, y * scale, z), (d * scale, h * scale, d * scale)))
        look.add("FirSnow", SNOW, prim("Cone", (x, (y + h * 0.32) * scale, z), (d * 0.45 * scale, h * 0.35 * scale, d * 0.45 * scale)))


def scatter(width, spots, seed):
    """Fixed spots off the walking line: (x, z) pairs, far enough along z to keep the play clear."""
    out = []
    a = seed * 7919
    for k, z in enumerate(spots):
        a = (a * 1103515245 + 12345) & 0x7FFFFFFF
        x = ((a % 1000) / 1000.0 - 0.5) * (width - 1.6)
        out.append((x, z))
    return out


TREE_SPOTS = (-46, -33, -24, -15, 15, 24, 33, 46)


def grass_row(name, width, seed, trees=True):
    basic = grass_look(width, seed)
    xmas = snow_look(width, seed)
    if trees:
        for k, (x, z) in enumerate(scatter(width, TREE_SPOTS, seed)):
            if width >= 6:
                (tree if k % 2 == 0 else bush)(basic, x, z, 1.0)
                fir(xmas, x, z, 1.1 if k % 2 == 0 else 0.8)
            else:
                bush(basic, x, z, 0.7)
                fir(xmas, x, z, 0.6)
    return row_root(name, width, children=[locations({"Basic": basic, "Christmas": xmas})])


def sidewalk_row(name, width):
    basic, xmas = Look(), Look()
    half = ROW_LENGTH / 2
    for look, top, joint in ((basic, STONE, STONE_JOINT), (xmas, SNOW, SNOW_BLUE)):
        look.add("Slabs", top, box((0, 0.05, 0), (width - 0.6, 0.2, ROW_LENGTH)), shadows=False)
        look.add("Kerbs", KERB if look is basic else SNOW_SHADE,
                 box((-(width / 2 - 0.2), 0.08, 0), (0.4, 0.32, ROW_LENGTH)))
        look.add("Kerbs", KERB if look is basic else SNOW_SHADE,
                 box((width / 2 - 0.2, 0.08, 0), (0.4, 0.32, ROW_LENGTH)))
        z = -half
        while z < half:
            look.add("Joints", joint, box((0, 0.155, z), (width - 0.6, 0.01, 0.08)), shadows=False)
            z += 2
        look.add("Joints", joint, box((0, 0.155, 0), (0.08, 0.01, ROW_LENGTH)), shadows=False)
    return row_root(name, width, children=[locations({"Basic": basic, "Christmas": xmas})],
                    addition_layers=True)


# ---- roads ----------------------------------------------------------------------------------

ROAD_W = 10.0
TILE_L = 20.0


def road_tile(name, asphalt, centre, extras=None):
    """A 20 long tile in row axes: asphalt, kerbs, yellow edges and a centre marking."""
    look = Look(turn=True)
    look.add("Asphalt", asphalt, box((0, -0.1, 0), (ROAD_W, 0.2, TILE_L)), shadows=False)
    for side in (-1, 1):
        look.add("Kerbs", KERB, box((side * (ROAD_W / 2 + 0.15), 0.0, 0), (0.3, 0.3, TILE_L)))
        look.add("Edges", EDGE, box((side * (ROAD_W / 2 - 0.45), 0.005, 0), (0.22, 0.02, TILE_L)),
                 shadows=False)
    if centre == "dashes":
        for z in (-5, 5):
            look.add("Dashes", DASH, box((0, 0.005, z), (0.24, 0.02, 4)), shadows=False)
    elif centre == "double":
        for x in (-0.18, 0.18):
            look.add("Edges", EDGE, box((x, 0.005, 0), (0.14, 0.02, TILE_L)), shadows=False)
    elif centre == "long":
        for z in (-6, 0, 6):
            look.add("Dashes", DASH, box((0, 0.005, z), (0.3, 0.02, 3)), shadows=False)
    if extras:
        extras(look)
    snow = Look(turn=True)
    for side in (-1, 1):
        snow.add("SnowBanks", SNOW, box((side * (ROAD_W / 2 + 0.25), 0.12, 0), (0.7, 0.36, TILE_L)))
        for z in (-7, 1, 6):
            snow.add("SnowBanks", SNOW,
                     prim("Sphere", (side * (ROAD_W / 2 + 0.2), 0.25, z + side), (1.0, 0.55, 1.8)))
        snow.add("Frost", SNOW_BLUE, box((side * (ROAD_W / 2 - 0.15), 0.004, 0), (0.35, 0.012, TILE_L)),
                 shadows=False)
    kerb_lights(snow, ROAD_W / 2 + 0.25)
    root = {
        "name": name,
        "transform": {"rotation": [0, 90, 0]},
        "children": look.children() + [locations({"Christmas": snow})],
    }
    return root


def kerb_lights(look, x_kerb):
    """Christmas lights along both kerbs of a 20 long tile (row axes): low white posts every 5
    units with a red and green chain sagging between them and warm bulbs."""
    post_h = 1.0
    span = 5.0
    for side in (-1, 1):
        x = side * x_kerb
        for z in (-7.5, -2.5, 2.5, 7.5):
            look.add("LightPosts", SNOW_SHADE, box((x, post_h / 2, z), (0.16, post_h, 0.16)),
                     shadows=False)
        points = []
        for k in range(32):
            z = -10 + 0.625 * k
            t = ((z + 7.5) % span) / span  # 0 at a post, 1 at the next
            points.append((x, post_h - 0.45 * 4 * t * (1 - t), z))
        # Too fine to cast a shadow that reads from the game camera; they would only cost.
        garland(look, points, bead=0.2, bulb=0.22, every=2, shadows=False)


def patched(look):
    look.add("Patches", ASPHALT_PATCH, box((2.2, 0.004, -3), (2.4, 0.01, 3.2)), shadows=False)


def rumble(look):
    for side in (-1, 1):
        for z in range(-9, 10, 2):
            look.add("Rumble", "#e85a4f" if (z // 2) % 2 == 0 else DASH,
                     box((side * (ROAD_W / 2 - 0.8), 0.006, z), (0.4, 0.02, 1)), shadows=False)


def bike_tile(name):
    look = Look(turn=True)
    look.add("Asphalt", BIKE_LANE, box((0, -0.1, 0), (ROAD_W, 0.2, TILE_L)), shadows=False)
    for side in (-1, 1):
        look.add("Kerbs", KERB, box((side * (ROAD_W / 2 + 0.2), 0.0, 0), (0.4, 0.3, TILE_L)))
        look.add("Edges", DASH, box((side * (ROAD_W / 2 - 0.5), 0.005, 0), (0.3, 0.02, TILE_L)),
                 shadows=False)
    for z in (-6, 0, 6):
        look.add("Dashes", DASH, box((0, 0.005, z), (0.3, 0.02, 2.5)), shadows=False)
    # A painted bicycle on each lane.
    for side in (-1, 1):
        x = side * 2.5
        for dz in (-0.9, 0.9):
            look.add("Symbols", DASH, prim("Cylinder", (x, 0.005, dz), (1.1, 0.01, 1.1)), shadows=False)
        look.add("Symbols", DASH, box((x, 0.006, 0), (0.2, 0.01, 1.8)), shadows=False)
    snow = Look(turn=True)
    for side in (-1, 1):
        snow.add("SnowBanks", SNOW, box((side * (ROAD_W / 2 + 0.3), 0.12, 0), (0.8, 0.36, TILE_L)))
        snow.add("Frost", SNOW_BLUE, box((side * (ROAD_W / 2 - 0.2), 0.004, 0), (0.5, 0.012, TILE_L)),
                 shadows=False)
    kerb_lights(snow, ROAD_W / 2 + 0.3)
    return {
        "name": name,
        "transform": {"rotation": [0, 90, 0]},
        "children": look.children() + [locations({"Christmas": snow})],
    }


def tunnel():
    """One 19 long piece from its mouth (z 0) away from the road (toward +z in row axes)."""
    L = 19.0
    look = Look(turn=True)
    wall_x = ROAD_W / 2 + 0.9
    # Walls and roof in one shell; the mouth's frame stands a little proud of it on every face.
    for side in (-1, 1):
        look.add("Shell", TUNNEL, box((side * wall_x, 3.5, L / 2), (1.6, 7, L)))
        look.add("Pillars", TUNNEL_DARK, box((side * (wall_x + 0.1), 4.3, 0.3), (2.2, 8.6, 1.0)))
    look.add("Shell", TUNNEL, box((0, 7.4, L / 2), (2 * wall_x + 1.6, 1.2, L)))
    look.add("Pillars", TUNNEL_DARK, box((0, 8.3, 0.3), (2 * wall_x + 2.2, 1.2, 1.0)))
    look.add("Inner", TUNNEL_INNER, box((0, 6.7, L / 2 + 0.4), (2 * wall_x - 1.6, 0.2, L - 0.8)),
             shadows=False)
    basic = Look(turn=True)
    basic.add("Hill", HILL, box((0, 8.4, L / 2 + 0.5), (2 * wall_x + 2.4, 0.9, L - 1)))
    basic.add("Hill", HILL, prim("Sphere", (-3, 8.9, L / 2), (5, 1.6, 9)))
    basic.add("Hill", HILL, prim("Sphere", (3.5, 8.8, L / 2 + 3), (4, 1.3, 7)))
    xmas = Look(turn=True)
    xmas.add("Snow", SNOW, box((0, 8.45, L / 2 + 0.5), (2 * wall_x + 2.6, 1.0, L - 0.6)))
    xmas.add("Snow", SNOW, prim("Sphere", (-3, 8.95, L / 2), (5, 1.6, 9)))
    xmas.add("Snow", SNOW, prim("Sphere", (3.5, 8.9, L / 2 + 3), (4, 1.3, 7)))
    # A garland sagging across the mouth, in front of the frame.
    n = 15
    xs = [-wall_x + k / (n - 1) * 2 * wall_x for k in range(n)]
    garland(xmas, [(x, 7.6 - 0.9 * (1 - (x / wall_x) ** 2), -0.45) for x in xs],
            bead=0.45, bulb=0.36, every=1)
    return {
        "name": "RoadTunnel",
        "transform": {"rotation": [0, 90, 0]},
        "children": look.children() + [locations({"Basic": basic, "Christmas": xmas})],
    }


def arrow_sign():
    """An arrow pointing up its own y on a blue plate behind it (+z); the road lays it flat."""
    look = Look()
    look.add("Plate", SIGN_BLUE, box((0, 0, 0.08), (1.9, 2.8, 0.12)))
    look.add("Arrow", DASH, box((0, -0.35, 0), (0.45, 1.4, 0.06)), lit=False)
    look.add("Arrow", DASH, prim("Cone", (0, 0.6, 0), (1.3, 0.5, 0.06)), lit=False)
    xmas = Look()
    xmas.add("SnowCap", SNOW, box((0, 1.45, 0.12), (2.0, 0.16, 0.3)))
    return {"name": "LaneArrowSign", "children": look.children() + [locations({"Christmas": xmas})]}


def decoration(name, parts):
    look = Look()
    for group, colour, part, lit in parts:
        look.add(group, colour, part, lit=lit, shadows=False)
    return {"name": name, "children": look.children()}


def road_row(name, width, bike):
    scale = width / ROAD_W
    lane_x = 2.5 * scale
    spawn_z = 75.0
    exit_z = 92.0
    sets = [
        {"RoadElementContent": ["#RoadTileDashed", "#RoadTilePatched"]},
        {"RoadElementContent": ["#RoadTileDouble"]},
        {"RoadElementContent": ["#RoadTileRumble"]},
        {"RoadElementContent": ["#BikeTile"]},
    ]
    basic_decos = [
        {"prefab": "#DecoManhole", "scaleSize": False, "proportionScale": False, "MaxDownscaleKoef": 1},
        {"prefab": "#DecoOilStain", "scaleSize": True, "proportionScale": True, "MaxDownscaleKoef": 2},
        {"prefab": "#DecoAsphaltPatch", "scaleSize": True, "proportionScale": False, "MaxDownscaleKoef": 2},
    ]
    xmas_decos = [
        {"prefab": "#DecoSnowPile", "scaleSize": True, "proportionScale": True, "MaxDownscaleKoef": 2},
        {"prefab": "#DecoIcePatch", "scaleSize": True, "proportionScale": False, "MaxDownscaleKoef": 2},
        {"prefab": "#DecoManhole", "scaleSize": False, "proportionScale": False, "MaxDownscaleKoef": 1},
    ]
    road = {
        "type": "RoadController",
        "fields": {
            "FirstLane": {"laneDirection": "FromLeft", "LeftSpawn": "./Lane1/LeftSpawn",
                          "RightSpawn": "./Lane1/RightSpawn"},
            "SecondLane": {"laneDirection": "FromRight", "LeftSpawn": "./Lane2/LeftSpawn",
                           "RightSpawn": "./Lane2/RightSpawn"},
            "RoadSpeed": 10,
            "CarsParent": "./Cars",
            "RoadWidthScale": scale,
            "typePoolingObjects": "Bike" if bike else "Car",
            "prefabRoadElementsList": sets,
            "prefabRoadTunnel": "#RoadTunnel",
            "prefabArrowSign": "#LaneArrowSign",
            "countTunnelSection": 3,
            "ModifierObjectsScaleRatio": 1,
            "prefabRoadModifierObjectsList": basic_decos,
            "LocationRoadModifierObjectsList": [
                {"LocationName": "Basic", "RoadModifierContent": basic_decos},
                {"LocationName": "Christmas", "RoadModifierContent": xmas_decos},
            ],
            "MaxCountRandomModifyElementsOnTile": 3 if bike else 4,
            "ModifyEachNumberOfTile": 2,
            "isRandomEachNumberOfTile": True,
        },
    }
    lanes = []
    for k, x in enumerate((-lane_x, lane_x)):
        lanes.append(
            {
                "name": "Lane%d" % (k + 1),
                "transform": {"position": [x, 0, 0]},
                "children": [
                    {"name": "LeftSpawn", "transform": {"position": [0, 0, spawn_z]}},
                    {"name": "RightSpawn", "transform": {"position": [0, 0, -spawn_z]}},
                ],
            }
        )
    exits = []
    for nm, z in (("ExitNear", -exit_z), ("ExitFar", exit_z)):
        exits.append(
            {
                "name": nm,
                "transform": {"position": [0, 1, z]},
                "components": [
                    {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [width, 4, 4]}},
                    {"type": "RoadExitTrigger"},
                ],
            }
        )
    children = [{"name": "Cars"}] + lanes + exits + [locations({})]
    return row_root(name, width, components=[road], children=children)


# ---- milestones, silhouette -----------------------------------------------------------------


def milestone_label(text, height, x=0.0):
    """The distance, upright and facing the camera (which looks along +x), at `height`, with
    its unit in the player's language ("Key_Milestone100" for "100 m")."""
    key = "Key_Milestone" + text.split()[0]
    return {
        "name": "Label",
        "transform": {"position": [x, height, 0], "rotation": [0, 90, 0]},
        "components": [
            {
                "type": "TextMesh",
                "fields": {"text": text, "fontSize": 96, "characterSize": 0.013,
                           "color": "#ffffff", "outlineColor": OUTLINE, "outlineWidth": 4},
            },
            {
                "type": "LocalizeStringEvent",
                "fields": {"stringReference": {"table": "UI", "key": key},
                           "target": "./Label:TextMesh", "targetMember": "text"},
            },
        ],
    }


def milestone_flags(width, distance_text):
    basic = grass_look(width, 0)
    xmas = snow_look(width, 0)
    for look, cloth, pole in ((basic, (FLAG_RED, FLAG_YELLOW, FLAG_BLUE), DASH),
                              (xmas, (GARLAND_RED, GARLAND_GREEN, GOLD), SNOW_SHADE)):
        # A paved band across, and an arch of two posts and a banner over the walking line.
        look.add("Band", STONE if look is basic else SNOW_BLUE, box((0, 0.02, 0), (3, 0.06, ROW_LENGTH)),
                 shadows=False)
        for side in (-1, 1):
            look.add("Posts", pole, prim("Cylinder", (0, 2.6, side * 6), (0.35, 2.6, 0.35)))
        look.add("Banner", cloth[0], box((0, 5.0, 0), (0.3, 1.6, 12.6)))
        for k, z in enumerate(range(-40, 41, 5)):
            if abs(z) < 8:
                continue
            look.add("Flags%d" % (k % 3), cloth[k % 3],
                     prim("Cone", (0.0, 2.4, z), (1.0, 1.2, 1.0), (0, 0, 180)))
            look.add("Posts", pole, prim("Cylinder", (0, 1.5, z), (0.12, 1.5, 0.12)))
    for k, z in enumerate((-18, -12, 12, 18)):
        tree(basic, (-1) ** k * 3.5, z, 1.0)
        fir(xmas, (-1) ** k * 3.5, z, 1.2)
    return row_root("MilestoneFlags", width,
                    children=[locations({"Basic": basic, "Christmas": xmas}), milestone_label(distance_text, 5.0, -0.2),
                              heroobjects.milestone_layers("MilestoneFlags")])


def milestone_fountain(width, distance_text):
    basic = grass_look(width, 1)
    xmas = snow_look(width, 1)
    for look in (basic, xmas):
        plaza = STONE if look is basic else SNOW_SHADE
        look.add("Plaza", plaza, prim("Cylinder", (0, 0.05, 0), (12, 0.06, 12)), shadows=False)
        look.add("Rim", KERB if look is basic else SNOW, prim("Cylinder", (0, 0.35, 7), (5, 0.35, 5)))
        look.add("Water" if look is basic else "Ice", WATER if look is basic else ICE,
                 prim("Cylinder", (0, 0.45, 7), (4.3, 0.32, 4.3)), shadows=False)
        look.add("Statue", GOLD, prim("Cylinder", (0, 1.4, 7), (0.8, 1.0, 0.8)))
        look.add("Statue", GOLD, prim("Sphere", (0, 3.0, 7), (1.4, 1.4, 1.4)))
        look.add("Rim", KERB if look is basic else SNOW, prim("Cylinder", (0, 0.35, -7), (5, 0.35, 5)))
        look.add("Water" if look is basic else "Ice", WATER if look is basic else ICE,
                 prim("Cylinder", (0, 0.45, -7), (4.3, 0.32, 4.3)), shadows=False)
        look.add("Statue", GOLD, prim("Cone", (0, 2.0, -7), (1.6, 1.6, 1.6)))
        # A sign arch over the walking line carries the distance.
        for side in (-1, 1):
            look.add("Posts", KERB if look is basic else SNOW, prim("Cylinder", (0, 2.6, side * 3.7), (0.4, 2.6, 0.4)))
        look.add("Banner", SIGN_BLUE if look is basic else GARLAND_GREEN, box((0, 5.0, 0), (0.3, 1.6, 7.8)))
    for k, z in enumerate((-26, -20, 20, 26)):
        tree(basic, (-1) ** k * 4, z, 1.1)
        fir(xmas, (-1) ** k * 4, z, 1.3)
    return row_root("MilestoneFountain", width,
                    children=[locations({"Basic": basic, "Christmas": xmas}), milestone_label(distance_text, 5.0, -0.2),
                              heroobjects.milestone_layers("MilestoneFountain")])


def silhouette():
    """A grandma drawn in charcoal, standing in her own x-y plane (head up +y); the level lays it
    flat on the ground."""
    parts = [
        prim("Sphere", (0, 1.55, 0), (0.5, 0.5, 0.02)),
        prim("Sphere", (0, 1.9, 0), (0.3, 0.3, 0.02)),
        prim("Cone", (0, 0.65, 0), (1.2, 0.9, 0.02)),
        box((0, 1.12, 0), (0.55, 0.5, 0.02)),
        box((-0.45, 1.05, 0), (0.16, 0.7, 0.02), (0, 0, -25)),
        box((0.45, 1.05, 0), (0.16, 0.7, 0.02), (0, 0, 25)),
        box((-0.18, -0.05, 0), (0.16, 0.45, 0.02)),
        box((0.18, -0.05, 0), (0.16, 0.45, 0.02)),
        box((0.8, 0.55, 0), (0.08, 1.3, 0.02), (0, 0, 8)),
        prim("Sphere", (0.9, -0.1, 0), (2.4, 1.2, 0.01)),
        prim("Sphere", (-0.6, 1.8, 0), (1.4, 0.9, 0.01)),
    ]
    # A little see-through, and nothing falls on it: a drawing on the ground, not an object.
    charcoal = look_object("Charcoal", CHARCOAL + "e0", parts, lit=True, shadows=False, mode="Transparent",
                           receive_shadows=False)
    return {"name": "CharcoalSilhouette", "children": [charcoal]}


# ---- icons ----------------------------------------------------------------------------------


def flag_icon(u, v):
    # A red pennant on a white pole inside a round badge.
    d = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
    if d > 0.5:
        return (0, 0, 0, 0)
    if d > 0.44:
        return hexrgb(OUTLINE) + (255,)
    if 0.3 < u < 0.36 and 0.18 < v < 0.82:
        return hexrgb("#ffffff") + (255,)
    if 0.36 <= u < 0.78 and 0.52 < v < 0.82 and abs(v - 0.67) < 0.15 * (0.78 - u) / 0.42 + 0.001:
        return hexrgb(FLAG_RED) + (255,)
    return hexrgb("#5bb03d") + (255,)


def star_icon(u, v):
    d = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
    if d > 0.5:
        return (0, 0, 0, 0)
    if d > 0.44:
        return hexrgb(OUTLINE) + (255,)
    a = math.atan2(v - 0.5, u - 0.5) - math.pi / 2
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    r = 0.16 + 0.2 * abs(1 - 2 * k)
    if d < r:
        return hexrgb(GOLD) + (255,)
    return hexrgb(SIGN_BLUE) + (255,)


def icon(paint, size=64):
    """An RGBA icon; paint(u, v) colours the point at u across and v up, both from 0 to 1."""
    return png(size, size, 4, lambda x, y: paint(x / (size - 1), 1 - y / (size - 1)))


def images():
    return [("icons/MilestoneFlag.png", icon(flag_icon)), ("icons/MilestoneStar.png", icon(star_icon))]


def templates():
    rows = [
        road_row("RowRoad", ROAD_W, bike=False),
        road_row("RowRoadBikes", 6.0, bike=True),
        dressed(sidewalk_row("RowSidewalk", 6.0), "sidewalk"),
        dressed(grass_row("RowGrasswalk", 8.0, 0), "grass"),
        dressed(grass_row("RowGrasswalkThin", 3.0, 1), "grass"),
        dressed(milestone_flags(12.0, "100 m"), "milestone"),
        dressed(milestone_fountain(14.0, "300 m"), "milestone"),
    ]
    widths = sorted({int(row_width(r)) for r in rows if r["name"] not in ("RowRoad", "RowRoadBikes")})
    return rows + [
        road_tile("RoadTileDashed", ASPHALT, "dashes"),
        road_tile("RoadTilePatched", ASPHALT, "dashes", patched),
        road_tile("RoadTileDouble", ASPHALT_FAST, "double"),
        road_tile("RoadTileRumble", ASPHALT_FASTEST, "long", rumble),
        bike_tile("BikeTile"),
        tunnel(),
        arrow_sign(),
        decoration("DecoManhole", [
            ("Cover", "#6e6a74", prim("Cylinder", (0, 0.01, 0), (1.1, 0.012, 1.1)), True),
            ("Grid", "#57535d", box((0, 0.025, 0), (0.8, 0.01, 0.12)), True),
        ]),
        decoration("DecoOilStain", [
            ("Stain", "#3c3842", prim("Cylinder", (0, 0.008, 0), (1.6, 0.008, 1.1)), True),
        ]),
        decoration("DecoAsphaltPatch", [
            ("Patch", ASPHALT_PATCH, box((0, 0.008, 0), (2.2, 0.012, 1.6)), True),
        ]),
        decoration("DecoSnowPile", [
            ("Snow", SNOW, prim("Sphere", (0, 0.1, 0), (1.6, 0.5, 1.3)), True),
            ("SnowShade", SNOW_SHADE, prim("Sphere", (0.5, 0.08, 0.3), (0.9, 0.35, 0.8)), True),
        ]),
        decoration("DecoIcePatch", [
            ("Ice", ICE, prim("Cylinder", (0, 0.008, 0), (2.0, 0.008, 1.4)), True),
        ]),
        silhouette(),
    ] + dressing.templates(widths)


def row_width(row):
    return next(c["fields"]["size"][0] for c in row["components"] if c["type"] == "BoxCollider")


def dressed(row, kind):
    """The row with the SideWalkController that lays its tiles, fences, lamps and decorations."""
    row["components"].append(dressing.row_dressing(kind, row_width(row)))
    row["children"] += pickups.row_generators(kind, row_width(row))
    return row
