"""The breakable street furniture of both locations (templates Sw* and Xm* with a
DemolitionEnviromentController): hydrants, bins, benches, mailboxes, park lamps; snowmen, gift
stacks, sleds, lanterns, the letterbox to the North Pole.

Every prop is built the same way so that the game code finds what it expects: tag
"DemolitionEnviroment", a kinematic body with the model box (a trigger until hit) on the root,
a slightly smaller solid box on the child "Resist" that the hero bumps into, and a disabled
lifetime that fades the pieces that tumble with the body. Its look is split three ways:
- the body, drawn by the root's own children, which stays on the body and tumbles away;
- "Intact": the loose pieces as they sit on the whole object, hidden at the break;
- the loose pieces themselves ("Part*"), hidden until the break, then shown where their intact
  copy stood and thrown out, each with its own body, hull and lifetime, so that debris flies
  and fades on its own; a piece without a body (a water spout, a puff of snow) stays where the
  object stood and fades there.
"Broken" holds what shows on the tumbling body once it is broken (a crack, a dent), turned a
random quarter at start. Parts stand clear of the model box, so nothing starts inside anything.
"""

from content.common import Look, box, prim, sphere
from content.palette import (CARROT, COAL, FIR, FLOWER_YELLOW, GARLAND_GREEN, GARLAND_RED, GOLD,
                             GOLD_DARK, METAL, METAL_LIGHT, METAL_WINTER, PAINT_GREEN, SIGN_BLUE,
                             SNOW, SNOW_BLUE, WARM_BULB, WATER, WHITE, WOOD, XMAS_RED)

# Booster pick-ups a prop may drop, by template name (made by pickups).
BOOSTERS = ["BoosterSpeed", "BoosterDefend"]

WOOD_LIGHT = "#c98a4b"
TRASH_PAPER = "#f3efe4"
CAN_BLUE = "#3aa0e8"
BIN_DARK = "#23784a"
CRACK = "#3d3946"
SNOW_PUFF = "#eef4ff"
LETTER = "#fff7e6"
HYDRANT_RED = "#e8322b"


def _shift(part, centre):
    out = dict(part)
    out["position"] = [round(p - c, 4) for p, c in zip(part["position"], centre)]
    return out


FIST_REACH = 1.2

# Everything is drawn a quarter larger than life: the game camera looks down from high up.
SCALE = 1.25


def _big(part):
    out = dict(part)
    out["position"] = [round(v * SCALE, 4) for v in part["position"]]
    out["scale"] = [round(v * SCALE, 4) for v in part["scale"]]
    return out


def _bigv(v):
    return tuple(round(x * SCALE, 4) for x in v)


def _top(part):
    """How high an upright part reaches (the unit cylinder stands 2 high, the others 1)."""
    half = part["scale"][1] * (1.0 if part["primitive"] == "Cylinder" else 0.5)
    return part["position"][1] + half


def _hull(size):
    hx, hy, hz = (s / 2 for s in size)
    return [[x, y, z] for x in (-hx, hx) for y in (-hy, hy) for z in (-hz, hz)]


class Prop:
    def __init__(self, name, size, mass, score, booster=False, launch=5.0):
        self.name = name
        self.size = _bigv(size)  # the model box, standing on the ground, centred on the origin
        self.mass = mass
        self.score = score
        self.booster = booster
        self.launch = launch
        self.body = Look()
        self.intact = Look()
        self.broken = Look()
        self.pieces = []

    def add(self, group, colour, part, lit=True):
        self.body.add(group, colour, _big(part), lit=lit)
        return self

    def crack(self, colour, part):
        self.broken.add("Crack", colour, _big(part), shadows=False)
        return self

    def piece(self, centre, size, parts, mass=0.35, lifetime=2.4, solid=True, intact=True):
        """A loose piece: `parts` are (group, colour, part) in the prop's axes. A piece that is not
        `intact` shows only at the break (a spout, a puff)."""
        centre, size = _bigv(centre), _bigv(size)
        parts = [(g, c, _big(part)) for g, c, part in parts]
        if intact:
            for group, colour, part in parts:
                self.intact.add(group, colour, part)
        self.pieces.append((centre, size, parts, mass, lifetime, solid))
        return self

    def _all_parts(self):
        for look in (self.body, self.intact):
            for g in look.order:
                colour, _, parts = look.groups[g]
                for part in parts:
                    yield g, colour, part

    def _piece_object(self, k, centre, size, parts, mass, lifetime, solid):
        name = "Part%d" % k
        look = Look()
        for group, colour, part in parts:
            look.add(group, colour, _shift(part, centre), lit=colour not in (WARM_BULB,))
        groups = ["./%s/%s" % (name, g) for g in look.order]
        components = []
        if solid:
            components += [
                {"type": "Rigidbody", "fields": {"mass": mass, "drag": 0.3, "angularDrag": 0.6,
                                                 "useGravity": False}},
                {"type": "MeshCollider", "fields": {"isTrigger": True, "points": _hull(size)}},
            ]
        components.append({
            "type": "LifeTimeGameObject",
            "enabled": False,
            "fields": {
                "lifetime": lifetime,
                "lifetimeThresholdPercent": 0.5,
                "ModelMeshRender": groups[0],
                "AdditionaModelMeshRendersList": groups[1:],
                "colliders": ["./" + name] if solid else [],
            },
        })
        return {"name": name, "active": False, "transform": {"position": list(centre)},
                "components": components, "children": look.children()}

    def build(self):
        sx, sy, sz = self.size
        # The box reaches as high as the whole object and at least up into the band the hero's
        # fist flies through (its bottom about 0.9 above the ground), so a low bench or sled is
        # punched like anything else.
        top = max([sy, FIST_REACH] + [_top(p) for _, _, p in self._all_parts()])
        sy = round(top, 4)
        centre = [0, sy / 2, 0]
        parts = [self._piece_object(k, *p) for k, p in enumerate(self.pieces)]
        part_refs = ["./" + p["name"] for p in parts]
        effects = ["./Broken"] + part_refs if self.broken.order else part_refs
        faded = ["./" + g for g in self.body.order[1:]] + ["./Broken/" + g for g in self.broken.order]
        resist = {
            "name": "Resist",
            "components": [{"type": "BoxCollider", "fields": {
                "center": centre, "size": [round(sx * 0.8, 4), sy, round(sz * 0.8, 4)]}}],
        }
        children = self.body.children() + [resist]
        children.append({"name": "Intact", "children": self.intact.children()})
        if self.broken.order:
            children.append({"name": "Broken", "active": False, "children": self.broken.children()})
        children += parts
        controller = {
            "scoreToAdd": self.score,
            "modelCollider": ".",
            "resistCollider": "./Resist",
            "listDemolitionEffects": effects,
            "listDemolitionEffectsRandomRotate": ["./Broken"] if self.broken.order else [],
            "listDemolitionParts": part_refs,
            "listEffectsToDeactivateAfterBroke": ["./Intact"],
            "createBoosterOnBroke": self.booster,
            "listBoosters": ["#" + b for b in BOOSTERS],
            "createCoinOnBroke": True,
            "PointToCoin": [0, 0],
            "CoinLocationHeight": 1,
            "partsLaunchSpeed": self.launch,
        }
        return {
            "name": self.name,
            "tag": "DemolitionEnviroment",
            "components": [
                {"type": "Rigidbody", "fields": {"mass": self.mass, "drag": 0.4, "angularDrag": 0.8,
                                                 "isKinematic": True}},
                {"type": "BoxCollider", "fields": {"center": centre, "size": [sx, sy, sz],
                                                   "isTrigger": True}},
                {"type": "DemolitionEnviromentController", "fields": controller},
                {
                    "type": "LifeTimeGameObject",
                    "enabled": False,
                    "fields": {
                        "lifetime": 3,
                        "lifetimeThresholdPercent": 0.5,
                        "ModelMeshRender": "./" + self.body.order[0],
                        "AdditionaModelMeshRendersList": faded,
                        "colliders": ["."],
                    },
                },
            ],
            "children": children,
        }


def cyl(pos, d, h, rot=(0, 0, 0)):
    """A cylinder `d` across and `h` high (the unit cylinder stands 2 high)."""
    return prim("Cylinder", pos, (d, h / 2, d), rot)


# ---- Basic ----------------------------------------------------------------------------------


def hydrant():
    p = Prop("SwHydrant", (0.62, 0.95, 0.62), mass=3.0, score=15)
    p.add("Body", HYDRANT_RED, cyl((0, 0.42, 0), 0.5, 0.84))
    p.add("Body", HYDRANT_RED, cyl((0, 0.05, 0), 0.68, 0.1))
    p.add("Bands", WHITE, cyl((0, 0.7, 0), 0.54, 0.08))
    p.crack(CRACK, box((0.26, 0.45, 0), (0.02, 0.3, 0.06), (0, 0, 20)))
    p.piece((0, 1.02, 0), (0.5, 0.3, 0.5), [("Cap", FLOWER_YELLOW, prim("Sphere", (0, 1.0, 0), (0.5, 0.34, 0.5))),
                                            ("Nut", GOLD_DARK, cyl((0, 1.17, 0), 0.14, 0.08))])
    p.piece((0.42, 0.5, 0), (0.22, 0.2, 0.2), [("Nozzle", FLOWER_YELLOW, cyl((0.42, 0.5, 0), 0.2, 0.2, (0, 0, 90)))])
    p.piece((-0.42, 0.5, 0), (0.22, 0.2, 0.2), [("Nozzle", FLOWER_YELLOW, cyl((-0.42, 0.5, 0), 0.2, 0.2, (0, 0, 90)))])
    # The water spout stays where the hydrant stood.
    p.piece((0, 1.3, 0), (0.4, 2.2, 0.4), [("Water", WATER, cyl((0, 1.25, 0), 0.3, 2.1)),
                                           ("Foam", WHITE, prim("Sphere", (0, 2.35, 0), (0.7, 0.35, 0.7))),
                                           ("Puddle", WATER, cyl((0, 0.02, 0), 1.4, 0.02))],
            solid=False, intact=False, lifetime=2.6)
    return p


def trash_bin():
    p = Prop("SwTrashBin", (0.74, 1.05, 0.74), mass=1.5, score=10)
    p.add("Bin", PAINT_GREEN, cyl((0, 0.48, 0), 0.7, 0.96))
    p.add("Ribs", BIN_DARK, cyl((0, 0.3, 0), 0.74, 0.08))
    p.add("Ribs", BIN_DARK, cyl((0, 0.7, 0), 0.74, 0.08))
    p.crack(CRACK, box((0, 0.5, 0.36), (0.3, 0.04, 0.02), (0, 0, 15)))
    p.piece((0, 1.03, 0), (0.8, 0.14, 0.8), [("Lid", METAL_LIGHT, cyl((0, 1.02, 0), 0.8, 0.08)),
                                            ("Handle", METAL, box((0, 1.1, 0), (0.24, 0.06, 0.06)))])
    p.piece((0.15, 1.25, 0.1), (0.26, 0.26, 0.26), [("Paper", TRASH_PAPER, sphere((0.15, 1.25, 0.1), 0.26))],
            mass=0.1)
    p.piece((-0.15, 1.25, -0.1), (0.14, 0.3, 0.14), [("Can", CAN_BLUE, cyl((-0.15, 1.25, -0.1), 0.14, 0.3))],
            mass=0.1)
    p.piece((0, 1.3, -0.2), (0.34, 0.1, 0.12), [("Peel", FLOWER_YELLOW, box((0, 1.3, -0.2), (0.34, 0.1, 0.12), (0, 30, 20)))],
            mass=0.1)
    return p


def bench():
    p = Prop("SwBench", (1.8, 0.62, 0.64), mass=2.5, score=20)
    p.add("Seat", WOOD, box((0, 0.5, 0.05), (1.8, 0.1, 0.26)))
    p.add("Seat", WOOD, box((0, 0.5, -0.2), (1.8, 0.1, 0.2)))
    p.add("Legs", METAL, box((-0.72, 0.25, -0.05), (0.1, 0.5, 0.56)))
    p.add("Legs", METAL, box((0.72, 0.25, -0.05), (0.1, 0.5, 0.56)))
    p.crack(CRACK, box((0.2, 0.56, 0), (0.5, 0.02, 0.04), (0, 20, 0)))
    p.piece((0, 0.86, -0.3), (1.8, 0.22, 0.08), [("Back", WOOD_LIGHT, box((0, 0.86, -0.3), (1.8, 0.22, 0.08)))],
            mass=0.5)
    p.piece((0, 1.1, -0.3), (1.8, 0.2, 0.08), [("Back", WOOD_LIGHT, box((0, 1.1, -0.3), (1.8, 0.2, 0.08)))],
            mass=0.5)
    p.piece((-0.72, 0.98, -0.34), (0.08, 0.64, 0.08), [("Posts", METAL, box((-0.72, 0.98, -0.34), (0.08, 0.64, 0.08)))])
    p.piece((0.72, 0.98, -0.34), (0.08, 0.64, 0.08), [("Posts", METAL, box((0.72, 0.98, -0.34), (0.08, 0.64, 0.08)))])
    return p


def mailbox():
    p = Prop("SwMailbox", (0.66, 1.25, 0.56), mass=2.0, score=20, booster=True)
    p.add("Box", SIGN_BLUE, box((0, 0.86, 0), (0.62, 0.66, 0.52)))
    p.add("Post", METAL, box((0, 0.27, 0), (0.16, 0.54, 0.16)))
    p.add("Slot", CRACK, box((0, 0.98, 0.265), (0.36, 0.05, 0.02)))
    p.add("Stripe", GOLD, box((0, 0.72, 0.265), (0.62, 0.1, 0.02)))
    p.crack(CRACK, box((0.2, 0.7, -0.265), (0.02, 0.3, 0.02), (0, 0, 25)))
    p.piece((0, 1.28, 0), (0.62, 0.24, 0.52), [("Roof", SIGN_BLUE, cyl((0, 1.24, 0), 0.62, 0.52, (90, 0, 0)))],
            mass=0.4)
    for k, (x, z) in enumerate(((-0.12, 0.05), (0.1, -0.05), (0.0, 0.12))):
        p.piece((x, 1.48 + 0.05 * k, z), (0.3, 0.04, 0.2),
                [("Letters", LETTER, box((x, 1.48 + 0.05 * k, z), (0.3, 0.04, 0.2), (0, 25 * k, 0)))], mass=0.05)
    return p


def park_lamp():
    p = Prop("SwParkLamp", (0.5, 2.2, 0.5), mass=2.0, score=25, booster=True)
    # Park green with gold rings, so it never reads as one of the row's own street lamps.
    p.add("Post", PAINT_GREEN, cyl((0, 1.0, 0), 0.16, 2.0))
    p.add("Post", PAINT_GREEN, cyl((0, 0.1, 0), 0.46, 0.2))
    p.add("Trim", GOLD, cyl((0, 0.24, 0), 0.3, 0.08))
    p.add("Trim", GOLD, cyl((0, 1.9, 0), 0.24, 0.08))
    p.crack(CRACK, box((0.09, 0.9, 0), (0.02, 0.4, 0.05), (0, 0, 15)))
    p.piece((0, 2.35, 0), (0.52, 0.62, 0.52), [("Glass", WARM_BULB, box((0, 2.32, 0), (0.36, 0.4, 0.36))),
                                              ("Hood", PAINT_GREEN, prim("Cone", (0, 2.62, 0), (0.52, 0.16, 0.52))),
                                              ("Hood", PAINT_GREEN, box((0, 2.1, 0), (0.42, 0.06, 0.42)))], mass=0.4)
    return p


# ---- Christmas ------------------------------------------------------------------------------


def snowman():
    p = Prop("XmSnowman", (0.95, 0.95, 0.95), mass=2.5, score=20)
    p.add("Snow", SNOW, sphere((0, 0.46, 0), 0.95))
    p.add("Shade", SNOW_BLUE, cyl((0, 0.03, 0), 1.0, 0.04))
    p.add("Buttons", COAL, sphere((0, 0.6, 0.45), 0.1))
    p.add("Buttons", COAL, sphere((0, 0.38, 0.47), 0.1))
    p.crack(SNOW_BLUE, box((0.3, 0.6, 0.3), (0.04, 0.3, 0.04), (0, 45, 20)))
    p.piece((0, 1.2, 0), (0.64, 0.64, 0.64), [("Snow", SNOW, sphere((0, 1.2, 0), 0.64)),
                                             ("Eyes", COAL, sphere((0.11, 1.3, 0.28), 0.09)),
                                             ("Eyes", COAL, sphere((-0.11, 1.3, 0.28), 0.09)),
                                             ("Nose", CARROT, prim("Cone", (0, 1.2, 0.42), (0.11, 0.16, 0.11), (90, 0, 0)))],
            mass=0.8)
    p.piece((0, 1.62, 0), (0.5, 0.36, 0.5), [("Hat", XMAS_RED, prim("Cone", (0, 1.66, 0), (0.5, 0.26, 0.5))),
                                            ("Pompom", WHITE, sphere((0, 1.92, 0), 0.16)),
                                            ("Brim", WHITE, cyl((0, 1.5, 0), 0.56, 0.08))], mass=0.2)
    p.piece((0, 0.92, 0), (0.8, 0.14, 0.8), [("Scarf", GARLAND_GREEN, cyl((0, 0.92, 0), 0.72, 0.12)),
                                            ("Scarf", GARLAND_GREEN, box((0.2, 0.75, 0.3), (0.14, 0.3, 0.04)))],
            mass=0.1)
    p.piece((0, 0.3, 0), (1.4, 0.5, 1.4), [("Puff", SNOW_PUFF, prim("Sphere", (0, 0.2, 0), (1.5, 0.35, 1.5)))],
            solid=False, intact=False, lifetime=1.6)
    return p


def gift_stack():
    p = Prop("XmGiftStack", (0.9, 0.8, 0.9), mass=2.0, score=20, booster=True)
    p.add("Red", GARLAND_RED, box((0, 0.4, 0), (0.86, 0.8, 0.86)))
    p.add("Ribbon", GOLD, box((0, 0.4, 0), (0.88, 0.82, 0.14)))
    p.add("Ribbon", GOLD, box((0, 0.4, 0), (0.14, 0.82, 0.88)))
    p.crack(GOLD_DARK, box((0.44, 0.5, 0.2), (0.02, 0.3, 0.2)))
    p.piece((0.04, 1.04, 0.04), (0.6, 0.48, 0.6), [("Green", GARLAND_GREEN, box((0.04, 1.04, 0.04), (0.6, 0.48, 0.6), (0, 20, 0))),
                                                  ("WhiteRibbon", WHITE, box((0.04, 1.04, 0.04), (0.62, 0.5, 0.1), (0, 20, 0)))],
            mass=0.4)
    p.piece((-0.02, 1.46, 0), (0.34, 0.3, 0.34), [("Blue", SIGN_BLUE, box((-0.02, 1.44, 0), (0.34, 0.3, 0.34), (0, -15, 0))),
                                                 ("Bow", GOLD, sphere((-0.02, 1.64, 0), 0.16))], mass=0.2)
    p.piece((0.36, 0.98, -0.36), (0.2, 0.2, 0.2), [("Bow", GOLD, sphere((0.36, 0.98, -0.36), 0.2))], mass=0.05)
    return p


def sled():
    p = Prop("XmSled", (0.8, 0.5, 1.5), mass=2.0, score=15)
    p.add("Deck", XMAS_RED, box((0, 0.34, 0), (0.72, 0.1, 1.3)))
    p.add("Deck", XMAS_RED, box((0, 0.44, -0.6), (0.72, 0.22, 0.08)))
    p.add("Runners", GOLD, box((-0.3, 0.06, 0), (0.07, 0.07, 1.5)))
    p.add("Runners", GOLD, box((0.3, 0.06, 0), (0.07, 0.07, 1.5)))
    p.add("Runners", GOLD, prim("Cylinder", (-0.3, 0.16, 0.72), (0.2, 0.035, 0.2), (0, 0, 90)))
    p.add("Runners", GOLD, prim("Cylinder", (0.3, 0.16, 0.72), (0.2, 0.035, 0.2), (0, 0, 90)))
    for x in (-0.3, 0.3):
        for z in (-0.45, 0.45):
            p.add("Runners", GOLD, box((x, 0.2, z), (0.06, 0.24, 0.06)))
    p.crack(GOLD_DARK, box((0, 0.4, 0.2), (0.5, 0.02, 0.04), (0, 30, 0)))
    p.piece((0, 0.65, 0.2), (0.44, 0.4, 0.44), [("GiftGreen", GARLAND_GREEN, box((0, 0.6, 0.2), (0.44, 0.4, 0.44))),
                                               ("GiftRibbon", GOLD, box((0, 0.6, 0.2), (0.46, 0.42, 0.08)))], mass=0.3)
    p.piece((0.05, 0.55, -0.3), (0.36, 0.24, 0.36), [("GiftWhite", WHITE, box((0.05, 0.52, -0.3), (0.36, 0.24, 0.36), (0, 25, 0))),
                                                    ("GiftRed", GARLAND_RED, box((0.05, 0.52, -0.3), (0.38, 0.26, 0.07), (0, 25, 0)))],
            mass=0.2)
    return p


def lantern():
    p = Prop("XmLantern", (0.5, 2.2, 0.5), mass=2.0, score=25, booster=True)
    p.add("Post", METAL_WINTER, cyl((0, 1.0, 0), 0.16, 2.0))
    p.add("Post", METAL_WINTER, cyl((0, 0.1, 0), 0.46, 0.2))
    p.add("Stripes", GARLAND_RED, cyl((0, 0.7, 0), 0.2, 0.1))
    p.add("Stripes", GARLAND_RED, cyl((0, 1.3, 0), 0.2, 0.1))
    p.add("Wreath", GARLAND_GREEN, prim("Cylinder", (0, 1.75, 0.1), (0.5, 0.06, 0.5), (90, 0, 0)))
    p.add("Berries", GARLAND_RED, sphere((0, 1.55, 0.16), 0.12))
    p.crack(CRACK, box((0.09, 0.9, 0), (0.02, 0.4, 0.05), (0, 0, 15)))
    p.piece((0, 2.35, 0), (0.56, 0.66, 0.56), [("Glass", WARM_BULB, box((0, 2.32, 0), (0.38, 0.42, 0.38))),
                                              ("Hood", METAL_WINTER, prim("Cone", (0, 2.62, 0), (0.56, 0.16, 0.56))),
                                              ("Snow", SNOW, prim("Sphere", (0, 2.72, 0), (0.5, 0.14, 0.5)))], mass=0.4)
    return p


def letterbox():
    p = Prop("XmLetterbox", (0.7, 1.3, 0.6), mass=2.0, score=20)
    p.add("Box", XMAS_RED, box((0, 0.88, 0), (0.66, 0.7, 0.56)))
    p.add("Post", FIR, box((0, 0.27, 0), (0.16, 0.54, 0.16)))
    p.add("Slot", COAL, box((0, 1.02, 0.285), (0.36, 0.05, 0.02)))
    p.add("Star", GOLD, box((0, 0.78, 0.29), (0.2, 0.2, 0.02), (0, 0, 45)))
    p.crack(CRACK, box((-0.2, 0.7, 0.285), (0.02, 0.3, 0.02), (0, 0, -25)))
    p.piece((0, 1.32, 0), (0.72, 0.2, 0.62), [("SnowCap", SNOW, box((0, 1.3, 0), (0.72, 0.14, 0.62))),
                                             ("SnowCap", SNOW, prim("Sphere", (0.1, 1.38, 0.05), (0.5, 0.16, 0.4)))], mass=0.2)
    for k, (x, z) in enumerate(((-0.12, 0.05), (0.1, -0.05), (0.0, 0.12))):
        p.piece((x, 1.5 + 0.05 * k, z), (0.3, 0.04, 0.2),
                [("Letters", LETTER, box((x, 1.5 + 0.05 * k, z), (0.3, 0.04, 0.2), (0, 25 * k, 0)))], mass=0.05)
    return p


PROPS = (hydrant, trash_bin, bench, mailbox, park_lamp, snowman, gift_stack, sled, lantern, letterbox)

# What each kind of safe row scatters (Basic, Christmas), and what the start platform may carry.
SIDEWALK = (["#SwHydrant", "#SwTrashBin", "#SwBench", "#SwMailbox", "#SwParkLamp"],
            ["#XmSnowman", "#XmGiftStack", "#XmSled", "#XmLantern", "#XmLetterbox"])
GRASS = (["#SwBench", "#SwTrashBin", "#SwParkLamp"], ["#XmSnowman", "#XmSled", "#XmLantern"])


def templates():
    return [f().build() for f in PROPS]
