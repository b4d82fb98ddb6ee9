"""The birds of the scenery: two of each location (Basic: a grey pigeon and a brown sparrow;
Christmas: a bullfinch with its red breast and a snow-white dove), and the generators that place
one of them (templates Bird*). The sidewalk and grass rows carry generators among their
decorations (row_modifiers), the start platform a flock on each location's own ground
(platform_flock).

A bird is built facing +z with its feet at the origin. Its BirdController turns "Model" by 30
degrees about its own x axis at take-off; "Model" is turned half round about y and holds "Body"
turned back again, so the bird looks the same at rest and lifts its head, not its tail, when it
takes off. The wings hinge at the shoulders and rest folded down along the body's sides; a flap
lifts them about the bird's long axis (45 degrees while idle, 90 in flight). The root carries the
trigger that notices the hero.
"""

from content.common import Look, box, prim
from content.palette import CARROT, COAL, SNOW, SNOW_SHADE, WHITE

# How near the hero may come before a bird takes off (half the trigger's width).
NOTICE_RADIUS = 2.0
# The wings' folded angle below the horizontal.
WING_REST = 30

# Colours of the birds.
PIGEON_GREY = "#9aa3b5"
PIGEON_WING = "#b3bccd"
PIGEON_DARK = "#6c7488"
PIGEON_NECK = "#5fae9a"
PIGEON_FEET = "#f07a86"
SPARROW_BROWN = "#a86f42"
SPARROW_DARK = "#6e4529"
SPARROW_BELLY = "#e9d6b4"
SPARROW_CAP = "#8d8f99"
BULLFINCH_RED = "#ff5a4a"
BULLFINCH_GREY = "#8e95a6"
BULLFINCH_CAP = COAL
BULLFINCH_BAR = WHITE
DOVE_WING = "#e2eaf6"
DOVE_TAIL = "#c6d4ea"
BEAK_DARK = "#4a4452"


class Kind:
    """The colours and size of one bird."""

    def __init__(self, name, size, back, belly, head, wing, tail, beak, feet, neck=None, cap=None,
                 bar=None, breast=None):
        self.name = name
        self.size = size
        self.back = back
        self.belly = belly
        self.head = head
        self.wing = wing
        self.tail = tail
        self.beak = beak
        self.feet = feet
        self.neck = neck
        self.cap = cap
        self.bar = bar
        self.breast = breast


KINDS = [
    Kind("BirdPigeon", 0.9, PIGEON_GREY, PIGEON_GREY, PIGEON_DARK, PIGEON_WING, PIGEON_DARK, BEAK_DARK,
         PIGEON_FEET, neck=PIGEON_NECK, bar=PIGEON_DARK),
    Kind("BirdSparrow", 0.72, SPARROW_BROWN, SPARROW_BELLY, SPARROW_BROWN, SPARROW_DARK, SPARROW_DARK,
         BEAK_DARK, SPARROW_DARK, cap=SPARROW_CAP, bar=SPARROW_BELLY),
    Kind("BirdBullfinch", 0.78, BULLFINCH_GREY, BULLFINCH_RED, BULLFINCH_CAP, COAL, COAL, COAL, COAL,
         bar=BULLFINCH_BAR, breast=BULLFINCH_RED),
    Kind("BirdDove", 0.9, SNOW, SNOW, SNOW, DOVE_WING, DOVE_TAIL, CARROT, CARROT, bar=SNOW_SHADE),
]

LOCATIONS = {"Basic": ["BirdPigeon", "BirdSparrow"], "Christmas": ["BirdBullfinch", "BirdDove"]}


def scaled(kind, shape, pos, size, rot=(0, 0, 0)):
    s = kind.size
    return prim(shape, [round(v * s, 4) for v in pos], [round(v * s, 4) for v in size], rot)


def by_colour(parts):
    """A look of (colour, part) pairs with one renderer per colour: a bird has few of them, and
    the level carries dozens of birds."""
    look, names = Look(), {}
    for colour, part, shadows in parts:
        names.setdefault(colour, "Paint%d" % len(names))
        look.add(names[colour], colour, part, shadows=shadows)
    return look


def body_look(k):
    parts = [
        (k.back, scaled(k, "Sphere", (0, 0.32, -0.02), (0.44, 0.38, 0.62)), True),
        (k.back, scaled(k, "Sphere", (0, 0.58, 0.22), (0.34, 0.32, 0.32)), True),
        (k.breast or k.belly, scaled(k, "Sphere", (0, 0.27, 0.07), (0.38, 0.3, 0.46)), True),
        (k.cap or k.head, scaled(k, "Sphere", (0, 0.66, 0.22), (0.3, 0.18, 0.28)), True),
        (k.tail, scaled(k, "Cone", (0, 0.34, -0.42), (0.26, 0.3, 0.05), (70, 0, 0)), True),
        (k.beak, scaled(k, "Cone", (0, 0.56, 0.43), (0.08, 0.13, 0.07), (90, 0, 0)), True),
        (k.feet, scaled(k, "Cylinder", (-0.07, 0.06, 0.04), (0.045, 0.06, 0.045)), True),
        (k.feet, scaled(k, "Cylinder", (0.07, 0.06, 0.04), (0.045, 0.06, 0.045)), True),
    ]
    if k.neck:
        parts.append((k.neck, scaled(k, "Sphere", (0, 0.46, 0.17), (0.36, 0.24, 0.28)), True))
    for side in (-1, 1):
        parts.append((COAL, scaled(k, "Sphere", (0.13 * side, 0.62, 0.31), (0.07, 0.07, 0.07)), False))
    return by_colour(parts)


def wing(k, side):
    """The left (side -1) or right (side 1) wing: hinged at the shoulder, laid out reaching
    outward along x and turned down to rest."""
    parts = [(k.wing, scaled(k, "Sphere", (side * 0.13, 0, -0.08), (0.28, 0.07, 0.46)), True)]
    if k.bar:
        parts.append((k.bar, scaled(k, "Box", (side * 0.14, 0.025, -0.02), (0.2, 0.04, 0.06)), True))
    name = "LeftWing" if side < 0 else "RightWing"
    s = k.size
    return {"name": name,
            "transform": {"position": [round(side * 0.09 * s, 4), round(0.5 * s, 4), round(0.02 * s, 4)],
                          "rotation": [0, 0, -side * WING_REST]},
            "children": by_colour(parts).children()}


def bird(k):
    centre = round(0.35 * k.size, 4)
    body = {"name": "Body", "transform": {"position": [0, -centre, 0], "rotation": [0, 180, 0]},
            "children": body_look(k).children() + [wing(k, -1), wing(k, 1)]}
    return {
        "name": k.name,
        "components": [
            {"type": "BirdController", "fields": {
                "leftWingObject": "./Model/Body/LeftWing", "rightWingObject": "./Model/Body/RightWing",
                "birdModel": "./Model"}},
            # Above the ground only, so it never overlaps the row's own collider below.
            {"type": "BoxCollider", "fields": {"center": [0, 1.0, 0], "size": [2 * NOTICE_RADIUS, 1.9, 2 * NOTICE_RADIUS],
                                               "isTrigger": True}},
        ],
        "children": [{"name": "Model", "transform": {"position": [0, centre, 0], "rotation": [0, 180, 0]},
                      "children": [body]}],
    }


# ---- generators -----------------------------------------------------------------------------
# One per location and ground: the sidewalk slabs' top is at 0.15, grass and snow lie at 0 to
# 0.02, the start platform's tiles at 0.05. Grass rows may be 3 wide, so birds keep nearer there.

GROUNDS = {"": (0.15, 1.5), "Grass": (0.02, 1.0), "Platform": (0.05, 1.0)}


def generator_name(location, ground):
    return "BirdGenerator%s%s" % (location, ground)


def generator(location, ground):
    height, radius = GROUNDS[ground]
    return {"name": generator_name(location, ground), "components": [
        {"type": "BirdGeneratorController", "fields": {
            "prefabBirdList": ["#" + n for n in LOCATIONS[location]], "radiusForGenerate": radius,
            "locationHeight": height}}]}


def row_modifiers(location, kind):
    """The decoration entries that scatter birds over a dressed row of `kind` ("sidewalk",
    "grass" or "milestone")."""
    ground = "" if kind == "sidewalk" else "Grass"
    entry = {"prefab": "#" + generator_name(location, ground), "scaleSize": False,
             "proportionScale": False, "MaxDownscaleKoef": 1}
    # Decorations fall on any tile of the row's 190 units, of which the screen shows some 16:
    # sidewalks, where birds belong, draw them twice as often.
    return [entry] * (2 if kind == "sidewalk" else 1)


# Where the start platform's birds sit: either side of the start, in front of the hedge and a
# little off the grandma's way, in the platform's axes (x toward the level, z across).
PLATFORM_SPOTS = [(0.3, 5.5), (0.0, -5.0), (-0.5, -8.5), (-0.8, 9.0)]


def platform_flock(location):
    """A child for the platform's location object holding its generators. Each generator is a
    direct child, so the restorer on "Birds", which swaps its children for pristine copies when
    the platform is prepared, gives every run fresh birds on their spots (a copy makes its own
    bird)."""
    children = []
    for k, (x, z) in enumerate(PLATFORM_SPOTS):
        children.append({"template": generator_name(location, "Platform"), "name": "BirdGenerator%d" % k,
                         "transform": {"position": [x, 0, z]}})
    return {"name": "Birds", "components": [{"type": "ResetableObjectsController"}], "children": children}


def templates():
    out = [bird(k) for k in KINDS]
    for location in LOCATIONS:
        for ground in GROUNDS:
            out.append(generator(location, ground))
    return out
