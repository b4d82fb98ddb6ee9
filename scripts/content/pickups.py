"""The pick-ups of a run: the coin (Coin), the two boosters (BoosterSpeed, BoosterDefend) and the
coin generators that the safe rows carry near the walking line (row_generators).

A pick-up's parts that both locations share are its direct children; its "Locations" child holds
what only one location adds (the coin's holly, the boosters' bauble cap at Christmas), and the
pick-up shows the current location's child when it appears. Pick-ups spin about the vertical, so
their signs are solid shapes that read from any side: the coin a thick gold disc facing the
camera at rest, the speed booster a lime token with a lightning bolt, the defend booster a lilac
shield with a white cross, both larger than a coin and inside a see-through bubble; the two colours are those of the grandma's blink while each booster runs.
"""

from content.common import Look, box, look_object, prim
from content.palette import GARLAND_GREEN, GARLAND_RED, GOLD, GOLD_DARK, WHITE

GOLD_LIGHT = "#ffe58a"
SPEED = "#80e600"  # the grandma's speed blink
SPEED_DARK = "#4f9e00"
BOLT = "#ffd23f"
DEFEND = "#bf96bf"  # the grandma's defend blink
DEFEND_DARK = "#8d5f9c"
BUBBLE = "#ffffff50"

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
# A disc 0.9 across and 0.2 thick, its faces toward -x and +x (toward the camera at rest), with
# a darker inner face and a raised bar on each side.


def coin():
    look = Look()
    look.add("Gold", GOLD, prim("Cylinder", (0, 0, 0), (0.9, 0.1, 0.9), (0, 0, 90)), lit=False)
    look.add("Face", GOLD_DARK, prim("Cylinder", (0, 0, 0), (0.64, 0.11, 0.64), (0, 0, 90)), lit=False)
    look.add("Mark", GOLD_LIGHT, box((0, 0, 0), (0.26, 0.4, 0.12)), lit=False, shadows=False)
    look.add("Mark", GOLD_LIGHT, box((0, 0.14, 0), (0.26, 0.1, 0.24)), lit=False, shadows=False)
    look.add("Glint", WHITE, box((0, 0.28, 0.2), (0.23, 0.08, 0.08), (45, 0, 0)), lit=False, shadows=False)
    holly = Look()
    holly.add("Holly", GARLAND_GREEN, prim("Sphere", (0, 0.46, -0.14), (0.12, 0.1, 0.26), (30, 0, 0)))
    holly.add("Holly", GARLAND_GREEN, prim("Sphere", (0, 0.46, 0.14), (0.12, 0.1, 0.26), (-30, 0, 0)))
    holly.add("Berries", GARLAND_RED, prim("Sphere", (0, 0.5, 0), (0.14, 0.14, 0.14)), lit=False)
    controller = {"type": "CoinController", "fields": {"rotateAnimationActive": True}}
    return pickup("Coin", look, 0.6, controller, Look(), holly)


# ---- the boosters ---------------------------------------------------------------------------
# About 1.2 tall around their centre, inside a see-through bubble; at Christmas the bubble is a
# glass bauble with a gold cap and loop.


def bauble():
    look = Look()
    look.add("Cap", GOLD, prim("Cylinder", (0, 0.66, 0), (0.26, 0.08, 0.26)))
    look.add("Cap", GOLD, prim("Cylinder", (0, 0.78, 0), (0.14, 0.03, 0.14), (90, 0, 0)))
    return look


def bubble(look, colour):
    look.add("Ring", colour, prim("Cylinder", (0, -0.58, 0), (0.7, 0.03, 0.7)), lit=False, shadows=False)
    look.add("Bubble", BUBBLE, prim("Sphere", (0, 0, 0), (1.3, 1.3, 1.3)), lit=False, shadows=False,
             mode="Transparent")


def speed_booster():
    look = Look()
    # A lime token facing -x and +x with a lightning bolt raised on both faces.
    look.add("Token", SPEED, prim("Cylinder", (0, 0, 0), (1.0, 0.1, 1.0), (0, 0, 90)), lit=False)
    look.add("Edge", SPEED_DARK, prim("Cylinder", (0, 0, 0), (1.04, 0.08, 1.04), (0, 0, 90)), lit=False,
             shadows=False)
    look.add("Bolt", BOLT, box((0, 0.19, 0.07), (0.28, 0.36, 0.14), (-25, 0, 0)), lit=False)
    look.add("Bolt", BOLT, box((0, 0.0, 0.0), (0.28, 0.1, 0.32)), lit=False)
    look.add("Bolt", BOLT, box((0, -0.19, -0.07), (0.28, 0.36, 0.14), (-25, 0, 0)), lit=False)
    bubble(look, SPEED)
    controller = {"type": "BoosterController",
                  "fields": {"boosterType": "IncreaseGrandMaSpeedX3", "rotateAnimationActive": True}}
    return pickup("BoosterSpeed", look, 0.75, controller, Look(), bauble())


def defend_booster():
    look = Look()
    # A lilac shield facing -x and +x (a square top, a point below) with a white cross.
    look.add("Shield", DEFEND, box((0, 0.12, 0), (0.2, 0.5, 0.8)), lit=False)
    look.add("Shield", DEFEND, prim("Cone", (0, -0.28, 0), (0.2, 0.3, 0.8), (180, 0, 0)), lit=False)
    look.add("Rim", DEFEND_DARK, box((0, 0.39, 0), (0.22, 0.06, 0.84)), lit=False, shadows=False)
    look.add("Cross", WHITE, box((0, 0.04, 0), (0.26, 0.5, 0.12)), lit=False, shadows=False)
    look.add("Cross", WHITE, box((0, 0.14, 0), (0.26, 0.12, 0.46)), lit=False, shadows=False)
    bubble(look, DEFEND)
    controller = {"type": "BoosterController",
                  "fields": {"boosterType": "DefendGrandMa", "rotateAnimationActive": True}}
    return pickup("BoosterDefend", look, 0.75, controller, Look(), bauble())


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
