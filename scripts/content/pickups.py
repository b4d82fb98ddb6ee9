"""The pick-ups of a run: the coin (Coin), the two boosters (BoosterSpeed, BoosterDefend) and the
coin generators that the safe rows carry near the walking line (row_generators).

A pick-up's parts that both locations share are its direct children; its "Locations" child holds
what only one location adds (the coin's holly, the boosters' bauble cap at Christmas), and the
pick-up shows the current location's child when it appears. Pick-ups spin about the vertical, so
their signs are solid shapes that read from any side: the coin a thick gold disc facing the
camera at rest, the speed booster a lime token with a lightning bolt, the defend booster a lilac
shield with a white cross, both larger than a coin and over a disc of their colour on the ground; the two colours are those of the grandma's blink while each booster runs.
"""

from content.common import Look, box, look_object, prim
from content.palette import GARLAND_GREEN, GARLAND_RED, GOLD, GOLD_DARK, WHITE

GOLD_LIGHT = "#ffe58a"
SPEED = "#80e600"  # the grandma's speed blink
SPEED_DARK = "#4f9e00"
BOLT = "#ffd23f"
DEFEND = "#bf96bf"  # the grandma's defend blink
DEFEND_DARK = "#8d5f9c"

COIN_HEIGHT = 1.0  # where a coin lies above its row (the row builders and the generators agree)


def locations(basic, christmas):
    """The "Locations" child: per location, the parts only that location adds."""
    return {"name": "Locations", "children": [
        {"name": "Basic", "children": basic.children()},
        {"name": "Christmas", "active": False, "children": christmas.children()},
    ]}


def pickup(name, look, radius, controller, basic, christmas):
    return {
        "name": name,
        "components": [{"type": "SphereCollider", "fields": {"radius": radius, "isTrigger": True}},
                       controller],
        "children": look.children() + [locations(basic, christmas)],
    }


# ---- the coin -------------------------------------------------------------------------------
# A disc 1 across and 0.24 thick, its faces toward -x and +x (toward the camera at rest), with
# a darker inner face and a raised bar on each side.


def coin():
    look = Look()
    look.add("Gold", GOLD, prim("Cylinder", (0, 0, 0), (1.0, 0.12, 1.0), (0, 0, 90)), lit=False)
    look.add("Face", GOLD_DARK, prim("Cylinder", (0, 0, 0), (0.7, 0.13, 0.7), (0, 0, 90)), lit=False)
    look.add("Mark", GOLD_LIGHT, box((0, 0, 0), (0.3, 0.44, 0.13)), lit=False, shadows=False)
    look.add("Mark", GOLD_LIGHT, box((0, 0.15, -0.06), (0.3, 0.1, 0.2)), lit=False, shadows=False)
    look.add("Glint", WHITE, box((0, 0.3, 0.22), (0.27, 0.08, 0.08), (45, 0, 0)), lit=False, shadows=False)
    holly = Look()
    holly.add("Holly", GARLAND_GREEN, prim("Sphere", (0, 0.51, -0.14), (0.12, 0.1, 0.26), (30, 0, 0)))
    holly.add("Holly", GARLAND_GREEN, prim("Sphere", (0, 0.51, 0.14), (0.12, 0.1, 0.26), (-30, 0, 0)))
    holly.add("Berries", GARLAND_RED, prim("Sphere", (0, 0.55, 0), (0.14, 0.14, 0.14)), lit=False)
    controller = {"type": "CoinController", "fields": {"rotateAnimationActive": True}}
    return pickup("Coin", look, 0.6, controller, Look(), holly)


# ---- the boosters ---------------------------------------------------------------------------
# About 1.4 tall around their centre, which floats 1.5 above the row, and lit so their shapes
# read; a disc of their colour on the ground under them marks them from the high camera however
# they are turned. At Christmas they hang from a bauble's gold cap.

GROUND = -1.32  # the marker's height below the centre: just above a row's paving


def bauble():
    look = Look()
    look.add("Cap", GOLD, prim("Cylinder", (0, 0.78, 0), (0.3, 0.08, 0.3)))
    look.add("Cap", GOLD, prim("Cylinder", (0, 0.9, 0), (0.18, 0.04, 0.18), (90, 0, 0)))
    return look


def marker(look, colour):
    look.add("Marker", colour, prim("Cylinder", (0, GROUND, 0), (1.5, 0.01, 1.5)), lit=False, shadows=False)
    look.add("Marker", WHITE, prim("Cylinder", (0, GROUND - 0.005, 0), (1.75, 0.01, 1.75)), lit=False,
             shadows=False)


def speed_booster():
    look = Look()
    # A lime token facing -x and +x with a fat lightning bolt standing out of both faces.
    look.add("Token", SPEED, prim("Cylinder", (0, 0, 0), (1.3, 0.12, 1.3), (0, 0, 90)))
    look.add("Edge", SPEED_DARK, prim("Cylinder", (0, 0, 0), (1.36, 0.09, 1.36), (0, 0, 90)), shadows=False)
    look.add("Bolt", BOLT, box((0, 0.26, 0.1), (0.4, 0.5, 0.2), (-25, 0, 0)), lit=False)
    look.add("Bolt", BOLT, box((0, 0.0, 0.0), (0.4, 0.14, 0.44)), lit=False)
    look.add("Bolt", BOLT, box((0, -0.26, -0.1), (0.4, 0.5, 0.2), (-25, 0, 0)), lit=False)
    marker(look, SPEED)
    controller = {"type": "BoosterController",
                  "fields": {"boosterType": "IncreaseGrandMaSpeedX3", "rotateAnimationActive": True}}
    return pickup("BoosterSpeed", look, 0.8, controller, Look(), bauble())


def defend_booster():
    look = Look()
    # A thick lilac shield facing -x and +x (a square top, a point below) with a white cross on
    # both faces and a darker rim.
    look.add("Shield", DEFEND, box((0, 0.16, 0), (0.3, 0.7, 1.1)))
    look.add("Shield", DEFEND, prim("Cone", (0, -0.39, 0), (0.3, 0.4, 1.1), (180, 0, 0)))
    look.add("Rim", DEFEND_DARK, box((0, 0.53, 0), (0.34, 0.08, 1.16)), shadows=False)
    look.add("Cross", WHITE, box((0, 0.06, 0), (0.36, 0.66, 0.16)), lit=False, shadows=False)
    look.add("Cross", WHITE, box((0, 0.2, 0), (0.36, 0.16, 0.62)), lit=False, shadows=False)
    marker(look, DEFEND)
    controller = {"type": "BoosterController",
                  "fields": {"boosterType": "DefendGrandMa", "rotateAnimationActive": True}}
    return pickup("BoosterDefend", look, 0.8, controller, Look(), bauble())


# ---- coin generators in the rows ------------------------------------------------------------
# Near the walking line (the grandma walks along z = 0) where the row builders never put coins:
# a short detour for the hero, on screen. Each shows its coin in every n-th game since launch.
# Per row kind: (z, half side of the square, every n-th game).

GENERATORS = {
    "sidewalk": [(3.5, 1.2, 2), (-4.0, 1.2, 3)],
    "grass": [(-2.5, 1.5, 1)],
    "grass thin": [(2.0, 0.6, 2)],
    "milestone": [(-1.6, 0.4, 1), (0.0, 0.4, 1), (1.6, 0.4, 1)],
}


def generator(k, z, radius, each):
    return {"name": "CoinGenerator%d" % k, "transform": {"position": [0, 0, z]},
            "components": [{"type": "CoinGeneratorController", "fields": {
                "prefabCoin": "#Coin", "radiusForGenerate": radius, "locationHeight": COIN_HEIGHT,
                "generateCoinEachGame": each}}]}


def row_generators(kind, width):
    """The coin generators of a row of `kind` ("sidewalk", "grass", "milestone") and `width`."""
    if kind == "grass" and width < 4:
        kind = "grass thin"
    # The square stays inside the row across it.
    return [generator(k, z, min(r, width / 2 - 0.5), n) for k, (z, r, n) in enumerate(GENERATORS[kind])]


def templates():
    return [coin(), speed_booster(), defend_booster()]
