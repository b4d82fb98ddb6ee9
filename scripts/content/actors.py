"""The actors' looks: the hero skins (templates Hero*, with each hero's catalogue entry) and the
poses they take in the hero choice (HeroCarouselPoses), the grandma's walking and splash models,
the aim line, the view-point marker and the grandma arrow, and the grandma's palette textures
(textures/*.png).

Every hero skin is built the same way so that the hero's code finds what it expects: an animator
on the root with the idle, lying, falling, running and five defeat states and the "Speed"
parameter; the bone path mixamorig:Hips/.../mixamorig:RightArm, whose arm hides while the fist
flies; a "Fist" child (inactive, resting z scale 0.01) that stretches along the hero's facing,
holding "FistHand" (tag "Bullet") with its own kinematic body and box, so a punch is never taken
for the hero touching a car; and "ObjectsActivateOnGame".

The grandma's walking model keeps its coloured parts as direct children (the booster blink tints
them); each part is drawn with a white-tinted palette texture, so the tint multiplies the part's
own colour instead of replacing it. Parts swing about their joints by keyed position and angle.
"""

import math

from content.common import box, hexrgb, look_object, mesh, png, prim, r3, renderer
from content.palette import FLOWER_YELLOW, GOLD, OUTLINE, RED, XMAS_GREEN, XMAS_RED

BONE = "mixamorig:"


# ---- animation helpers ----------------------------------------------------------------------


def track(path, prop, keys):
    return {"path": path, "property": prop, "keys": [[round(t, 4)] + r3(v) for t, v in keys]}


def about_x(pivot, angle):
    """Local position of a part whose mesh is laid out around the origin with its joint at
    `pivot`, turned by `angle` degrees about x through that joint (so the joint stays put)."""
    a = math.radians(angle)
    py, pz = pivot[1], pivot[2]
    # The engine turns +y toward +z for a positive angle about x (y' = y cos - z sin).
    ny = py * math.cos(a) - pz * math.sin(a)
    nz = py * math.sin(a) + pz * math.cos(a)
    return [0.0, py - ny, pz - nz]


def about_z(pivot, angle):
    a = math.radians(angle)
    px, py = pivot[0], pivot[1]
    nx = px * math.cos(a) - py * math.sin(a)
    ny = px * math.sin(a) + py * math.cos(a)
    return [px - nx, py - ny, 0.0]


def state(name, clip_tracks, length, loop=True, transitions=(), speed=1.0):
    s = {
        "name": name,
        "clip": {"name": name, "length": round(length, 4), "tracks": clip_tracks},
        "loop": loop,
        "transitions": list(transitions),
    }
    if speed != 1.0:
        s["speed"] = speed
    return s


def go(to, conditions=(), exit_time=None):
    t = {"to": to, "conditions": list(conditions)}
    if exit_time is not None:
        t["exitTime"] = exit_time
    return t


# ---- heroes ---------------------------------------------------------------------------------

HIPS = BONE + "Hips"
SPINE = HIPS + "/" + BONE + "Spine"
SPINE1 = SPINE + "/" + BONE + "Spine1"
SPINE2 = SPINE1 + "/" + BONE + "Spine2"
NECK = SPINE2 + "/" + BONE + "Neck"
HEAD = NECK + "/" + BONE + "Head"
R_SHOULDER = SPINE2 + "/" + BONE + "RightShoulder"
R_ARM = R_SHOULDER + "/" + BONE + "RightArm"
L_SHOULDER = SPINE2 + "/" + BONE + "LeftShoulder"
L_ARM = L_SHOULDER + "/" + BONE + "LeftArm"
R_UPLEG = HIPS + "/" + BONE + "RightUpLeg"
R_LEG = R_UPLEG + "/" + BONE + "RightLeg"
L_UPLEG = HIPS + "/" + BONE + "LeftUpLeg"
L_LEG = L_UPLEG + "/" + BONE + "LeftLeg"

HIPS_Y = 0.82
# The right shoulder joint above the root (hips, spine, spine1, spine2, shoulder), where the
# stretching arm starts.
SHOULDER_Y = HIPS_Y + 0.1 + 0.14 + 0.14 + 0.06
SHOULDER_X = 0.32


class Palette:
    def __init__(self, suit, skin, boots, belt, glove, head_parts, cape=None):
        self.suit = suit
        self.skin = skin
        self.boots = boots
        self.belt = belt
        self.glove = glove
        self.head_parts = head_parts  # list of (name, colour, parts) on the head bone
        self.cape = cape


def bone(name, pos, looks=(), children=()):
    """A bone: an empty joint object, its coloured looks as children named after the colour."""
    kids = [look_object(n, c, p) for n, c, p in looks] + list(children)
    out = {"name": BONE + name, "transform": {"position": r3(pos)}}
    if kids:
        out["children"] = kids
    return out


def hero_rig(p):
    arm_len = 0.5
    leg_up, leg_low = 0.36, 0.34

    def arm(side):
        name = "RightArm" if side > 0 else "LeftArm"
        return bone(
            name,
            (side * 0.1, 0, 0),
            looks=[
                ("Sleeve", p.suit, [prim("Capsule", (0, -arm_len / 2 + 0.05, 0), (0.2, arm_len / 2, 0.2))]),
                ("Glove", p.glove, [prim("Sphere", (0, -arm_len + 0.02, 0), (0.27, 0.27, 0.27))]),
            ],
        )

    def leg(side):
        up = "RightUpLeg" if side > 0 else "LeftUpLeg"
        low = "RightLeg" if side > 0 else "LeftLeg"
        return bone(
            up,
            (side * 0.14, -0.04, 0),
            looks=[("Thigh", p.suit, [prim("Capsule", (0, -leg_up / 2, 0), (0.24, leg_up / 2 + 0.04, 0.24))])],
            children=[
                bone(
                    low,
                    (0, -leg_up, 0),
                    looks=[
                        ("Shin", p.suit, [prim("Capsule", (0, -leg_low / 2 + 0.02, 0), (0.2, leg_low / 2, 0.2))]),
                        ("Boot", p.boots, [box((0, -leg_low - 0.03, 0.05), (0.24, 0.16, 0.36))]),
                    ],
                )
            ],
        )

    head = bone("Head", (0, 0.08, 0), looks=p.head_parts)
    neck = bone("Neck", (0, 0.12, 0), looks=[("NeckSkin", p.skin, [prim("Cylinder", (0, 0.04, 0), (0.18, 0.06, 0.18))])],
                children=[head])
    spine2 = bone(
        "Spine2",
        (0, 0.14, 0),
        looks=[("Chest", p.suit, [prim("Sphere", (0, 0.02, 0), (0.62, 0.36, 0.42))])],
        children=[
            neck,
            bone("RightShoulder", (0.22, 0.06, 0), children=[arm(1)]),
            bone("LeftShoulder", (-0.22, 0.06, 0), children=[arm(-1)]),
        ],
    )
    spine1 = bone("Spine1", (0, 0.14, 0), looks=[("Belly", p.suit, [prim("Cylinder", (0, 0, 0), (0.5, 0.1, 0.36))])],
                  children=[spine2])
    spine = bone("Spine", (0, 0.1, 0), looks=[("Belt", p.belt, [prim("Cylinder", (0, -0.02, 0), (0.5, 0.05, 0.36))])],
                 children=[spine1])
    hips = bone("Hips", (0, HIPS_Y, 0), looks=[("Pelvis", p.suit, [prim("Sphere", (0, 0, 0), (0.5, 0.3, 0.36))])],
                children=[spine, leg(1), leg(-1)])
    return hips


def fist(p):
    """The stretching arm: z scale 0.01 at rest, ten times that at full reach. Lengths below
    are in the arm's own units, so 100 of them are one metre at rest."""
    arm_length = 40.0
    glove = 16.0
    return {
        "name": "Fist",
        "active": False,
        "transform": {"position": [SHOULDER_X, SHOULDER_Y, 0.05], "scale": [1, 1, 0.01]},
        "children": [
            look_object("Arm", p.suit, [prim("Cylinder", (0, 0, arm_length / 2), (0.18, arm_length / 2, 0.18), (90, 0, 0))]),
            {
                "name": "FistHand",
                "tag": "Bullet",
                "components": [
                    {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
                    {"type": "BoxCollider", "fields": {"center": [0, 0, arm_length + glove / 2],
                                                       "size": [0.7, 0.7, glove * 1.25]}},
                    mesh([prim("Sphere", (0, 0, arm_length + glove / 2), (0.46, 0.44, glove))]),
                    renderer(p.glove),
                ],
            },
        ],
    }


def rest_pose():
    return {
        HIPS: ((0, HIPS_Y, 0), (0, 0, 0)),
        SPINE1: (None, (0, 0, 0)),
        SPINE2: (None, (0, 0, 0)),
        HEAD: (None, (0, 0, 0)),
        R_ARM: (None, (0, 0, 8)),
        L_ARM: (None, (0, 0, -8)),
        R_UPLEG: (None, (0, 0, 0)),
        L_UPLEG: (None, (0, 0, 0)),
        R_LEG: (None, (0, 0, 0)),
        L_LEG: (None, (0, 0, 0)),
    }


def pose_tracks(length, samples, fn):
    """Tracks for every posed bone: fn(u) returns {path: (position or None, euler)}; the hips'
    position is keyed, other bones only turn."""
    times = [i / samples for i in range(samples + 1)]
    poses = [fn(u) for u in times]
    out = []
    for path in rest_pose():
        rot = [(u * length, pose[path][1]) for u, pose in zip(times, poses)]
        out.append(track(path, "LocalEulerAngles", rot))
        if pose_has_position(poses, path):
            pos = [(u * length, pose[path][0]) for u, pose in zip(times, poses)]
            out.append(track(path, "LocalPosition", pos))
    return out


def pose_has_position(poses, path):
    return all(p[path][0] is not None for p in poses)


def merged(base, **over):
    out = dict(base)
    out.update(over)
    return out


def hero_states(prefix):
    R = rest_pose()

    def idle(u):
        s = math.sin(u * 2 * math.pi)
        return merged(R, **{
            HIPS: ((0, HIPS_Y + 0.01 * s, 0), (0, 0, 0)),
            SPINE2: (None, (2 * s, 0, 0)),
            R_ARM: (None, (3 * s, 0, 10)),
            L_ARM: (None, (-3 * s, 0, -10)),
        })

    def run(u):
        s = math.sin(u * 2 * math.pi)
        c = math.cos(u * 2 * math.pi)
        bob = abs(math.sin(u * 2 * math.pi))
        return merged(R, **{
            HIPS: ((0, HIPS_Y + 0.05 * bob, 0), (6, 5 * s, 0)),
            SPINE1: (None, (4, -4 * s, 0)),
            R_ARM: (None, (45 * s, 0, 12)),
            L_ARM: (None, (-45 * s, 0, -12)),
            R_UPLEG: (None, (-40 * s, 0, 0)),
            L_UPLEG: (None, (40 * s, 0, 0)),
            R_LEG: (None, (max(0, 50 * c), 0, 0)),
            L_LEG: (None, (max(0, -50 * c), 0, 0)),
        })

    lying = merged(R, **{
        HIPS: ((0, 0.22, -0.3), (-90, 0, 0)),
        HEAD: (None, (-10, 0, 0)),
        R_ARM: (None, (0, 0, 70)),
        L_ARM: (None, (0, 0, -70)),
        R_UPLEG: (None, (0, 0, 8)),
        L_UPLEG: (None, (0, 0, -8)),
    })

    def lying_idle(u):
        s = math.sin(u * 2 * math.pi)
        return merged(lying, **{SPINE2: (None, (3 * s, 0, 0))})

    def falling(u):
        # Thrown back (0 .. 0.12), down and dazed (.. 0.8), back on the feet (.. 1).
        t = u * 3.0
        if t < 0.35:
            k = t / 0.35
        elif t < 2.4:
            k = 1.0
        else:
            k = max(0.0, 1.0 - (t - 2.4) / 0.6)
        wobble = math.sin(t * 9) * 4 * (1 if 0.35 <= t < 2.4 else 0)
        return {
            HIPS: ((0, HIPS_Y + (0.22 - HIPS_Y) * k, -0.3 * k), (-90 * k, wobble, 0)),
            SPINE1: (None, (0, 0, 0)),
            SPINE2: (None, (0, 0, 0)),
            HEAD: (None, (-15 * k, wobble * 2, 0)),
            R_ARM: (None, (-120 * k * (1 if t < 0.6 else 0.6), 0, 8 + 40 * k)),
            L_ARM: (None, (-120 * k * (1 if t < 0.6 else 0.6), 0, -8 - 40 * k)),
            R_UPLEG: (None, (-30 * k, 0, 10 * k)),
            L_UPLEG: (None, (-10 * k, 0, -10 * k)),
            R_LEG: (None, (30 * k, 0, 0)),
            L_LEG: (None, (10 * k, 0, 0)),
        }

    def blend(a, b, k):
        out = {}
        for path in a:
            pa, ra = a[path]
            pb, rb = b[path]
            pos = None if pa is None or pb is None else [x + (y - x) * k for x, y in zip(pa, pb)]
            out[path] = (pos, [x + (y - x) * k for x, y in zip(ra, rb)])
        return out

    defeats = [
        # Kneels with the head down.
        merged(R, **{HIPS: ((0, 0.45, 0), (15, 0, 0)), R_UPLEG: (None, (-90, 0, 0)), R_LEG: (None, (90, 0, 0)),
                     L_UPLEG: (None, (0, 0, 0)), L_LEG: (None, (100, 0, 0)), HEAD: (None, (30, 0, 0)),
                     R_ARM: (None, (-20, 0, 10)), L_ARM: (None, (-20, 0, -10))}),
        # Sits down with the arms out.
        merged(R, **{HIPS: ((0, 0.3, 0), (-10, 0, 0)), R_UPLEG: (None, (-90, 0, 5)), L_UPLEG: (None, (-90, 0, -5)),
                     R_LEG: (None, (20, 0, 0)), L_LEG: (None, (20, 0, 0)), R_ARM: (None, (0, 0, 60)),
                     L_ARM: (None, (0, 0, -60)), HEAD: (None, (-10, 0, 0))}),
        # Hands on the head.
        merged(R, **{SPINE2: (None, (20, 0, 0)), HEAD: (None, (20, 0, 0)), R_ARM: (None, (-160, 0, -30)),
                     L_ARM: (None, (-160, 0, 30))}),
        # Face down on the ground.
        merged(R, **{HIPS: ((0, 0.22, 0.3), (90, 0, 0)), R_ARM: (None, (-170, 0, 20)), L_ARM: (None, (-170, 0, -20)),
                     HEAD: (None, (-20, 0, 0))}),
        # Slumps, shoulders hanging.
        merged(R, **{HIPS: ((0, HIPS_Y - 0.08, 0), (20, 0, 0)), SPINE1: (None, (20, 0, 0)), SPINE2: (None, (15, 0, 0)),
                     HEAD: (None, (35, 0, 0)), R_ARM: (None, (10, 0, 2)), L_ARM: (None, (10, 0, -2)),
                     R_UPLEG: (None, (-15, 0, 0)), R_LEG: (None, (30, 0, 0))}),
    ]

    def once(target, length=0.6):
        return lambda u: blend(R, target, min(1.0, u / 0.7))

    walk_to = [go(prefix + "Run", ["Speed > 0.5"])]
    states = [
        state(prefix + "Idle", pose_tracks(2.0, 8, idle), 2.0, transitions=walk_to),
        state(prefix + "Run", pose_tracks(0.5, 8, run), 0.5, transitions=[go(prefix + "Idle", ["Speed <= 0.5"])]),
        state(prefix + "LyingIdle", pose_tracks(2.5, 6, lying_idle), 2.5),
        state(prefix + "Falling", pose_tracks(3.0, 30, falling), 3.0, loop=False,
              transitions=[go(prefix + "Idle", [], exit_time=1.0)]),
    ]
    for i, target in enumerate(defeats):
        states.append(state(prefix + "Defeat" + str(i + 1), pose_tracks(0.6, 6, once(target)), 0.6, loop=False))
    return {
        "defaultState": prefix + "Idle",
        "parameters": [{"name": "Speed", "type": "Float"}],
        "states": states,
    }


def superman():
    suit, red, yellow, skin, hair = "#2f6fe0", RED, FLOWER_YELLOW, "#f5c8a0", OUTLINE
    head = [
        ("Face", skin, [prim("Sphere", (0, 0.3, 0), (0.62, 0.6, 0.58))]),
        ("Hair", hair, [prim("Sphere", (0, 0.44, -0.04), (0.6, 0.38, 0.56)),
                        prim("Sphere", (0.06, 0.5, 0.22), (0.18, 0.1, 0.16))]),
        ("Eyes", OUTLINE, [prim("Sphere", (0.11, 0.32, 0.27), (0.08, 0.1, 0.05)),
                             prim("Sphere", (-0.11, 0.32, 0.27), (0.08, 0.1, 0.05))]),
        ("Mask", red, [box((0, 0.34, 0.27), (0.46, 0.08, 0.05))]),
    ]
    cape = [("Cape", red, [box((0, -0.1, -0.24), (0.56, 0.85, 0.05), (-12, 0, 0))])]
    emblem = [("Emblem", yellow, [box((0, 0.04, 0.2), (0.22, 0.2, 0.05), (0, 0, 45))])]
    return Palette(suit, skin, red, yellow, red, head, cape=cape + emblem)


def deer():
    fur, light, red, antler, dark = "#9a5b34", "#e9c79a", RED, "#e8d8b0", OUTLINE
    head = [
        ("Fur", fur, [prim("Sphere", (0, 0.3, 0), (0.62, 0.6, 0.6)),
                      prim("Sphere", (0.3, 0.42, -0.02), (0.22, 0.12, 0.1), (0, 0, -30)),
                      prim("Sphere", (-0.3, 0.42, -0.02), (0.22, 0.12, 0.1), (0, 0, 30))]),
        ("Muzzle", light, [prim("Sphere", (0, 0.2, 0.22), (0.34, 0.26, 0.28))]),
        ("Nose", red, [prim("Sphere", (0, 0.25, 0.38), (0.16, 0.16, 0.16))]),
        ("Eyes", dark, [prim("Sphere", (0.12, 0.38, 0.26), (0.08, 0.1, 0.05)),
                        prim("Sphere", (-0.12, 0.38, 0.26), (0.08, 0.1, 0.05))]),
        ("Antlers", antler, [prim("Cylinder", (0.14, 0.72, -0.04), (0.06, 0.16, 0.06), (0, 0, -20)),
                             prim("Cylinder", (-0.14, 0.72, -0.04), (0.06, 0.16, 0.06), (0, 0, 20)),
                             prim("Cylinder", (0.28, 0.84, -0.04), (0.05, 0.1, 0.05), (0, 0, -70)),
                             prim("Cylinder", (-0.28, 0.84, -0.04), (0.05, 0.1, 0.05), (0, 0, 70)),
                             prim("Cylinder", (0.2, 0.9, -0.04), (0.05, 0.09, 0.05), (0, 0, -10)),
                             prim("Cylinder", (-0.2, 0.9, -0.04), (0.05, 0.09, 0.05), (0, 0, 10))]),
    ]
    scarf = [("Scarf", XMAS_GREEN, [prim("Cylinder", (0, 0.2, 0), (0.46, 0.06, 0.42)),
                                   box((0.12, 0.02, 0.22), (0.1, 0.3, 0.05))]),
             ("Bell", GOLD, [prim("Sphere", (0, 0.12, 0.24), (0.12, 0.12, 0.12))])]
    belly = [("BellyPatch", light, [prim("Sphere", (0, 0.0, 0.16), (0.36, 0.3, 0.14))])]
    return Palette(fur, light, "#5a3a24", XMAS_RED, "#5a3a24", head, cape=scarf + belly)


def cookie():
    dough, icing, pink, button, dark = "#c9803e", "#fff7ee", "#ff8fb0", "#3fb6e8", OUTLINE
    head = [
        ("Dough", dough, [prim("Sphere", (0, 0.3, 0), (0.66, 0.64, 0.4))]),
        ("Icing", icing, [prim("Sphere", (0.12, 0.36, 0.17), (0.1, 0.1, 0.05)),
                          prim("Sphere", (-0.12, 0.36, 0.17), (0.1, 0.1, 0.05)),
                          box((0, 0.2, 0.18), (0.22, 0.04, 0.04)),
                          box((0, 0.56, 0.1), (0.4, 0.04, 0.05))]),
        ("Cheeks", pink, [prim("Sphere", (0.2, 0.24, 0.16), (0.08, 0.06, 0.04)),
                          prim("Sphere", (-0.2, 0.24, 0.16), (0.08, 0.06, 0.04))]),
        ("Eyes", dark, [prim("Sphere", (0.12, 0.36, 0.19), (0.05, 0.06, 0.03)),
                        prim("Sphere", (-0.12, 0.36, 0.19), (0.05, 0.06, 0.03))]),
    ]
    buttons = [("Buttons", button, [prim("Sphere", (0, 0.1, 0.2), (0.1, 0.1, 0.06)),
                                    prim("Sphere", (0, -0.05, 0.21), (0.1, 0.1, 0.06))]),
               ("Zigzag", icing, [box((0, 0.22, 0.19), (0.5, 0.04, 0.04))])]
    return Palette(dough, dough, icing, pink, dough, head, cape=buttons)


def ninja():
    suit, skin, dark, red = "#2b2e45", "#f1c7a1", "#1c1e2c", RED
    head = [
        ("Hood", suit, [prim("Sphere", (0, 0.3, 0), (0.64, 0.62, 0.6))]),
        ("EyeSlit", skin, [box((0, 0.34, 0.26), (0.44, 0.13, 0.07))]),
        ("Eyes", OUTLINE, [prim("Sphere", (0.1, 0.34, 0.3), (0.08, 0.08, 0.04)),
                           prim("Sphere", (-0.1, 0.34, 0.3), (0.08, 0.08, 0.04))]),
        ("Headband", red, [prim("Cylinder", (0, 0.44, 0), (0.67, 0.05, 0.63)),
                           box((0.08, 0.4, -0.36), (0.07, 0.2, 0.04), (0, 0, -30)),
                           box((-0.04, 0.38, -0.36), (0.07, 0.22, 0.04), (0, 0, 25))]),
    ]
    sash = [("Sash", red, [box((0, 0.02, 0.2), (0.1, 0.5, 0.05), (0, 0, 35))])]
    return Palette(suit, skin, dark, red, dark, head, cape=sash)


def robot():
    steel, dark, cyan, amber = "#c9d2dc", "#5b6676", "#33d6f2", "#f2b134"
    head = [
        ("HeadBox", steel, [box((0, 0.3, 0), (0.6, 0.5, 0.52))]),
        ("Visor", cyan, [box((0, 0.33, 0.26), (0.46, 0.14, 0.04))]),
        ("Bolts", dark, [prim("Cylinder", (0.33, 0.3, 0), (0.14, 0.05, 0.14), (0, 0, 90)),
                         prim("Cylinder", (-0.33, 0.3, 0), (0.14, 0.05, 0.14), (0, 0, 90)),
                         prim("Cylinder", (0, 0.62, 0), (0.04, 0.1, 0.04))]),
        ("Bulb", RED, [prim("Sphere", (0, 0.76, 0), (0.12, 0.12, 0.12))]),
        ("Grille", dark, [box((0, 0.15, 0.26), (0.3, 0.05, 0.03))]),
    ]
    panel = [("ChestPanel", dark, [box((0, 0.04, 0.2), (0.3, 0.22, 0.04))]),
             ("PanelLights", amber, [prim("Sphere", (-0.07, 0.06, 0.22), (0.06, 0.06, 0.03)),
                                     prim("Sphere", (0.07, 0.06, 0.22), (0.06, 0.06, 0.03))])]
    return Palette(steel, dark, dark, amber, dark, head, cape=panel)


def astronaut():
    white, glass, grey, blue = "#f4f6fb", "#2d3b63", "#8a93a6", "#3f7fe0"
    head = [
        ("Helmet", white, [prim("Sphere", (0, 0.32, 0), (0.74, 0.72, 0.7))]),
        ("HelmetGlass", glass, [prim("Sphere", (0, 0.33, 0.12), (0.56, 0.46, 0.5))]),
        ("Shine", "#dff3ff", [prim("Sphere", (0.13, 0.43, 0.36), (0.1, 0.08, 0.04))]),
    ]
    pack = [("Backpack", "#d8dce6", [box((0, 0, -0.27), (0.46, 0.5, 0.2))]),
            ("Badge", RED, [box((0.13, 0.08, 0.2), (0.1, 0.1, 0.04))]),
            ("Stripe", blue, [box((0, -0.08, 0.2), (0.4, 0.06, 0.04))])]
    return Palette(white, grey, grey, blue, grey, head, cape=pack)


def elf():
    green, skin, brown, red, white = XMAS_GREEN, "#f6cfae", "#7a3b1f", XMAS_RED, "#f7f3fb"
    head = [
        ("Face", skin, [prim("Sphere", (0, 0.3, 0), (0.62, 0.6, 0.58)),
                        prim("Sphere", (0.33, 0.36, 0), (0.24, 0.1, 0.08), (0, 0, 25)),
                        prim("Sphere", (-0.33, 0.36, 0), (0.24, 0.1, 0.08), (0, 0, -25))]),
        ("Eyes", OUTLINE, [prim("Sphere", (0.11, 0.33, 0.27), (0.07, 0.09, 0.04)),
                           prim("Sphere", (-0.11, 0.33, 0.27), (0.07, 0.09, 0.04))]),
        ("Cheeks", "#ff8fb0", [prim("Sphere", (0.18, 0.24, 0.24), (0.08, 0.06, 0.04)),
                               prim("Sphere", (-0.18, 0.24, 0.24), (0.08, 0.06, 0.04))]),
        ("Hat", red, [prim("Cone", (0, 0.74, -0.06), (0.58, 0.32, 0.58), (-14, 0, 0))]),
        ("HatTrim", white, [prim("Cylinder", (0, 0.5, 0), (0.64, 0.06, 0.6)),
                            prim("Sphere", (0, 1.04, -0.2), (0.16, 0.16, 0.16))]),
    ]
    collar = [("Collar", red, [prim("Cylinder", (0, 0.18, 0), (0.5, 0.05, 0.44))]),
              ("Buckle", GOLD, [box((0, -0.14, 0.21), (0.14, 0.1, 0.04))])]
    return Palette(green, skin, brown, brown, red, head, cape=collar)


def penguin():
    dark, white, orange = "#25283a", "#f7f7fa", "#ff9a2e"
    head = [
        ("Head", dark, [prim("Sphere", (0, 0.3, 0), (0.64, 0.62, 0.6))]),
        ("Face", white, [prim("Sphere", (0, 0.28, 0.12), (0.48, 0.44, 0.44))]),
        ("Beak", orange, [prim("Cone", (0, 0.26, 0.37), (0.14, 0.08, 0.14), (90, 0, 0))]),
        ("Eyes", OUTLINE, [prim("Sphere", (0.1, 0.36, 0.32), (0.07, 0.08, 0.04)),
                           prim("Sphere", (-0.1, 0.36, 0.32), (0.07, 0.08, 0.04))]),
    ]
    belly = [("Belly", white, [prim("Sphere", (0, 0.0, 0.12), (0.48, 0.4, 0.3))]),
             ("Scarf", XMAS_RED, [prim("Cylinder", (0, 0.2, 0), (0.48, 0.06, 0.44)),
                                  box((-0.12, 0.02, 0.22), (0.1, 0.3, 0.05))])]
    return Palette(dark, dark, orange, dark, dark, head, cape=belly)


def attach(node, path_parts, extra):
    """Adds looks to the bone at `path_parts` below `node`."""
    if not path_parts:
        node.setdefault("children", []).extend(look_object(n, c, p) for n, c, p in extra)
        return
    for child in node.get("children", []):
        if child["name"] == path_parts[0]:
            attach(child, path_parts[1:], extra)
            return
    raise KeyError(path_parts[0])


# What the shop and the hero choice show of each hero, in carousel order: the city's heroes, then
# the Christmas ones. The name is localized from the CharacterNames table by the identifier. The
# deer and the cookie are named by the game's code (the cookie is won in a quest as the deer, so
# it is secret); the astronaut and the penguin are shown as coming soon.
CATALOGUE = {
    "HeroSuperman": {
        "characterSequenceNumber": 1, "characterName": "Super Puncher", "characterID": "ID_Superman",
        "additionalLocationLayersList": ["Barbecue", "Pharmacy", "FoodCarts"],
        "priceCoin": 0, "priceScore": 0, "isFree": True, "locationName": "Basic",
        "MaximumGames": 10, "MinutesToAddGame": 30, "AddPowerScoreRatio": 1,
    },
    "HeroNinja": {
        "characterSequenceNumber": 4, "characterName": "Street Ninja", "characterID": "ID_Ninja",
        "additionalLocationLayersList": ["Pharmacy", "FoodCarts"],
        "priceCoin": 250, "priceScore": 0, "locationName": "Basic",
        "MaximumGames": 10, "MinutesToAddGame": 25, "AddPowerScoreRatio": 1,
    },
    "HeroRobot": {
        "characterSequenceNumber": 5, "characterName": "Tin Robot", "characterID": "ID_Robot",
        "additionalLocationLayersList": ["Barbecue", "FoodCarts"],
        "priceCoin": 500, "priceScore": 2000, "locationName": "Basic",
        "MaximumGames": 12, "MinutesToAddGame": 30, "AddPowerScoreRatio": 1.2,
    },
    "HeroAstronaut": {
        "characterSequenceNumber": 6, "characterName": "Astronaut", "characterID": "ID_Astronaut",
        "additionalLocationLayersList": ["Pharmacy"],
        "priceCoin": 1000, "priceScore": 5000, "isComingSoon": True, "locationName": "Basic",
        "MaximumGames": 10, "MinutesToAddGame": 30, "AddPowerScoreRatio": 1,
    },
    "HeroChristmasDeer": {
        "characterSequenceNumber": 2, "characterName": "Christmas Deer", "characterID": "ID_ChristmasDeer",
        "additionalLocationLayersList": ["BellArch", "Ice"],
        "priceCoin": 300, "priceScore": 1500, "locationName": "Christmas",
        "MaximumGames": 10, "MinutesToAddGame": 30, "AddPowerScoreRatio": 1,
    },
    "HeroElf": {
        "characterSequenceNumber": 7, "characterName": "Christmas Elf", "characterID": "ID_Elf",
        "additionalLocationLayersList": ["BellArch", "FoodCarts", "Bakery"],
        "priceCoin": 400, "priceScore": 800, "locationName": "Christmas",
        "MaximumGames": 10, "MinutesToAddGame": 30, "AddPowerScoreRatio": 1.1,
    },
    "HeroCookie": {
        "characterSequenceNumber": 3, "characterName": "Cookie", "characterID": "ID_Cookie",
        "additionalLocationLayersList": ["Ice", "FoodCarts", "Bakery"],
        "priceCoin": 500, "priceScore": 3000, "isSecretCharacter": True, "locationName": "Christmas",
        "AddPowerScoreRatio": 1.5, "MaximumGames": 10, "MinutesToAddGame": 30,
    },
    "HeroPenguin": {
        "characterSequenceNumber": 8, "characterName": "Penguin", "characterID": "ID_Penguin",
        "additionalLocationLayersList": ["Ice"],
        "priceCoin": 800, "priceScore": 4000, "isComingSoon": True, "locationName": "Christmas",
        "MaximumGames": 10, "MinutesToAddGame": 30, "AddPowerScoreRatio": 1,
    },
}

HEROES = {
    "HeroSuperman": superman, "HeroNinja": ninja, "HeroRobot": robot, "HeroAstronaut": astronaut,
    "HeroChristmasDeer": deer, "HeroElf": elf, "HeroCookie": cookie, "HeroPenguin": penguin,
}


def hero_skin(name, palette):
    entry = CATALOGUE[name]
    localized = {"type": "LocalizeStringEvent", "fields": {
        "stringReference": {"table": "CharacterNames", "key": entry["characterID"]},
        "target": ".:CharacterParameters", "targetMember": "characterNameLocalized"}}
    rig = hero_rig(palette)
    if palette.cape:
        attach(rig, SPINE2.split("/")[1:], palette.cape)
    return {
        "name": name,
        "tag": "Player",
        "components": [
            {"type": "CharacterParameters", "fields": entry},
            localized,
            {"type": "Animator", "fields": {"controller": hero_states("Superman_")}},
        ],
        "children": [
            rig,
            fist(palette),
            {"name": "ObjectsActivateOnGame", "active": False, "children": []},
        ],
    }


# ---- the hero choice ------------------------------------------------------------------------


def carousel_states():
    """The poses every hero takes in the hero choice: idle, out of games, chosen, just bought."""
    R = rest_pose()

    def idle(u):
        s = math.sin(u * 2 * math.pi)
        return merged(R, **{
            HIPS: ((0, HIPS_Y + 0.015 * s, 0), (0, 0, 0)),
            SPINE2: (None, (2 * s, 0, 0)),
            HEAD: (None, (0, 6 * s, 0)),
            R_ARM: (None, (4 * s, 0, 12)),
            L_ARM: (None, (-4 * s, 0, -12)),
        })

    def tired(u):
        s = math.sin(u * 2 * math.pi)
        return merged(R, **{
            HIPS: ((0, HIPS_Y - 0.06, 0), (10, 0, 0)),
            SPINE1: (None, (14 + 2 * s, 0, 0)),
            SPINE2: (None, (10, 0, 0)),
            HEAD: (None, (30 + 3 * s, 0, 0)),
            R_ARM: (None, (8, 0, 3)),
            L_ARM: (None, (8, 0, -3)),
            R_UPLEG: (None, (-10, 0, 0)),
            R_LEG: (None, (20, 0, 0)),
        })

    def wave(u):
        up = min(1.0, u / 0.2) if u < 0.8 else max(0.0, (1.0 - u) / 0.2)
        swing = 25 * math.sin(u * 6 * math.pi) * up
        return merged(R, **{
            HIPS: ((0, HIPS_Y, 0), (0, 0, 0)),
            SPINE2: (None, (-6 * up, 0, -4 * up)),
            HEAD: (None, (-8 * up, 0, 6 * up)),
            R_ARM: (None, (-150 * up, 0, 8 + swing)),
            L_ARM: (None, (0, 0, -10 - 20 * up)),
        })

    def cheer(u):
        jump = math.sin(min(1.0, u / 0.6) * math.pi)
        up = min(1.0, u / 0.15) if u < 0.85 else max(0.0, (1.0 - u) / 0.15)
        crouch = max(0.0, 1.0 - abs(u - 0.05) / 0.05) if u < 0.1 else 0.0
        return merged(R, **{
            HIPS: ((0, HIPS_Y + 0.35 * jump - 0.1 * crouch, 0), (0, 0, 0)),
            SPINE2: (None, (-10 * up, 0, 0)),
            HEAD: (None, (-15 * up, 0, 0)),
            R_ARM: (None, (-165 * up, 0, 8 + 20 * up)),
            L_ARM: (None, (-165 * up, 0, -8 - 20 * up)),
            R_UPLEG: (None, (-30 * jump, 0, 0)),
            L_UPLEG: (None, (-30 * jump, 0, 0)),
            R_LEG: (None, (50 * jump, 0, 0)),
            L_LEG: (None, (50 * jump, 0, 0)),
        })

    back = [go("Idle", [], exit_time=1.0)]
    return {
        "defaultState": "Idle",
        "states": [
            state("Idle", pose_tracks(2.4, 8, idle), 2.4),
            state("NoMoreGames_Idle", pose_tracks(3.0, 6, tired), 3.0),
            state("Select", pose_tracks(1.4, 28, wave), 1.4, loop=False, transitions=back),
            state("Unlock", pose_tracks(1.2, 24, cheer), 1.2, loop=False, transitions=back),
        ],
    }


def carousel_poses():
    return {"name": "HeroCarouselPoses", "components": [{"type": "AnimatorController", "fields": carousel_states()}]}


# ---- the grandma ----------------------------------------------------------------------------

LILAC = "#b48be0"
LILAC_DARK = "#9a6fcf"
HAIR = "#f4f1f8"
SKIN = "#f6cfae"
SHOE = "#6b4a5e"
CANE = "#8a5a3b"
GLASSES = "#5b4a6e"
APRON = "#fff4fb"

GRANDMA_TEXTURES = {
    "Dress": LILAC,
    "Apron": APRON,
    "Head": SKIN,
    "Hair": HAIR,
    "LeftArm": LILAC_DARK,
    "RightArm": LILAC_DARK,
    "LeftLeg": SHOE,
    "RightLeg": SHOE,
    "Cane": CANE,
    "Glasses": GLASSES,
}

SHOULDER_L = (-0.2, 1.02, 0.0)
SHOULDER_R = (0.2, 1.02, 0.0)
HIP_L = (-0.1, 0.42, 0.0)
HIP_R = (0.1, 0.42, 0.0)
NECK_G = (0, 1.12, 0)


def tex(name):
    return "textures/grandma_" + name.lower() + ".png"


def gpart(name, parts):
    return {"name": name, "components": [mesh(parts), renderer("#ffffff", texture=tex(name))]}


def grandma_parts():
    return [
        gpart("Dress", [prim("Cone", (0, 0.62, 0), (0.78, 0.62, 0.7)),
                        prim("Sphere", (0, 0.98, 0), (0.5, 0.36, 0.42))]),
        gpart("Apron", [box((0, 0.6, 0.27), (0.36, 0.46, 0.04), (-12, 0, 0))]),
        gpart("Head", [prim("Sphere", (0, 1.36, 0.02), (0.5, 0.48, 0.46)),
                       prim("Sphere", (0, 1.3, 0.25), (0.09, 0.08, 0.08))]),
        gpart("Hair", [prim("Sphere", (0, 1.46, -0.04), (0.52, 0.34, 0.48)),
                       prim("Sphere", (0, 1.66, -0.12), (0.26, 0.24, 0.26))]),
        gpart("Glasses", [prim("Cylinder", (0.1, 1.38, 0.24), (0.13, 0.015, 0.13), (90, 0, 0)),
                          prim("Cylinder", (-0.1, 1.38, 0.24), (0.13, 0.015, 0.13), (90, 0, 0))]),
        gpart("LeftArm", [prim("Capsule", (-0.24, 0.82, 0), (0.15, 0.2, 0.15)),
                          prim("Sphere", (-0.25, 0.6, 0.02), (0.14, 0.14, 0.14))]),
        gpart("RightArm", [prim("Capsule", (0.24, 0.82, 0.04), (0.15, 0.2, 0.15), (-20, 0, 0)),
                           prim("Sphere", (0.25, 0.62, 0.14), (0.14, 0.14, 0.14))]),
        gpart("Cane", [prim("Cylinder", (0.27, 0.33, 0.2), (0.06, 0.33, 0.06)),
                       prim("Sphere", (0.27, 0.66, 0.18), (0.1, 0.08, 0.14))]),
        gpart("LeftLeg", [prim("Cylinder", (-0.1, 0.2, 0), (0.12, 0.2, 0.12)),
                          box((-0.1, 0.04, 0.05), (0.16, 0.08, 0.26))]),
        gpart("RightLeg", [prim("Cylinder", (0.1, 0.2, 0), (0.12, 0.2, 0.12)),
                           box((0.1, 0.04, 0.05), (0.16, 0.08, 0.26))]),
    ]


GRANDMA_PARTS = ["Dress", "Apron", "Head", "Hair", "Glasses", "LeftArm", "RightArm", "Cane", "LeftLeg",
                 "RightLeg"]


def grandma_pose(u, left_up=0.0, right_up=0.0, push=0.0, walking=True):
    """Per part (position, euler) for the walk phase u and the raised hands (0..1)."""
    s = math.sin(u * 2 * math.pi) if walking else 0.0
    bob = abs(math.sin(u * 2 * math.pi)) * 0.03 if walking else 0.0
    sway = 3 * s
    out = {}
    for name in GRANDMA_PARTS:
        out[name] = ([0.0, bob, 0.0], [0.0, 0.0, sway * 0.3])
    # Legs swing from the hips, small old-lady steps.
    for name, pivot, sign in (("LeftLeg", HIP_L, 1), ("RightLeg", HIP_R, -1)):
        a = 18 * s * sign
        p = about_x(pivot, a)
        out[name] = ([p[0], p[1], p[2]], [a, 0, 0])
    # The head nods with the steps.
    a = 4 * math.sin(u * 4 * math.pi) if walking else 0.0
    for name in ("Head", "Hair", "Glasses"):
        p = about_x(NECK_G, a)
        out[name] = ([p[0], p[1] + bob, p[2]], [a, 0, 0])
    # Left arm swings, or waves high at a honking car.
    a = -14 * s
    if left_up > 0:
        a = a * (1 - left_up) - 160 * left_up
    wave = 15 * math.sin(u * 8 * math.pi) * left_up
    p = about_x(SHOULDER_L, a)
    q = about_z(SHOULDER_L, -wave)
    out["LeftArm"] = ([p[0] + q[0], p[1] + q[1] + bob, p[2]], [a, 0, -wave])
    # The right hand holds the cane; it rises at a car or pushes forward at an object.
    a = 0.0
    if right_up > 0:
        a = -160 * right_up
    if push > 0:
        a = -80 * push
    wave = 15 * math.sin(u * 8 * math.pi) * right_up
    p = about_x(SHOULDER_R, a)
    q = about_z(SHOULDER_R, wave)
    out["RightArm"] = ([p[0] + q[0], p[1] + q[1] + bob, p[2]], [a, 0, wave])
    cane_a = 6 * s if walking else 0.0
    p = about_x((0.27, 0.0, 0.2), cane_a)
    out["Cane"] = ([p[0], p[1], p[2]], [cane_a, 0, 0])
    return out


def grandma_tracks(length, samples, fn):
    times = [i / samples for i in range(samples + 1)]
    poses = [fn(u) for u in times]
    out = []
    for name in GRANDMA_PARTS:
        out.append(track(name, "LocalPosition", [(u * length, p[name][0]) for u, p in zip(times, poses)]))
        out.append(track(name, "LocalEulerAngles", [(u * length, p[name][1]) for u, p in zip(times, poses)]))
    return out


def hand_curve(u):
    """0 -> 1 quickly, held, back to 0 at the end."""
    if u < 0.15:
        return u / 0.15
    if u > 0.8:
        return max(0.0, (1.0 - u) / 0.2)
    return 1.0


def grandma_model():
    walk_len = 1.0
    back = [go("GrandMa_Walk", ["Speed > 0.1"], exit_time=1.0), go("GrandMa_Idle", ["Speed <= 0.1"], exit_time=1.0)]
    states = [
        state("GrandMa_Idle", grandma_tracks(2.0, 4, lambda u: grandma_pose(u, walking=False)), 2.0,
              transitions=[go("GrandMa_Walk", ["Speed > 0.1"])]),
        state("GrandMa_Walk", grandma_tracks(walk_len, 12, lambda u: grandma_pose(u)), walk_len,
              transitions=[go("GrandMa_Idle", ["Speed <= 0.1"])]),
        state("GrandMa_LeftHandUp", grandma_tracks(1.6, 24, lambda u: grandma_pose((u * 1.6) % 1.0, left_up=hand_curve(u))),
              1.6, loop=False, transitions=back),
        state("GrandMa_RightHandUp", grandma_tracks(1.6, 24, lambda u: grandma_pose((u * 1.6) % 1.0, right_up=hand_curve(u))),
              1.6, loop=False, transitions=back),
        state("GrandMa_RightHand_Push", grandma_tracks(1.0, 12, lambda u: grandma_pose(u, push=hand_curve(u))),
              1.0, loop=False, transitions=back),
    ]
    return {
        "name": "GrandMaModel",
        "components": [{"type": "Animator", "fields": {"controller": {
            "defaultState": "GrandMa_Idle",
            "parameters": [{"name": "Speed", "type": "Float"}],
            "states": states}}}],
        "children": grandma_parts(),
    }


def grandma_splash():
    """Flattened where the car met her, stretched along her own forward (the code turns it to
    face along the car's travel); her glasses and cane flew on ahead."""
    flat = 0.04
    return {
        "name": "GrandMaSplash",
        "active": False,
        "components": [{"type": "Animator", "fields": {"controller": {
            "defaultState": "Splash_Flat",
            "parameters": [{"name": "NeedFall", "type": "Bool"}],
            "states": [
                state("Splash_Flat", [track("", "LocalScale", [(0, (1, 1, 1))])], 1.0, loop=True,
                      transitions=[go("Splash_Fall", ["NeedFall"])]),
                state("Splash_Fall", [track("", "LocalScale", [(0, (1, 6, 1)), (0.25, (1, 1, 1))])], 0.25,
                      loop=False, transitions=[go("Splash_Flat", ["!NeedFall"], exit_time=1.0)]),
            ]}}}],
        "children": [
            look_object("Dress", LILAC, [prim("Cylinder", (0, flat, 0), (1.5, flat, 1.9)),
                                         prim("Sphere", (0.5, flat, 0.7), (0.6, flat * 2, 0.5)),
                                         prim("Sphere", (-0.6, flat, -0.5), (0.5, flat * 2, 0.6))],
                        shadows=False),
            look_object("Sleeves", LILAC_DARK, [prim("Capsule", (0.85, flat * 1.5, 0.2), (0.22, 0.3, flat * 2), (90, 40, 0)),
                                                prim("Capsule", (-0.85, flat * 1.5, 0.3), (0.22, 0.3, flat * 2), (90, -40, 0))],
                        shadows=False),
            look_object("Apron", APRON, [prim("Cylinder", (0, flat * 2.2, 0.1), (0.7, flat, 0.8))], shadows=False),
            look_object("Skin", SKIN, [prim("Cylinder", (0, flat * 2.5, 0.95), (0.6, flat, 0.55)),
                                       prim("Sphere", (1.1, flat * 2, 0.45), (0.2, flat * 2, 0.2)),
                                       prim("Sphere", (-1.1, flat * 2, 0.6), (0.2, flat * 2, 0.2))],
                        shadows=False),
            look_object("Hair", HAIR, [prim("Cylinder", (0, flat * 3, 1.1), (0.62, flat, 0.38)),
                                       prim("Cylinder", (0, flat * 3, 1.4), (0.32, flat, 0.28))], shadows=False),
            look_object("Shoes", SHOE, [box((0.25, flat * 2, -1.0), (0.2, flat * 2, 0.34), (0, 20, 0)),
                                        box((-0.3, flat * 2, -1.05), (0.2, flat * 2, 0.34), (0, -25, 0))],
                        shadows=False),
            look_object("Cane", CANE, [prim("Cylinder", (0.5, 0.05, 2.1), (0.08, 0.5, 0.08), (90, 30, 0))]),
            look_object("Glasses", GLASSES, [prim("Cylinder", (-0.35, 0.03, 2.3), (0.16, 0.02, 0.16)),
                                             prim("Cylinder", (-0.12, 0.03, 2.35), (0.16, 0.02, 0.16))]),
        ],
    }


# ---- play markers ---------------------------------------------------------------------------


def aim_line():
    dashes = [box((0, 0, 1.0 + i * 0.8), (0.16, 0.02, 0.45)) for i in range(7)]
    tip = [prim("Cone", (0, 0, 6.7), (0.5, 0.01, 0.5))]
    return {
        "name": "HeroAimLine",
        "active": False,
        "transform": {"position": [0.4, 0.24, 0]},
        "children": [look_object("Dashes", [1.0, 0.92, 0.45, 0.85], dashes + tip, lit=False, shadows=False,
                                 mode="Transparent")],
    }


def view_point():
    ring = []
    for i in range(12):
        a = i * 30
        x = 0.55 * math.cos(math.radians(a))
        z = 0.55 * math.sin(math.radians(a))
        ring.append(box((x, 0, z), (0.16, 0.02, 0.3), (0, -a, 0)))
    return {
        "name": "HeroViewPoint",
        "active": False,
        "transform": {"position": [2, 0.22, 0]},
        "children": [
            look_object("Ring", [0.35, 0.85, 1.0, 0.9], ring, lit=False, shadows=False, mode="Transparent"),
            look_object("Dot", [0.35, 0.85, 1.0, 0.6], [prim("Cylinder", (0, 0, 0), (0.3, 0.01, 0.3))], lit=False,
                        shadows=False, mode="Transparent"),
        ],
    }


# The grandma's markers (this arrow, the stun cue's ink, the edge badge of the interface) share
# one loud pink with a dark rim: the pink stands out on asphalt and grass, the rim on snow.
MARKER_PINK = "#ff3fae"
MARKER_INK = "#24152e"


def grandma_arrow():
    # Flat on the ground, pointing along +z: a triangle head on a stem, over a larger dark copy
    # that shows as a rim all round. About 2.2 units long, so that it reads from the high camera
    # on a phone (some 60 pixels of a 960-pixel screen).
    head = [prim("Cone", (0, 0, 0.55), (1.5, 1.1, 0.02), (90, 0, 0))]
    stem = [box((0, 0, -0.35), (0.55, 0.02, 0.9))]
    rim = [prim("Cone", (0, -0.03, 0.52), (1.95, 1.45, 0.02), (90, 0, 0)),
           box((0, -0.03, -0.37), (0.85, 0.02, 1.14))]
    return {
        "name": "GrandmaIndicator",
        "components": [{"type": "GrandmaIndicatorController", "fields": {"arrow": "./Arrow"}}],
        "children": [
            {
                "name": "Arrow",
                "active": False,
                "transform": {"position": [0, 0.26, 1.95]},
                "children": [
                    look_object("Head", MARKER_PINK, head, lit=False, shadows=False),
                    look_object("Stem", MARKER_PINK, stem, lit=False, shadows=False),
                    look_object("Outline", MARKER_INK, rim, lit=False, shadows=False),
                ],
            }
        ],
    }


def stun_cue():
    # Faces the camera (its -z towards it): a dark frame, a pale track and the yellow fill, whose
    # pivot is the track's left end so that scaling it along x empties it towards the left; three
    # stars circle above.
    width = 2.2
    stars = []
    for i in range(3):
        a = math.radians(i * 120)
        stars.append(look_object("Star%d" % (i + 1), "#ffd23f",
                                 [box((0, 0, 0), (0.28, 0.28, 0.28), (0, 0, 45))], lit=False,
                                 shadows=False,
                                 transform={"position": r3((0.75 * math.cos(a), 0, 0.75 * math.sin(a)))}))
    return {
        "name": "HeroStunCue",
        "components": [{"type": "StunCueController",
                        "fields": {"cue": "./Cue", "fill": "./Cue/Bar/FillPivot"}}],
        "children": [
            {
                "name": "Cue",
                "active": False,
                "children": [
                    {
                        "name": "Bar",
                        "children": [
                            look_object("Frame", MARKER_INK, [box((0, 0, 0.06), (width + 0.3, 0.56, 0.04))],
                                        lit=False, shadows=False),
                            look_object("Track", "#fff3d6", [box((0, 0, 0.02), (width, 0.3, 0.04))], lit=False,
                                        shadows=False),
                            {
                                "name": "FillPivot",
                                "transform": {"position": [-width / 2, 0, -0.02]},
                                "children": [look_object("Fill", "#ffb81f", [box((width / 2, 0, 0), (width, 0.3, 0.04))],
                                                         lit=False, shadows=False)],
                            },
                        ],
                    },
                    {
                        "name": "Stars",
                        "transform": {"position": [0, 0.75, 0], "rotation": [-18, 0, 0]},
                        "components": [{"type": "Spinner", "fields": {"degreesPerSecond": 240}}],
                        "children": stars,
                    },
                ],
            }
        ],
    }


def images():
    return [("textures/grandma_" + name.lower() + ".png", png(2, 2, 3, lambda x, y, c=colour: hexrgb(c)))
            for name, colour in GRANDMA_TEXTURES.items()]


def templates():
    return [
        *[hero_skin(name, look()) for name, look in HEROES.items()],
        carousel_poses(),
        grandma_model(),
        grandma_splash(),
        aim_line(),
        view_point(),
        grandma_arrow(),
        stun_cue(),
    ]
