"""The vehicles (templates Car*, Bike*, Christmas*Car*, ChristmasBike).

Every vehicle is built the same way so that the game code finds what it expects: tag "Car", a
dynamic body and one solid box on the root, the car controller and a disabled lifetime, four
skid trails at the wheels, engine, horn and drift sources (left without clips: the car takes
the shared ones from the audio manager when it starts), and a "HornTrigger" zone ahead. The
look is made of primitives grouped by colour, one renderer per colour, so that a vehicle costs a
handful of draw calls.
"""

from content.common import Look, box, garland_bead, look_object, prim, sphere
from content.palette import (CAR_SNOW, CAR_WHITE, GLASS, GLASS_DARK, GOLD, HEADLIGHT, HUB,
                             TAILLIGHT, TRIM, TYRE, WARM_BULB, XMAS_GREEN, XMAS_RED)


def wheel(x, z, radius, width):
    # The cylinder stands 2 high along y; turned onto its side it rolls along z.
    return prim("Cylinder", (x, radius, z), (radius * 2, width / 2, radius * 2), (0, 0, 90))


def hub(x, z, radius, width):
    side = 1 if x > 0 else -1
    return prim("Cylinder", (x + side * (width / 2 + 0.01), radius, z), (radius * 0.9, 0.03, radius * 0.9),
                (0, 0, 90))


class Vehicle:
    def __init__(self, name, length, width, height, mass, score, bike=False):
        self.name = name
        self.length = length
        self.width = width
        self.height = height
        self.mass = mass
        self.score = score
        self.bike = bike
        self.look = Look()
        self.extra_children = []
        self.effects = []
        self.garland = None
        self.coin = False
        self.wheel_points = []

    def add(self, group, colour, part, lit=True):
        self.look.add(group, colour, part, lit=lit)

    def wheels(self, zs, radius, width, inset=0.0):
        x = self.width / 2 - width / 2 - inset
        for z in zs:
            for side in (-1, 1):
                self.add("Wheels", TYRE, wheel(side * x, z, radius, width))
                self.add("Hubs", HUB, hub(side * x, z, radius, width))
        # Skid trails sit under the outermost wheels: rear first, then front.
        rear, front = min(zs), max(zs)
        self.wheel_points = [(-x, rear), (x, rear), (-x, front), (x, front)]

    def build(self):
        L, W, H = self.length, self.width, self.height
        trails = []
        names = ["DriftLeft", "DriftRight", "DriftLeftForward", "DriftRightForward"]
        for n, (x, z) in zip(names, self.wheel_points):
            trails.append(
                {
                    "name": n,
                    "transform": {"position": [x, 0.03, z]},
                    "components": [
                        {
                            "type": "TrailRenderer",
                            "fields": {
                                "time": 1.6,
                                "startWidth": 0.32 if not self.bike else 0.2,
                                "endWidth": 0.26 if not self.bike else 0.16,
                                "startColor": [0.2, 0.19, 0.22, 0.8],
                                "endColor": [0.2, 0.19, 0.22, 0.0],
                                "minVertexDistance": 0.15,
                                "emitting": False,
                                "castShadows": False,
                                "receiveShadows": False,
                            },
                        }
                    ],
                }
            )
        sounds = [
            {
                "name": "EngineSound",
                "components": [
                    {
                        "type": "AudioSource",
                        # Every live car hums at once and the sources are not placed in
                        # space: fifteen to twenty engines must sum to a murmur.
                        "fields": {"volume": 0.08, "loop": True, "playOnAwake": False},
                    }
                ],
            },
            {
                "name": "HornSound",
                "components": [
                    {
                        "type": "AudioSource",
                        "fields": {"volume": 0.8, "loop": False, "playOnAwake": False},
                    }
                ],
            },
            {
                "name": "DriftSound",
                "components": [
                    {
                        "type": "AudioSource",
                        "fields": {"volume": 0.0, "loop": True, "playOnAwake": False},
                    }
                ],
            },
        ]
        horn_len = 6.0 if not self.bike else 4.0
        horn = {
            "name": "HornTrigger",
            "transform": {"position": [0, 1, L / 2 + horn_len / 2]},
            "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [W + 1.0, 2, horn_len]}},
                {"type": "CarHornController", "fields": {"AudioSourceHorn": "./HornSound"}},
            ],
        }
        renderers = self.look.children()
        first = self.look.order[0]
        car_fields = {
            "Speed": 10,
            "scoreToAdd": self.score,
            "driftLeft": "./DriftLeft",
            "driftRight": "./DriftRight",
            "driftLeftForward": "./DriftLeftForward",
            "driftRightForward": "./DriftRightForward",
            "isNeedDrift": not self.bike,
            "isBike": self.bike,
            "listEffectsActivatedAfterStart": ["./" + e["name"] for e in self.effects],
            "audioSourceDrift": "./DriftSound",
            "audioSourceHorn": "./HornSound",
            "audioSourceMove": "./EngineSound",
            "driftTime": 0.5,
            "GenerateCoinAfterBroke": self.coin,
            "PointToCoin": [0, 0],
            "CoinLocationHeight": 1,
        }
        children = renderers + self.extra_children + self.effects
        if self.garland:
            chain1, chain2, garland_children = self.garland
            car_fields["listGirlandSinchroLights1"] = chain1
            car_fields["listGirlandSinchroLights2"] = chain2
            children += garland_children
        children += trails + sounds + [horn]
        # Every visible part fades with the body, lit decorations and bulbs included: a glowing
        # siren or bulb must not hang in the air over a car that has faded away.
        faded = ["./" + g for g in self.look.order[1:]] + ["./" + e["name"] for e in self.effects]
        if self.garland:
            faded += self.garland[0] + self.garland[1]
        return {
            "name": self.name,
            "tag": "Car",
            "components": [
                {
                    "type": "Rigidbody",
                    "fields": {
                        "mass": self.mass,
                        "drag": 1.2,
                        "angularDrag": 2.5,
                        "useGravity": False,
                        "isKinematic": False,
                        "freezePositionY": True,
                        "freezeRotationX": True,
                        "freezeRotationZ": True,
                    },
                },
                {"type": "BoxCollider", "fields": {"center": [0, H / 2, 0], "size": [W, H, L]}},
                {"type": "CarController", "fields": car_fields},
                {
                    "type": "LifeTimeGameObject",
                    "enabled": False,
                    "fields": {
                        "lifetime": 3,
                        "lifetimeThresholdPercent": 0.5,
                        "ModelMeshRender": "./" + first,
                        "AdditionaModelMeshRendersList": faded,
                        "colliders": ["."],
                    },
                },
            ],
            "children": children,
        }


def lights(v, z_front, z_back, y, x, size=0.28):
    for side in (-1, 1):
        v.add("Headlights", HEADLIGHT, box((side * x, y, z_front), (size, size * 0.7, 0.08)), lit=False)
        v.add("Taillights", TAILLIGHT, box((side * x, y, z_back), (size, size * 0.6, 0.08)), lit=False)


def garland(v, y, x, z0, z1, count):
    """A red and green strand along both roof edges with a warm chase light on each side."""
    chain1, chain2, bulbs = [], [], []
    for i in range(count):
        z = z0 + (z1 - z0) * i / (count - 1)
        sag = -0.06 if i % 2 else 0.0
        for side in (-1, 1):
            group, colour = garland_bead(i)
            v.add(group, colour, sphere((side * x, y + sag, z), 0.17), lit=False)
        for side, chain in ((-1, chain1), (1, chain2)):
            name = "Bulb%s%d" % ("L" if side < 0 else "R", i)
            chain.append("./GarlandLights/" + name)
            where = {"position": [side * (x + 0.04), y + sag + 0.02, z], "scale": [0.26, 0.26, 0.26]}
            bulbs.append(look_object(name, WARM_BULB, "Sphere", active=False, transform=where, lit=False,
                                     shadows=False))
    v.add("Garland", XMAS_GREEN, box((-x, y + 0.02, (z0 + z1) / 2), (0.05, 0.05, abs(z1 - z0))))
    v.add("Garland", XMAS_GREEN, box((x, y + 0.02, (z0 + z1) / 2), (0.05, 0.05, abs(z1 - z0))))
    v.garland = (chain1, chain2, [{"name": "GarlandLights", "children": bulbs}])


def effect(name, colour, parts, lit=False):
    return look_object(name, colour, parts, active=False, lit=lit, shadows=False)


# ---- the Basic location ------------------------------------------------------------------------


def taxi():
    v = Vehicle("CarTaxi", 4.0, 2.0, 1.6, 1.0, 50)
    v.add("Body", "#ffc61a", box((0, 0.62, 0), (2.0, 0.64, 4.0)))
    v.add("Body", "#ffc61a", box((0, 1.22, -0.25), (1.7, 0.6, 2.1)))
    v.add("Trim", TRIM, box((0, 0.72, 0), (2.02, 0.12, 3.6)))  # the chequer line
    v.add("Trim", TRIM, box((0, 0.33, 1.96), (1.8, 0.2, 0.12)))  # bumpers
    v.add("Trim", TRIM, box((0, 0.33, -1.96), (1.8, 0.2, 0.12)))
    v.add("Windows", GLASS, box((0, 1.25, 0.8), (1.5, 0.45, 0.06), (-20, 0, 0)))
    v.add("Windows", GLASS, box((0, 1.25, -1.3), (1.5, 0.45, 0.06), (20, 0, 0)))
    v.add("Windows", GLASS_DARK, box((0, 1.25, -0.25), (1.72, 0.4, 1.7)))
    v.add("Sign", CAR_WHITE, box((0, 1.64, -0.25), (0.7, 0.26, 0.34)))
    v.add("SignText", TRIM, box((0, 1.64, -0.25), (0.5, 0.1, 0.36)))
    v.wheels([1.25, -1.25], 0.4, 0.38, inset=-0.04)
    lights(v, 2.0, -2.0, 0.72, 0.65)
    v.effects.append(effect("SignGlow", "#fff1a8", [box((0, 1.64, -0.25), (0.74, 0.2, 0.3))]))
    return v


def fire_truck():
    v = Vehicle("CarFireTruck", 7.0, 2.4, 2.6, 2.5, 80)
    v.add("Body", "#e0281e", box((0, 1.05, -0.8), (2.4, 1.5, 5.2)))  # the bed
    v.add("Body", "#e0281e", box((0, 1.3, 2.45), (2.3, 2.0, 1.9)))  # the cab
    v.add("Stripes", CAR_WHITE, box((0, 0.95, -0.8), (2.42, 0.18, 5.1)))
    v.add("Stripes", CAR_WHITE, box((0, 0.95, 2.45), (2.32, 0.18, 1.88)))
    v.add("Windows", GLASS, box((0, 1.8, 3.41), (1.9, 0.7, 0.06)))
    v.add("Windows", GLASS_DARK, box((0, 1.8, 2.55), (2.32, 0.6, 1.2)))
    v.add("Ladder", "#c3c8d2", box((-0.5, 1.95, -0.9), (0.12, 0.12, 5.4)))
    v.add("Ladder", "#c3c8d2", box((0.5, 1.95, -0.9), (0.12, 0.12, 5.4)))
    for i in range(9):
        v.add("Ladder", "#c3c8d2", box((0, 1.95, -3.3 + i * 0.6), (1.0, 0.08, 0.1)))
    v.add("Trim", TRIM, box((0, 0.35, 3.44), (2.2, 0.25, 0.14)))
    v.add("Trim", "#b8bcc6", box((1.21, 1.0, -0.8), (0.05, 0.6, 3.0)))  # hose lockers
    v.add("Trim", "#b8bcc6", box((-1.21, 1.0, -0.8), (0.05, 0.6, 3.0)))
    v.wheels([2.4, -1.3, -2.5], 0.5, 0.45, inset=-0.02)
    lights(v, 3.42, -3.42, 0.8, 0.85, 0.34)
    v.add("SirenBase", "#d7dbe3", box((0, 2.36, 2.45), (1.6, 0.12, 0.4)))
    v.effects.append(
        effect("SirenBlue", "#3d8bff", [box((-0.5, 2.5, 2.45), (0.5, 0.22, 0.34))])
    )
    v.effects.append(effect("SirenRed", "#ff3b30", [box((0.5, 2.5, 2.45), (0.5, 0.22, 0.34))]))
    v.coin = True
    return v


def van():
    v = Vehicle("CarVan", 5.0, 2.2, 2.2, 1.5, 60)
    v.add("Body", "#18a8a0", box((0, 1.2, -0.3), (2.2, 1.7, 4.2)))
    v.add("Body", "#18a8a0", box((0, 0.75, 2.05), (2.2, 0.8, 0.9)))  # the nose
    v.add("Stripes", CAR_WHITE, box((0, 1.05, -0.3), (2.22, 0.22, 4.1)))
    v.add("Windows", GLASS, box((0, 1.6, 1.55), (1.9, 0.6, 0.3), (-25, 0, 0)))
    v.add("Windows", GLASS_DARK, box((0, 1.65, 1.05), (2.22, 0.5, 0.8)))
    v.add("Roof", "#128a84", box((0, 2.1, -0.5), (1.6, 0.12, 2.6)))
    v.add("Trim", TRIM, box((0, 0.35, 2.5), (2.0, 0.22, 0.14)))
    v.add("Trim", TRIM, box((0, 0.35, -2.44), (2.0, 0.22, 0.14)))
    v.wheels([1.6, -1.6], 0.44, 0.4, inset=-0.03)
    lights(v, 2.52, -2.42, 0.85, 0.75)
    return v


def bike(name, paint, rider_top, helmet, christmas=False):
    v = Vehicle(name, 2.0, 0.8, 1.6, 0.6, 30, bike=True)
    v.add("Body", paint, box((0, 0.72, 0.05), (0.42, 0.36, 1.3)))  # tank and frame
    v.add("Body", paint, box((0, 0.8, 0.85), (0.5, 0.3, 0.3), (-30, 0, 0)))  # front fairing
    v.add("Seat", TRIM, box((0, 0.95, -0.35), (0.4, 0.14, 0.7)))
    v.add("Fork", "#c3c8d2", box((0, 0.7, 0.72), (0.1, 0.8, 0.1), (-20, 0, 0)))
    v.add("Fork", "#c3c8d2", box((0, 1.12, 0.6), (0.8, 0.08, 0.08)))  # handlebar
    v.add("Rider", rider_top, box((0, 1.35, -0.15), (0.5, 0.6, 0.36)))
    v.add("Rider", rider_top, box((0.3, 1.3, 0.2), (0.14, 0.14, 0.6), (15, 0, 0)))  # arms
    v.add("Rider", rider_top, box((-0.3, 1.3, 0.2), (0.14, 0.14, 0.6), (15, 0, 0)))
    v.add("Legs", "#3b4a8c", box((0.18, 0.85, 0.0), (0.16, 0.16, 0.6)))
    v.add("Legs", "#3b4a8c", box((-0.18, 0.85, 0.0), (0.16, 0.16, 0.6)))
    v.add("Helmet", helmet, sphere((0, 1.85, -0.1), 0.5))
    v.add("Visor", GLASS_DARK, box((0, 1.86, 0.1), (0.38, 0.16, 0.1)))
    v.add("Wheels", TYRE, wheel(0, 0.72, 0.34, 0.16))
    v.add("Wheels", TYRE, wheel(0, -0.72, 0.34, 0.16))
    v.add("Hubs", HUB, hub(0.01, 0.72, 0.34, 0.16))
    v.add("Hubs", HUB, hub(0.01, -0.72, 0.34, 0.16))
    v.add("Hubs", HUB, hub(-0.01, 0.72, 0.34, 0.16))
    v.add("Hubs", HUB, hub(-0.01, -0.72, 0.34, 0.16))
    v.wheel_points = [(-0.05, -0.72), (0.05, -0.72), (-0.05, 0.72), (0.05, 0.72)]
    v.add("Headlights", HEADLIGHT, box((0, 0.92, 1.0), (0.22, 0.16, 0.06)), lit=False)
    v.add("Taillights", TAILLIGHT, box((0, 0.9, -0.72), (0.2, 0.1, 0.06)), lit=False)
    if christmas:
        v.add("Gift", XMAS_GREEN, box((0, 1.2, -0.82), (0.5, 0.42, 0.42)))
        v.add("Ribbon", GOLD, box((0, 1.2, -0.82), (0.52, 0.44, 0.1)))
        v.add("Ribbon", GOLD, box((0, 1.2, -0.82), (0.1, 0.44, 0.44)))
        v.add("Snow", CAR_SNOW, box((0, 1.43, -0.82), (0.52, 0.06, 0.44)))
        v.add("Snow", CAR_SNOW, sphere((0, 2.12, -0.1), 0.2))  # the bobble of a winter hat
        garland(v, 0.95, 0.25, 0.7, -0.75, 4)
        v.coin = True
    return v


# ---- the Christmas location --------------------------------------------------------------------


def sleigh():
    v = Vehicle("ChristmasCarSleigh", 4.4, 2.1, 1.7, 1.1, 50)
    v.add("Body", XMAS_RED, box((0, 0.7, -0.2), (2.1, 0.8, 3.6)))
    v.add("Body", XMAS_RED, box((0, 0.95, 1.95), (2.1, 0.5, 0.6), (-35, 0, 0)))  # the curled nose
    v.add("Body", XMAS_RED, box((0, 1.3, -1.6), (2.1, 0.7, 0.5)))  # the high back
    v.add("Trim", GOLD, box((0, 1.12, -0.2), (2.14, 0.1, 3.6)))
    v.add("Trim", GOLD, box((0, 1.66, -1.6), (2.14, 0.08, 0.52)))
    v.add("Trim", GOLD, box((0.98, 0.2, 0.0), (0.1, 0.1, 4.2)))  # runners
    v.add("Trim", GOLD, box((-0.98, 0.2, 0.0), (0.1, 0.1, 4.2)))
    v.add("Seat", "#7a1420", box((0, 1.15, -0.7), (1.7, 0.3, 0.8)))
    v.add("Windows", GLASS, box((0, 1.35, 0.7), (1.8, 0.45, 0.06), (-30, 0, 0)))
    v.add("Gifts", XMAS_GREEN, box((0.45, 1.35, -0.9), (0.6, 0.5, 0.5)))
    v.add("Gifts2", GOLD, box((-0.4, 1.32, -1.0), (0.55, 0.45, 0.5)))
    v.add("Snow", CAR_SNOW, box((0, 2.0, -1.6), (2.0, 0.1, 0.45)))
    v.add("Snow", CAR_SNOW, box((0, 1.36, 1.0), (1.9, 0.08, 1.2)))
    v.add("Snow", CAR_SNOW, box((0.45, 1.64, -0.9), (0.58, 0.08, 0.48)))
    v.wheels([1.4, -1.4], 0.38, 0.34, inset=0.12)
    lights(v, 2.2, -1.86, 0.8, 0.7)
    garland(v, 1.78, 1.06, 1.2, -1.8, 7)
    return v


def xmas_van():
    v = Vehicle("ChristmasCarVan", 5.0, 2.2, 2.3, 1.5, 60)
    v.add("Body", XMAS_RED, box((0, 1.2, -0.3), (2.2, 1.7, 4.2)))
    v.add("Body", XMAS_RED, box((0, 0.75, 2.05), (2.2, 0.8, 0.9)))
    v.add("Stripes", XMAS_GREEN, box((0, 1.05, -0.3), (2.22, 0.24, 4.1)))
    v.add("Stripes2", CAR_WHITE, box((0, 1.3, -0.3), (2.22, 0.08, 4.1)))
    v.add("Windows", GLASS, box((0, 1.6, 1.55), (1.9, 0.6, 0.3), (-25, 0, 0)))
    v.add("Windows", GLASS_DARK, box((0, 1.65, 1.05), (2.22, 0.5, 0.8)))
    v.add("Trim", TRIM, box((0, 0.35, 2.5), (2.0, 0.22, 0.14)))
    v.add("Trim", TRIM, box((0, 0.35, -2.44), (2.0, 0.22, 0.14)))
    v.add("Snow", CAR_SNOW, box((0, 2.1, -0.3), (2.14, 0.16, 4.1)))
    v.add("Snow", CAR_SNOW, box((0, 1.18, 2.1), (2.1, 0.08, 0.8)))
    v.add("Wreath", XMAS_GREEN, prim("Cylinder", (0, 1.3, 2.52), (0.7, 0.05, 0.7), (90, 0, 0)))
    v.add("WreathBow", TAILLIGHT, box((0, 1.05, 2.56), (0.24, 0.16, 0.06)))
    v.wheels([1.6, -1.6], 0.44, 0.4, inset=-0.03)
    lights(v, 2.52, -2.42, 0.85, 0.75)
    garland(v, 2.02, 1.13, 1.9, -2.3, 9)
    return v


def xmas_post():
    v = Vehicle("ChristmasCarPost", 6.0, 2.3, 2.5, 2.0, 70)
    v.add("Body", XMAS_RED, box((0, 1.3, 1.9), (2.2, 1.9, 2.0)))  # the cab
    v.add("Body", XMAS_RED, box((0, 0.62, -0.9), (2.3, 0.5, 4.0)))  # the flat bed
    v.add("Windows", GLASS, box((0, 1.75, 2.91), (1.9, 0.7, 0.06)))
    v.add("Windows", GLASS_DARK, box((0, 1.75, 2.0), (2.22, 0.6, 1.2)))
    v.add("Trim", GOLD, box((0, 0.9, 1.9), (2.22, 0.12, 1.98)))
    v.add("Trim", TRIM, box((0, 0.35, 2.95), (2.0, 0.22, 0.14)))
    v.add("GiftGreen", XMAS_GREEN, box((0.5, 1.35, -0.3), (1.0, 0.95, 1.0)))
    v.add("GiftWhite", CAR_WHITE, box((-0.5, 1.25, -1.6), (1.0, 0.75, 1.1)))
    v.add("GiftGold", GOLD, box((-0.55, 1.3, -0.2), (0.9, 0.85, 0.9)))
    v.add("GiftRed", "#e8434f", box((0.5, 1.15, -1.7), (0.9, 0.55, 0.9)))
    v.add("Ribbons", GOLD, box((0.5, 1.35, -0.3), (1.02, 0.97, 0.14)))
    v.add("Ribbons", GOLD, box((0.5, 1.35, -0.3), (0.14, 0.97, 1.02)))
    v.add("Ribbons", TAILLIGHT, box((-0.5, 1.25, -1.6), (1.02, 0.77, 0.14)))
    v.add("Ribbons", XMAS_GREEN, box((-0.55, 1.3, -0.2), (0.92, 0.87, 0.14)))
    v.add("Snow", CAR_SNOW, box((0, 2.3, 1.9), (2.14, 0.16, 1.94)))
    v.add("Snow", CAR_SNOW, box((0.5, 1.86, -0.3), (0.96, 0.08, 0.96)))
    v.add("Snow", CAR_SNOW, box((-0.55, 1.76, -0.2), (0.86, 0.08, 0.86)))
    v.wheels([2.0, -1.2, -2.2], 0.46, 0.42, inset=-0.02)
    lights(v, 2.92, -2.92, 0.72, 0.85)
    garland(v, 2.24, 1.13, 2.8, 1.0, 5)
    v.coin = True
    return v


def templates():
    vehicles = [
        taxi(),
        fire_truck(),
        van(),
        bike("BikeGreen", "#3cc64a", "#ff8a1f", "#3cc64a"),
        sleigh(),
        xmas_van(),
        xmas_post(),
        bike("ChristmasBike", XMAS_RED, XMAS_GREEN, XMAS_RED, christmas=True),
    ]
    return [v.build() for v in vehicles]
